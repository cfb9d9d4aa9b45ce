// Converter test helpers; see converter_check.h.
#include "tests/support/converter_check.h"

#include <gtest/gtest.h>

#include "platform/dos/attributes.h"
#include "tests/support/test_support.h"

namespace qvx::test {

// Builds inputs for converter tests and reads back what a run left. The readers report a missing
// sample, an unreadable case or a failed attribute query through EXPECT, so the test is marked
// failed but goes on with whatever value came back.
std::string convertingLine(const std::string& sourceDir, const std::string& name) {
  return "Converting " + sourceDir + "/" + name + "\n";
}

std::string samplePrintFile(const std::string& family, const std::string& name) {
  std::string bytes = readFile(sourcePath("examples/print/" + family + "/" + name));
  EXPECT_FALSE(bytes.empty()) << "sample " << family << "/" << name << " not found";
  return bytes;
}

core::CaseFileContents readCase(const std::string& path) {
  core::CaseFileContents contents;
  std::string error;
  EXPECT_TRUE(core::readCaseFile(readFile(path), path, contents, error)) << path << ": " << error;
  return contents;
}

bool archiveBitSet(const std::string& path) {
  // Stays 0 if the query fails, so the answer is then false.
  uint8_t attributes = 0;
  EXPECT_TRUE(dos::getAttributes(path.c_str(), attributes)) << path;
  return (attributes & dos::kAttrArchive) != 0;
}

// With "A" and 2 rows the text is "TITLE A", "ROW 1 1 0 0 0 0", "ROW 2 1 0 0 0 0", "RESULT 1",
// each ended by a newline.
std::string titled(const std::string& title, int rows) {
  std::string text = "TITLE " + title + "\n";
  for (int year = 1; year <= rows; ++year) text += "ROW " + std::to_string(year) + " 1 0 0 0 0\n";
  return text + "RESULT 1\n";
}

}  // namespace qvx::test
