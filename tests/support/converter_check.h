// Helpers for tests that run a converter and read back what it left: the
// path as the driver shows it, sample print files, case files and archive
// bits, and the fixture of the converters' end-to-end tests.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "converters/core/case_reader.h"
#include "tests/support/test_support.h"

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

// Runs `program` on the print files in `source` into `destination` (a "/"
// is appended) from `own`, a folder of the test's own that also holds HOME
// and the package's state (the date offset), so the user's never counts.
// `options` come first.
RunResult runConverter(const std::string& program, const std::string& source, const std::string& destination,
                       const std::string& own, const std::vector<std::string>& options = {});

// A print file for the test converter whose case file tells whose it is:
// its title, and `rows` yearly rows.
std::string titled(const std::string& title, int rows = 1);

// Another local user writing a print file into a folder of their group in
// two parts, holding it open between them: `root`/in becomes that folder
// (the caller, kCaller, is in the group too and owns `root`/cases); the
// writer, kWriter, puts the first `firstBytes` of `text` into in/`name`,
// then waits until resume() before the rest. Needs root (whyNoOtherUsers).
class PausingWriter {
 public:
  static constexpr unsigned kCaller = 65534, kWriter = 65533, kGroup = 65530;
  PausingWriter(const TempDir& root, const std::string& name, const std::string& text, size_t firstBytes);
  // Until the first part is there; false when it never came.
  bool paused() const;
  void resume();
  // The writer's exit status, once it is done.
  int wait();
  // `command` run as the caller, in the group.
  static std::vector<std::string> asCaller(const std::vector<std::string>& command);

 private:
  const TempDir& root_;
  std::string path_;
  size_t firstBytes_;
  std::unique_ptr<Background> writer_;
};

// A text field up to its terminator or its width.
inline std::string fieldText(const char* field, size_t width) { return std::string(field, strnlen(field, width)); }

// One converter on directories of its own: print files go into in/, case
// files come out of out/.
class ConverterTest : public ::testing::Test {
 protected:
  // The program ("vantorconv") and the folder of its sample print files
  // under examples/print ("vantor").
  ConverterTest(std::string program, std::string family);
  void SetUp() override;

  // Converts in/ into out/ (see runConverter).
  RunResult convert(const std::vector<std::string>& options = {}) const;
  std::string sample(const std::string& name) const { return samplePrintFile(family_, name); }
  // "Converting " and the path of in/`name`.
  std::string converting(const std::string& name) const { return convertingLine(dir.file("in"), name); }
  // The case file out/`name`, read back.
  core::CaseFileContents caseFile(const std::string& name = "C_AUTO_C.ADV") const;
  bool archived(const std::string& relative) const { return archiveBitSet(dir.file(relative)); }

  TempDir dir;

 private:
  std::string program_, family_;
};

}  // namespace qvx::test
