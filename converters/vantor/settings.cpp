// The fixed settings of vantorconv: banner, notice, print file patterns.
#include "converters/vantor/vantor_parser.h"

namespace qvx::vantor {

const core::ConverterSettings kVantorSettings = {
    "Converter for Corvane Vantor Illustrations, v1.3",
    {"Copyright (C) 1994-1997 Quorvel Technologies, Inc.  All rights reserved.",
     "Converts Vantor and single premium print files into presentation case files."},
    {"WPUL*", "WPSP*", nullptr},
    false,
    "vantorconv",
};

}  // namespace qvx::vantor
