// End-to-end runs of the converter driver (the scripted test converter):
// result codes, options, paths in DOS and Linux style, case files moved
// aside, and failures that must lose nothing.
#include <gtest/gtest.h>

#include <regex>

#include "tests/support/converter_check.h"
#include "tests/support/test_support.h"

namespace qvx::test {
namespace {

constexpr const char* kCannot = "Illustration can not be converted.\n";
constexpr const char* kCall = "Call Quorvel Technologies for assistance:  1-800-555-0134\n";
constexpr const char* kPrompt = "\n\nPress any key to continue . . .\a";

class DriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root.mkdir("in");
    root.mkdir("cases");
    root.mkdir("state");
  }
  RunResult convert(const std::vector<std::string>& args, RunOptions options = {}) {
    options.env["XDG_STATE_HOME"] = root.file("state");
    if (options.cwd.empty()) options.cwd = root.path();
    return run(testBinPath("qvx_testconv"), args, options);
  }
  bool archived(const std::string& relative) { return archiveBitSet(root.file(relative)); }
  core::CaseFileContents caseFile(const std::string& relative) { return readCase(root.file(relative)); }
  // The search path prefix the driver shows for root/in.
  std::string inPrefix() { return upperCase(root.file("in")) + "/"; }

  TempDir root;
};

TEST_F(DriverTest, EachResultCodeEndsThePrintFileInItsState) {
  enum State { deleted, keptCleared, keptUnchanged };
  struct Case {
    int result;
    std::string messages;
    State state;
    bool caseFile;
    bool prompt;
  } cases[] = {
      {0, std::string(kCannot) + kCall, keptCleared, false, true},
      {1, "", deleted, true, false},
      {2, "", keptCleared, true, false},
      {4, "", keptCleared, false, true},
      {5, kCannot, keptCleared, false, true},
      {9, "", keptUnchanged, false, false},
      {-2, "", keptUnchanged, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("result " + std::to_string(c.result));
    root.write("in/WPUL0001", "ROW 1 1200 0 800 100000 900\nRESULT " + std::to_string(c.result) + "\n");
    ::unlink(root.file("cases/C_AUTO_C.ADV").c_str());
    RunResult r = convert({root.file("in"), root.file("cases") + "/"});
    EXPECT_EQ(r.exitCode, 0);
    std::string expected = "\nConverting " + inPrefix() + "WPUL0001\n" + c.messages + "\n";
    if (c.prompt) expected += kPrompt;
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.err, c.prompt ? "\n\n" : "");
    EXPECT_EQ(root.exists("in/WPUL0001"), c.state != deleted);
    if (c.state != deleted) {
      EXPECT_EQ(archived("in/WPUL0001"), c.state == keptUnchanged);
    }
    EXPECT_EQ(root.exists("cases/C_AUTO_C.ADV"), c.caseFile);
  }
}

TEST_F(DriverTest, AFurtherIllustrationInTheSameFileGivesBothCaseFiles) {
  root.write("in/WPUL0001", "ROW 1 1200 0 800 100000 900\nRESULT 3\nSPD 2\nRESULT 1\n");
  root.write("in/WPSP0002", "ROW 1 5 0 0 0 0\nRESULT 3\nRESULT 5\n");
  RunResult r = convert({root.file("in"), root.file("cases") + "/"});
  EXPECT_FALSE(root.exists("in/WPUL0001"));
  EXPECT_EQ(caseFile("cases/C_AUTO_C.SPD").planKind, 2);
  EXPECT_EQ(caseFile("cases/C_AUTO_C.SPD").splitRows.size(), 1u);
  // The second file's .ADV moved the first aside; its follow-up was refused.
  EXPECT_EQ(caseFile("cases/C_AUTO_C.ADV").rows.size(), 1u);
  EXPECT_EQ(int32_t{caseFile("cases/C_AUTO_C.ADV").rows[0].premium}, 5);
  EXPECT_EQ(root.list("cases").size(), 3u);
  EXPECT_TRUE(root.exists("in/WPSP0002"));
  EXPECT_FALSE(archived("in/WPSP0002"));
  EXPECT_EQ(r.out, "\nConverting " + inPrefix() + "WPUL0001\n\n\nConverting " + inPrefix() + "WPSP0002\n" + kCannot +
                       "\n" + kPrompt);
}

