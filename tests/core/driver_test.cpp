// End-to-end runs of the converter driver (the scripted test converter):
// result codes, options, paths in DOS and Linux style, case files moved
// aside, and failures that must lose nothing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <regex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos/directory_lock.h"
#include "platform/dos/drives.h"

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
  std::string inPrefix() { return root.file("in") + "/"; }

  TempDir root;
};

TEST_F(DriverTest, EachResultCodeEndsThePrintFileInItsState) {
  enum State { deleted, keptCleared, keptUnchanged };
  const std::string rows = "ROW 1 1200 0 800 100000 900\n";
  struct Case {
    int result;
    std::string rows;
    std::string messages;
    State state;
    bool caseFile;
    bool prompt;
    std::string reason;  // in the summary on standard error; none: all done
  } cases[] = {
      {0, rows, std::string(kCannot) + kCall, keptCleared, false, true, "cannot be converted"},
      {1, rows, "", deleted, true, false, ""},
      {2, rows, "", keptCleared, true, false, ""},
      {4, rows, "", keptCleared, false, true, "not converted"},
      {5, rows, kCannot, keptCleared, false, true, "not an illustration of this kind"},
      {9, rows, "", keptUnchanged, false, false, "left as it was (parser result 9)"},
      {-2, rows, "", keptUnchanged, false, false, "left as it was (parser result -2)"},
      // Converted without a single yearly row: there is nothing to convert.
      {1, "", kCannot, keptCleared, false, true, "no yearly row"},
      {2, "ROW 0 1200 0 800 100000 900\n", kCannot, keptCleared, false, true, "no yearly row"},
      {3, "TITLE NO FIGURES\n", kCannot, keptCleared, false, true, "no yearly row"},
      // Rows that the case file leaves out (all five amounts 0, the loan
      // taken in) are no yearly rows either; one with a loan is written.
      {1, "ROW 1 0 0 0 0 0\nROW 2 0 0 0 0 0\n", kCannot, keptCleared, false, true, "no yearly row"},
      {1, "ROW 1 0 -5 0 0 0\nLOAN 0 5\n", kCannot, keptCleared, false, true, "no yearly row"},
      {1, "ROW 1 0 0 0 0 0\nLOAN 0 5\n", "", deleted, true, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("result " + std::to_string(c.result) + " after " + c.rows);
    root.write("in/WPUL0001", c.rows + "RESULT " + std::to_string(c.result) + "\nROW 1 1 1 1 1 1\nRESULT 1\n");
    ::unlink(root.file("cases/C_AUTO_C.ADV").c_str());
    RunResult r = convert({root.file("in"), root.file("cases") + "/"});
    EXPECT_EQ(r.exitCode, c.reason.empty() ? 0 : 3);
    std::string expected = "\nConverting " + inPrefix() + "WPUL0001\n" + c.messages + "\n";
    if (c.prompt) expected += kPrompt;
    EXPECT_EQ(r.out, expected);
    std::string summary =
        c.reason.empty() ? "" : "qvx_testconv: 0 print files converted, 1 left undone:\n  " + inPrefix() + "WPUL0001: " + c.reason + "\n";
    EXPECT_EQ(r.err, summary);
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

// Many passed over: a few named, the rest counted.
TEST_F(DriverTest, ThePrintFilesPassedOverAreNamedUpToAFew) {
  for (int i = 1; i <= 5; ++i) root.write("in/WPUL000" + std::to_string(i), "RESULT 5\n");
  root.write("in/WPSP0001", "ROW 1 1 0 0 0 0\nRESULT 1\n");
  EXPECT_EQ(convert({root.file("in"), root.file("cases") + "/"}).exitCode, 3);
  root.write("in/WPSP0002", "ROW 1 1 0 0 0 0\nRESULT 1\n");
  RunResult r = convert({root.file("in"), root.file("cases") + "/"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "qvx_testconv: 1 print file converted\nqvx_testconv: 5 print files passed over, as their archive "
                   "attribute is clear (done with, or not convertible): " +
                       inPrefix() + "WPUL0001, " + inPrefix() + "WPUL0002, " + inPrefix() +
                       "WPUL0003 and 2 more; qvxattrib +A FILE sends one through again\n");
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
  RunResult r = convert({root.file("in"), root.file("cases") + "/"});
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
      // Linux paths are shown as the host has them, so a shell can use them.
      {{"in", "cases/"}, "in", "in/WPUL0001", "cases/C_AUTO_C.ADV"},
      {{"IN", "cases/"}, "in", "in/WPUL0001", "cases/C_AUTO_C.ADV"},
      {{"/in/", "/cases/"}, "in", root.file("in/WPUL0001"), "cases/C_AUTO_C.ADV"},
      {{"/in", "/cases"}, "in", root.file("in/WPUL0001"), "C_AUTO_C.ADV"},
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
  EXPECT_EQ(missing.err, "qvx_testconv: 0 print files converted, 1 left undone:\n  " + inPrefix() +
                             "WPUL0001: case file not written: No such file or directory\n")
      << "a write failure does not ask for a key";
  EXPECT_EQ(missing.exitCode, 3);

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
  EXPECT_EQ(full.exitCode, 3);
  EXPECT_NE(full.out.find("Error writing " + root.file("cases") + "/C_AUTO_C.ADV.\nFile too large\n"),
            std::string::npos)
      << full.out;
  EXPECT_TRUE(root.list("cases").empty()) << "no partial case file is left";
  EXPECT_EQ(root.read("in/WPUL0001"), rows + "RESULT 1\n");
  EXPECT_TRUE(archived("in/WPUL0001"));

  RunResult retry = convert({root.file("in"), root.file("cases") + "/"});
  EXPECT_EQ(retry.exitCode, 0);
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

// A full directory block: the earlier case file cannot be renamed, and the
// create used to truncate it. It stays; the new case waits for the next run.
TEST_F(DriverTest, AnEarlierCaseFileOnAFullDiskIsKept) {
  ScratchFileSystem disk(2048);
  if (!disk.mounted()) GTEST_SKIP() << "no loop-back file system: " << disk.why();
  std::string cases = disk.path() + "/cases";
  ASSERT_EQ(::mkdir(cases.c_str(), 0777), 0);
  writeFile(cases + "/C_AUTO_C.ADV", "earlier case");
  disk.fill("filler");
  // Names as long as the moved name, until the directory's blocks are full.
  for (int i = 0;; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/%08x.TMP", i);
    int fd = ::open((cases + name).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) break;
    ::close(fd);
  }
  root.write("in/WPUL0001", "ROW 1 1 0 0 0 0\nRESULT 1\n");
  RunResult r = convert({root.file("in"), cases + "/"});
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_EQ(r.out, "\nConverting " + inPrefix() + "WPUL0001\nUnable to create " + cases +
                       "/C_AUTO_C.ADV.\nNo space left on device\n\n");
  EXPECT_EQ(readFile(cases + "/C_AUTO_C.ADV"), "earlier case");
  EXPECT_TRUE(archived("in/WPUL0001"));
}

// One run per destination at a time: a second one waits, says so once, and
// writes nothing until the first has finished.
TEST_F(DriverTest, ASecondRunOnTheSameDestinationWaitsForTheFirst) {
  root.write("in/WPUL0001", "ROW 1 1 0 0 0 0\nRESULT 1\n");
  dos::initDrives();
  dos::DirectoryLock first;
  ASSERT_EQ(first.tryTake(root.file("cases").c_str()), dos::DirectoryLock::Result::taken);
  RunOptions options;
  options.env["XDG_STATE_HOME"] = root.file("state");
  Background second(testBinPath("qvx_testconv"), {root.file("in"), root.file("cases") + "/"}, options);
  std::string waiting = "Waiting for another converter writing to " + root.file("cases") + "/\n";
  for (int i = 0; i < 5000 && second.outputSoFar().empty(); ++i) ::usleep(1000);
  EXPECT_EQ(second.outputSoFar(), waiting);
  EXPECT_TRUE(root.list("cases").empty());
  EXPECT_TRUE(root.exists("in/WPUL0001"));
  first.release();
  RunResult r = second.wait();
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, waiting + "\nConverting " + inPrefix() + "WPUL0001\n\n");
  EXPECT_EQ(root.list("cases"), std::vector<std::string>{"C_AUTO_C.ADV"});
}

// Two runs at once from two sources into one destination: every
// illustration ends in a case file of its own, none lost and none mixed.
TEST_F(DriverTest, TwoRunsAtOnceNeitherLoseNorMixCases) {
  constexpr int kEach = 150;
  for (const char* source : {"in", "in2"}) {
    for (int i = 0; i < kEach; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "/WPUL%04d", i);
      std::string premium = std::to_string(i + 1);
      root.write(source + std::string(name), "TITLE " + std::string(source) + name + "\nROW 1 " + premium +
                                                 " 0 0 0 0\nROW 2 " + premium + " 0 0 0 0\nRESULT 1\n");
    }
  }
  RunOptions options;
  options.env["XDG_STATE_HOME"] = root.file("state");
  Background a(testBinPath("qvx_testconv"), {root.file("in"), root.file("cases") + "/"}, options);
  Background b(testBinPath("qvx_testconv"), {root.file("in2"), root.file("cases") + "/"}, options);
  EXPECT_EQ(a.wait().exitCode, 0);
  EXPECT_EQ(b.wait().exitCode, 0);
  std::set<std::string> titles;
  for (const std::string& name : root.list("cases")) {
    SCOPED_TRACE(name);
    core::CaseFileContents c = caseFile("cases/" + name);
    std::string title = fieldText(c.header.planTitle, sizeof c.header.planTitle);
    ASSERT_EQ(c.rows.size(), 2u);
    EXPECT_EQ(c.rows[0].premium, std::stoi(title.substr(title.size() - 4)) + 1) << "rows of another case";
    EXPECT_EQ(c.rows[1].premium, c.rows[0].premium);
    EXPECT_TRUE(titles.insert(title).second) << "twice: " << title;
  }
  EXPECT_EQ(titles.size(), 2u * kEach);
  EXPECT_TRUE(root.list("in").empty());
  EXPECT_TRUE(root.list("in2").empty());
}

// What a run killed while writing left behind is removed by the next one,
// also where the case files go beside the print files.
TEST_F(DriverTest, TheNextRunRemovesWhatAKilledRunLeft) {
  root.write("cases/.C_AUTO_C.ADV~qvx99999", std::string(100, '\0'));
  root.write("cases/.C_AUTO_C.SPD~qvx4", "");
  root.write("in/WPUL0001", "ROW 1 1 0 0 0 0\nRESULT 1\n");
  EXPECT_EQ(convert({root.file("in"), root.file("cases") + "/"}).exitCode, 0);
  EXPECT_EQ(root.list("cases"), std::vector<std::string>{"C_AUTO_C.ADV"});

  root.write("in/.C_AUTO_C.ADV~qvx99999", "");
  root.write("in/WPUL0002", "ROW 1 1 0 0 0 0\nRESULT 1\n");
  EXPECT_EQ(convert({root.file("in")}).exitCode, 0);
  EXPECT_EQ(root.list("in"), std::vector<std::string>{"C_AUTO_C.ADV"});
}

// A print file that cannot be deleted once its case is written is reported,
// and loses its archive bit so it is not converted again and again.
TEST_F(DriverTest, APrintFileThatCannotBeDeletedIsReportedAndNotTakenAgain) {
  root.write("in/WPUL0001", "ROW 1 1 0 0 0 0\nRESULT 1\n");
  UndeletableEntries locked(root.file("in"));
  if (!locked.active()) GTEST_SKIP() << "cannot make a directory keep its entries here";
  RunResult first = convert({root.file("in"), root.file("cases") + "/"});
  EXPECT_EQ(first.exitCode, 3);
  std::string cause = ::geteuid() == 0 ? "Operation not permitted" : "Permission denied";
  EXPECT_EQ(first.out, "\nConverting " + inPrefix() + "WPUL0001\nUnable to delete " + inPrefix() + "WPUL0001.\n" +
                           cause + "\n\n");
  EXPECT_TRUE(root.exists("in/WPUL0001"));
  EXPECT_EQ(root.list("cases"), std::vector<std::string>{"C_AUTO_C.ADV"});
  RunResult second = convert({root.file("in"), root.file("cases") + "/"});
  EXPECT_EQ(second.exitCode, 0);
  EXPECT_EQ(second.out, "\n");
  EXPECT_EQ(root.list("cases"), std::vector<std::string>{"C_AUTO_C.ADV"});
}

// An empty print file is deleted without a word, but one that cannot be
// deleted is said and counted, run after run, as it stays.
TEST_F(DriverTest, AnEmptyPrintFileThatCannotBeDeletedIsReported) {
  root.write("in/WPUL0001", "");
  UndeletableEntries locked(root.file("in"));
  if (!locked.active()) GTEST_SKIP() << "cannot make a directory keep its entries here";
  std::string cause = ::geteuid() == 0 ? "Operation not permitted" : "Permission denied";
  for (int runs = 0; runs < 2; ++runs) {
    RunResult r = convert({root.file("in"), root.file("cases") + "/"});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.out, "\nUnable to delete " + inPrefix() + "WPUL0001.\n" + cause + "\n\n");
    EXPECT_EQ(r.err, "qvx_testconv: 0 print files converted, 1 left undone:\n  " + inPrefix() +
                         "WPUL0001: print file not deleted: " + cause + "\n");
  }
  EXPECT_TRUE(root.exists("in/WPUL0001"));
  EXPECT_TRUE(root.list("cases").empty());
}

}  // namespace
}  // namespace qvx::test
