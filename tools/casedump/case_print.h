// Printing a case file for people (aligned text) and for programs (JSON).
#pragma once

#include <string>
#include <vector>

#include "converters/core/case_reader.h"

namespace qvx::casedump {

std::string formatText(const std::string& name, const core::CaseFileContents& c);
// "damage" holds the texts of findDamage (an empty array for a sound file).
std::string formatJson(const std::string& name, const core::CaseFileContents& c,
                       const std::vector<std::string>& damage = {});

}  // namespace qvx::casedump
