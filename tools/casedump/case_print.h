// Printing a case file for people (aligned text) and for programs (JSON).
#pragma once

#include <string>

#include "converters/core/case_reader.h"

namespace qvx::casedump {

std::string formatText(const std::string& name, const core::CaseFileContents& c);
std::string formatJson(const std::string& name, const core::CaseFileContents& c);

}  // namespace qvx::casedump
