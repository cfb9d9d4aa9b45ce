// The fixed settings of zephconv: banner, notice, print file patterns.
#include "converters/zeph/zeph_parser.h"

namespace qvx::zeph {

const core::ConverterSettings kZephSettings = {
    "Converter for Corvane ZEPH Illustrations, v5.02",
    {"Copyright (C) 1993-1997 Quorvel Technologies, Inc.  All rights reserved.",
     "Converts ZEPH illustration print files into presentation case files."},
    {"*.TXT", nullptr},
    false,
    "zephconv",
};

}  // namespace qvx::zeph