TEST_F(DriverTest, EmptyAndAlreadyConvertedFilesArePassedOverSilently) {
  root.write("in/WPUL0001", "");
  root.write("in/WPUL0002", "ROW 1 1 0 0 0 0\nRESULT 2\n");
  RunResult first = convert({root.file("in")});
  EXPECT_FALSE(root.exists("in/WPUL0001"));
  EXPECT_EQ(first.out, "\nConverting " + inPrefix() + "WPUL0002\n\n");
  EXPECT_TRUE(root.exists("in/C_AUTO_C.ADV")) << "no destination: beside the print file";
  ::unlink(root.file("in/C_AUTO_C.ADV").c_str());

  RunResult second = convert({root.file("in")});
  EXPECT_EQ(second.out, "\n") << "the file matched but has no archive bit";
  EXPECT_FALSE(root.exists("in/C_AUTO_C.ADV"));

  root.write("in/WPUL0002", "ROW 1 1 0 0 0 0\nRESULT 2\n");  // written again: taken again
  EXPECT_EQ(convert({root.file("in")}).out, first.out);
}

TEST_F(DriverTest, OptionsInAnyCaseAndPosition) {
  root.write("in/WPUL0001", "ONE\n\nTWO");
  RunResult r = convert({"/ver", root.file("in"), "/Debug", root.file("cases") + "/", "/VER"});
  std::string banner = "Converter for Testing, v0.1\nTest notice line one.\nTest notice line two.\n\n";
  EXPECT_EQ(r.out, banner + "Debugging enabled\n" + banner + "\nConverting " + inPrefix() +
                       "WPUL0001\nONE\n\nTWO\n<<EOF>>\n" + kCannot + "\n" + kPrompt);

  root.write("in/WPUL0001", "");
  EXPECT_EQ(convert({root.file("in"), "/DEBUG"}).out, "Debugging enabled\n\n");
}

TEST_F(DriverTest, NothingToDoPrintsNothingAndExitsAtOnce) {
  root.write("in/OTHER.TXT", "RESULT 1\n");
  root.write("in/WPUL0001.TXT", "RESULT 1\n");  // has an extension: "WPUL*" does not take it
  RunResult r = convert({root.file("in"), root.file("cases")});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
}

