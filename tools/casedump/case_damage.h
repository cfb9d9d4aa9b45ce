// What in a case file of a valid size no case writer puts there: a row whose
// year is 0 or less (rows are written only while in use, so the first row
// with year 0 ends the table before it reaches the file), a separator row
// that is not all zero, reserved bytes that are not zero, a plan kind that
// is neither split dollar nor executive bonus. Random bytes of a valid size
// are found out this way; the separator, which looks like an unused row, is
// not taken for a damaged one.
#pragma once

#include <string>
#include <vector>

#include "converters/core/case_reader.h"

namespace qvx::casedump {

// `bytes` is the file as read and `contents` what readCaseFile made of it.
// One text per fault (empty when there is none).
std::vector<std::string> findDamage(const std::string& bytes, const core::CaseFileContents& contents);

}  // namespace qvx::casedump
