// Helpers for tests that run a converter and read back what it left: the
// path as the driver shows it, sample print files, case files and archive bits.
#pragma once

#include <cstring>
#include <string>

#include "converters/core/case_reader.h"

namespace qvx::test {

// "Converting " and the print file's path as the driver shows it for a
// Linux-style source directory that is spelled as stored: as it stands, with
// a "/" appended.
std::string convertingLine(const std::string& sourceDir, const std::string& name);
// A sample print file of examples/print/<family>/ (fails the test when missing).
std::string samplePrintFile(const std::string& family, const std::string& name);
// The case file at `path`, read back (fails the test when it has neither form).
core::CaseFileContents readCase(const std::string& path);
// Whether the file's archive bit is set.
bool archiveBitSet(const std::string& path);

// A print file for the test converter whose case file tells whose it is:
// its title, and `rows` yearly rows.
std::string titled(const std::string& title, int rows = 1);

// A text field up to its terminator or its width.
inline std::string fieldText(const char* field, size_t width) { return std::string(field, strnlen(field, width)); }

}  // namespace qvx::test
