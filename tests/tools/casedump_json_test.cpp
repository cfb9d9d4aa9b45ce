// casedump --json on the case files that the converters make of the sample
// print files, byte for byte against the output kept in casedump_json/: a
// change in any field's name, order, spelling or number shows here, in the
// converter that wrote the file or in casedump. Where a change is meant, run
// the test with QVX_WRITE_EXPECTED=1 to write the kept output anew, and read
// the difference before committing it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/support/converter_check.h"
#include "tests/support/test_support.h"

namespace qvx::test {
namespace {

struct Sample {
  const char* family;  // the folder under examples/print, and the converter's name before "conv"
  const char* printFile;
  std::vector<std::string> caseFiles;  // what it converts into, by name
};

const Sample kSamples[] = {
    {"vantor", "WPSP0001", {"C_AUTO_C.ADV"}},
    {"vantor", "WPSP0002", {"C_AUTO_C.ADV"}},
    {"vantor", "WPUL0001", {"C_AUTO_C.ADV"}},
    {"vantor", "WPUL0002", {"C_AUTO_C.ADV"}},
    {"vantor", "WPUL0003", {"C_AUTO_C.ADV", "C_AUTO_C.SPD"}},
    {"vantor", "WPUL0004", {"C_AUTO_C.ADV", "C_AUTO_C.SPD"}},
    {"surv", "WL0001.TXT", {"C_AUTO_C.ADV"}},
    {"surv", "WL0002.TXT", {"C_AUTO_C.ADV"}},
    {"zeph", "ZEPHEB04.TXT", {"C_AUTO_C.SPD"}},
    {"zeph", "ZEPHSD03.TXT", {"C_AUTO_C.SPD"}},
    {"zeph", "ZEPHSD05.TXT", {"C_AUTO_C.SPD"}},
    {"zeph", "ZEPHUL02.TXT", {"C_AUTO_C.ADV"}},
    {"zeph", "ZEPHWL01.TXT", {"C_AUTO_C.ADV"}},
};

// tests/tools/casedump_json/vantor/WPUL0003.SPD.json: the print file's name
// without ".TXT", and the case file's form.
std::string expectedPath(const Sample& s, const std::string& caseFile) {
  std::string stem = s.printFile;
  if (stem.ends_with(".TXT")) stem.resize(stem.size() - 4);
  return sourcePath("tests/tools/casedump_json/" + std::string(s.family) + "/" + stem +
                    caseFile.substr(caseFile.rfind('.')) + ".json");
}

TEST(CasedumpJson, OfEverySampleCaseFileIsAsKept) {
  // Every sample is in the table, so a new one cannot go without its output.
  std::set<std::string> inTable, onDisk;
  for (const Sample& s : kSamples) inTable.insert(std::string(s.family) + "/" + s.printFile);
  for (const char* family : {"vantor", "surv", "zeph"}) {
    for (const auto& entry : std::filesystem::directory_iterator(sourcePath(std::string("examples/print/") + family))) {
      const std::string name = entry.path().filename().string();
      if (!name.starts_with(".")) onDisk.insert(std::string(family) + "/" + name);
    }
  }
  EXPECT_EQ(inTable, onDisk);

  const bool rewrite = std::getenv("QVX_WRITE_EXPECTED") != nullptr;
  for (const Sample& s : kSamples) {
    SCOPED_TRACE(std::string(s.family) + "/" + s.printFile);
    TempDir dir;
    dir.write(std::string("in/") + s.printFile, samplePrintFile(s.family, s.printFile));
    dir.mkdir("out");
    RunResult converted = runConverter(std::string(s.family) + "conv", dir.file("in"), dir.file("out"), dir.path());
    ASSERT_EQ(converted.exitCode, 0) << converted.out;
    ASSERT_EQ(dir.list("out"), s.caseFiles);
    for (const std::string& caseFile : s.caseFiles) {
      SCOPED_TRACE(caseFile);
      RunOptions inOut;
      inOut.cwd = dir.file("out");  // the name alone, as the kept output has it
      RunResult shown = run(binPath("casedump"), {"--json", caseFile}, inOut);
      EXPECT_EQ(shown.exitCode, 0);
      EXPECT_EQ(shown.err, "");
      const std::string expected = expectedPath(s, caseFile);
      if (rewrite) writeFile(expected, shown.out);
      EXPECT_EQ(shown.out, readFile(expected)) << "kept in " << expected;
    }
  }
}

}  // namespace
}  // namespace qvx::test