TEST_F(DriverTest, DosAndLinuxPaths) {
  root.mkdir("floppy");
  std::string mounts = "C=" + root.path() + ";A=" + root.file("floppy");
  struct Case {
    std::vector<std::string> args;
    std::string printDir;   // where the print file lies, relative to root
    std::string shown;      // the path the driver shows
    std::string caseFile;   // where the case file lands, relative to root
  } cases[] = {
      {{"C:\\IN\\", "C:\\CASES\\"}, "in", "C:\\IN\\WPUL0001", "cases/C_AUTO_C.ADV"},
      {{"c:\\in", "c:\\cases\\"}, "in", "C:\\IN\\WPUL0001", "cases/C_AUTO_C.ADV"},
      {{"C:\\IN\\", "C:\\CASES"}, "in", "C:\\IN\\WPUL0001", "C_AUTO_C.ADV"},
      {{"C:\\IN"}, "in", "C:\\IN\\WPUL0001", "in/C_AUTO_C.ADV"},
      {{"in", "cases/"}, "in", "IN\\WPUL0001", "cases/C_AUTO_C.ADV"},
      {{"/in/", "/cases/"}, "in", "/IN/WPUL0001", "cases/C_AUTO_C.ADV"},
      {{"/in", "/cases"}, "in", "/IN/WPUL0001", "C_AUTO_C.ADV"},
      {{"A:"}, "floppy", "A:WPUL0001", "floppy/C_AUTO_C.ADV"},
      {{}, "", "WPUL0001", "C_AUTO_C.ADV"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    std::string print = (c.printDir.empty() ? "" : c.printDir + "/") + "WPUL0001";
    root.write(print, "ROW 1 1 0 0 0 0\nRESULT 1\n");
    RunOptions options;
    options.env["QVXMOUNT"] = mounts;
    RunResult r = convert(c.args, options);
    EXPECT_EQ(r.out, "\nConverting " + c.shown + "\n\n");
    EXPECT_FALSE(root.exists(print));
    EXPECT_TRUE(root.exists(c.caseFile));
    ::unlink(root.file(c.caseFile).c_str());
  }
  // Linux-style paths with the default mount: C: is the host root.
  root.write("in/WPUL0001", "ROW 1 1 0 0 0 0\nRESULT 1\n");
  EXPECT_EQ(convert({root.file("in"), root.file("cases") + "/"}).out, "\nConverting " + inPrefix() + "WPUL0001\n\n");
  EXPECT_TRUE(root.exists("cases/C_AUTO_C.ADV"));
}

TEST_F(DriverTest, AnEarlierCaseFileIsMovedAsideNotLost) {
  root.write("cases/C_AUTO_C.ADV", "earlier case");
  root.write("in/WPUL0001", "ROW 1 1 0 0 0 0\nRESULT 1\n");
  convert({root.file("in"), root.file("cases") + "/"});
  std::vector<std::string> names = root.list("cases");
  ASSERT_EQ(names.size(), 2u);
  EXPECT_TRUE(std::regex_match(names[0], std::regex("[0-9a-f]+\\.ADV"))) << names[0];
  EXPECT_EQ(root.read("cases/" + names[0]), "earlier case");
  EXPECT_EQ(names[1], "C_AUTO_C.ADV");
}

TEST_F(DriverTest, AFailedWriteKeepsThePrintFileForTheNextRun) {
  std::string rows;
  for (int y = 1; y <= 10; ++y) rows += "ROW " + std::to_string(y) + " 1000 0 500 100000 600\n";
  root.write("in/WPUL0001", rows + "RESULT 1\n");

  RunResult missing = convert({root.file("in"), root.file("nowhere") + "/"});
  std::string target = root.file("nowhere") + "/C_AUTO_C.ADV";
  EXPECT_EQ(missing.out, "\nConverting " + inPrefix() + "WPUL0001\nUnable to create " + target +
                             ".\nNo such file or directory\n\n");
  EXPECT_EQ(missing.err, "") << "a write failure does not ask for a key";

  root.mkdir("cases/C_AUTO_C.ADV");  // a directory where the case file should be
  RunResult blocked = convert({root.file("in"), root.file("cases") + "/"});
  EXPECT_NE(blocked.out.find("Unable to create " + root.file("cases") + "/C_AUTO_C.ADV.\nIs a directory\n"),
            std::string::npos)
      << blocked.out;
  ::rmdir(root.file("cases/C_AUTO_C.ADV").c_str());
  EXPECT_TRUE(archived("in/WPUL0001"));

  RunOptions small;
  small.fileSizeLimit = 200;  // the header fits, the rows do not
  RunResult full = convert({root.file("in"), root.file("cases") + "/"}, small);
  EXPECT_EQ(full.exitCode, 0);
  EXPECT_NE(full.out.find("Error writing " + root.file("cases") + "/C_AUTO_C.ADV.\nFile too large\n"),
            std::string::npos)
      << full.out;
  EXPECT_TRUE(root.list("cases").empty()) << "no partial case file is left";
  EXPECT_EQ(root.read("in/WPUL0001"), rows + "RESULT 1\n");
  EXPECT_TRUE(archived("in/WPUL0001"));

  RunResult retry = convert({root.file("in"), root.file("cases") + "/"});
  EXPECT_EQ(caseFile("cases/C_AUTO_C.ADV").rows.size(), 10u);
  EXPECT_FALSE(root.exists("in/WPUL0001"));
}

// Two directories whose names differ only in letter case: the one named as
// written is searched, and its case files go beside its print files.
TEST_F(DriverTest, TheSourceDirectoryAsWrittenIsTheOneSearched) {
  root.write("data/src/WPUL0001", "ROW 1 1 0 0 0 0\nRESULT 1\n");
  root.write("data/SRC/WPUL0001", "ROW 2 2 0 0 0 0\nRESULT 1\n");
  RunResult r = convert({root.file("data/src")});
  EXPECT_EQ(root.list("data/src"), std::vector<std::string>{"C_AUTO_C.ADV"});
  EXPECT_EQ(root.list("data/SRC"), std::vector<std::string>{"WPUL0001"});
  EXPECT_TRUE(archived("data/SRC/WPUL0001"));
}

}  // namespace
}  // namespace qvx::test
