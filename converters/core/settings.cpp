// The fixed settings of the three converter programs.
#include "converters/core/converter.h"

namespace qvx::core {

// Supplies constant data only: for each converter a title, two notice lines, its print file
// patterns, a flag, the program name and the version. The version stands twice, in the title and
// in the last field ("v1.3" and "1.3"), so the two change together.
const ConverterSettings kVantorSettings = {
    "Converter for Corvane Vantor Illustrations, v1.3",
    {"Copyright (C) 1994-1997 Quorvel Technologies, Inc.  All rights reserved.",
     "Converts Vantor and single premium print files into presentation case files."},
    {"WPUL*", "WPSP*", nullptr},
    false,
    "vantorconv",
    "1.3",
};

const ConverterSettings kSurvivorshipSettings = {
    "Converter for Corvane Survivorship Whole Life, v1.0",
    {"Copyright (C) 1996-1997 Quorvel Technologies, Inc.  All rights reserved.",
     "Converts survivorship whole life print files into presentation case files."},
    {"WL*.TXT", nullptr},
    false,
    "survconv",
    "1.0",
};

// "*.TXT" also matches the names that "WL*.TXT" matches, so the pattern alone does not tell the
// two kinds of file apart.
const ConverterSettings kZephSettings = {
    "Converter for Corvane ZEPH Illustrations, v5.02",
    {"Copyright (C) 1993-1997 Quorvel Technologies, Inc.  All rights reserved.",
     "Converts ZEPH illustration print files into presentation case files."},
    {"*.TXT", nullptr},
    false,
    "zephconv",
    "5.02",
};

}  // namespace qvx::core
