// The sample print files converted once; see converted_samples.h.
#include "tests/tools/converted_samples.h"

#include <filesystem>

#include "tests/support/converter_check.h"

namespace qvx::test {

// Converts the sample print files of three families once for a whole test suite and keeps the
// resulting paths in static members its tests share. The directory is created first and deleted at
// the end, which invalidates every recorded path.
TempDir* ConvertedSamples::dir_ = nullptr;
std::vector<std::string> ConvertedSamples::folders_;
std::vector<std::string> ConvertedSamples::caseFiles_;

void ConvertedSamples::SetUpTestSuite() {
  dir_ = new TempDir;
  for (const char* family : {"vantor", "surv", "zeph"}) {
    const std::string in = std::string(family) + "-in", out = std::string(family) + "-out";
    dir_->mkdir(in);
    dir_->mkdir(out);
    // The converter works on copies, since it removes a print file it has converted.
    for (const auto& sample : std::filesystem::directory_iterator(sourcePath(std::string("examples/print/") + family)))
      writeFile(dir_->file(in + "/" + sample.path().filename().string()), readFile(sample.path().string()));
    RunResult r = runConverter(std::string(family) + "conv", dir_->file(in), dir_->file(out), dir_->path());
    // A failure returns here, leaving later families unconverted.
    ASSERT_EQ(r.exitCode, 0) << family << ": " << r.out;
    folders_.push_back(dir_->file(out));
    for (const std::string& name : dir_->list(out)) caseFiles_.push_back(dir_->file(out + "/" + name));
  }
}

void ConvertedSamples::TearDownTestSuite() {
  delete dir_;
  dir_ = nullptr;
  folders_.clear();
  caseFiles_.clear();
}

}  // namespace qvx::test
