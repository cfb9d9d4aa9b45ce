// The fixed settings of survconv: banner, notice, print file patterns.
#include "converters/surv/survivorship_parser.h"

namespace qvx::surv {

const core::ConverterSettings kSurvivorshipSettings = {
    "Converter for Corvane Survivorship Whole Life, v1.0",
    {"Copyright (C) 1996-1997 Quorvel Technologies, Inc.  All rights reserved.",
     "Converts survivorship whole life print files into presentation case files."},
    {"WL*.TXT", nullptr},
    false,
    "survconv",
};

}  // namespace qvx::surv
