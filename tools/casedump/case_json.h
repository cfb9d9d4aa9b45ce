// Printing a case file for programs: one JSON object with the same facts as
// the text. Field keys are the case file's field names; a code has its
// meaning beside it under the key with "Meaning" added (null for a value no
// converter writes); "interestRate" is in thousandths of a percent as the
// file holds it, "interestRatePercent" in percent (null when not set).
//
// The file name is written as the characters it holds when it is UTF-8; a
// byte that is not is written as \udcXX, XX its value (a lone surrogate, so
// it cannot be taken for a character, and the bytes can be had back). The
// case file's own texts are in the PC character set: each byte above 127 is
// written as \u00XX with its byte value.
#pragma once

#include <string>
#include <vector>

#include "converters/core/case_reader.h"

namespace qvx::casedump {

// "damage" holds the texts of findDamage (an empty array for a sound file).
std::string formatJson(const std::string& name, const core::CaseFileContents& c,
                       const std::vector<std::string>& damage = {});

// A file name as a JSON string, as told above.
std::string jsonName(const std::string& name);

}  // namespace qvx::casedump
