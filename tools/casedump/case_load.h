// Taking a case file's bytes for casedump: only regular files (or what
// comes through standard input), and never more than the largest case file
// can hold, so a device, a FIFO or a huge file is refused at once instead of
// read without end.
#pragma once

#include <cstddef>
#include <string>

#include "converters/core/case_record.h"

namespace qvx::casedump {

// The largest case file: an .ADV with 100 rows, the separator and both
// yearly arrays (3182 bytes; an .SPD holds at most 3072).
constexpr size_t kLargestCaseFile = sizeof(core::CaseHeader) + core::kYearRows * sizeof(core::YearRow) +
                                    sizeof(core::YearRow) + 2 * sizeof(core::YearArray);
static_assert(kLargestCaseFile == 3182 && sizeof(core::SplitDollarRecord) < kLargestCaseFile);

// False with a message naming the cause (no path, no prefix): a missing
// file, a directory, something that is not a regular file, an empty file, a
// file larger than any case file, or a read error. The file is opened
// without waiting (a FIFO put in its place answers at once) and looked at
// as opened.
bool loadCaseFile(const std::string& path, std::string& bytes, std::string& error);

// The same from standard input, for "-": a pipe or a redirected file of any
// kind is read up to one byte past the largest case file; a terminal is
// refused, as nobody types a case file.
bool loadStandardInput(std::string& bytes, std::string& error);

}  // namespace qvx::casedump
