// The driver in process, where faults can be planned: no memory, a print
// file that cannot be opened, and the keypress at the end.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "converters/core/converter.h"
#include "platform/dos/console_keys.h"
#include "platform/dos/drives.h"
#include "platform/host/clock.h"
#include "platform/host/faults.h"
#include "tests/core/script_parser.h"
#include "tests/support/converter_check.h"
#include "tests/support/test_support.h"

namespace qvx::test {
namespace {

class DriverInProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    dos::initDrives();
    host::setClock(&clock);
    dos::setKeys(&keys);
  }
  void TearDown() override {
    host::clearFaults();
    host::setClock(nullptr);
    dos::setKeys(nullptr);
  }
  int convert(std::vector<std::string> args) {
    char program[] = "testconv";
    std::vector<char*> argv{program};
    for (std::string& a : args) argv.push_back(a.data());
    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    int status = core::runConverter(kScriptSettings, parser, static_cast<int>(argv.size()), argv.data(), out);
    std::fclose(out);
    output.assign(text, size);
    std::free(text);
    return status;
  }
  TempDir dir;
  host::FakeClock clock;
  dos::FakeKeys keys;
  ScriptParser parser;
  std::string output;
};

TEST_F(DriverInProcess, NoMemoryForTheWorkspaceEndsTheRun) {
  dir.write("WPUL0001", "RESULT 1\n");
  host::planFault(host::FaultOp::allocate, 2, ENOMEM);
  EXPECT_EQ(convert({dir.path()}), 1);
  EXPECT_EQ(output, "Insufficient memory to run converter\a\n");
  EXPECT_TRUE(dir.exists("WPUL0001"));
  EXPECT_EQ(parser.filesStarted, 0);
}

TEST_F(DriverInProcess, AFileThatCannotBeOpenedIsReportedAndTheRunGoesOn) {
  dir.write("WPUL0001", "ROW 1 5 0 0 0 0\nRESULT 1\n");
  dir.write("WPUL0002", "ROW 1 5 0 0 0 0\nRESULT 1\n");
  host::planFault(host::FaultOp::open, 1, EACCES);
  EXPECT_EQ(convert({dir.path()}), 3);
  std::string prefix = dir.path() + "/";
  EXPECT_EQ(output, "\nUnable to open " + prefix + "WPUL0001.\nPermission denied\n\n\nConverting " + prefix +
                        "WPUL0002\n\n");
  EXPECT_TRUE(dir.exists("WPUL0001"));
  EXPECT_FALSE(dir.exists("WPUL0002"));
  EXPECT_EQ(keys.reads, 0);
}

TEST_F(DriverInProcess, ThePrintFileGoesOnlyOnceItsCaseFileIsOnDisk) {
  dir.write("WPUL0001", "ROW 1 5 0 0 0 0\nRESULT 1\n");
  host::planFault(host::FaultOp::sync, 1, EIO);
  EXPECT_EQ(convert({dir.path(), dir.path() + "/"}), 3);
  EXPECT_NE(output.find("Error writing " + dir.path() + "/C_AUTO_C.ADV.\nInput/output error\n"), std::string::npos)
      << output;
  EXPECT_TRUE(dir.exists("WPUL0001"));
  EXPECT_FALSE(dir.exists("C_AUTO_C.ADV"));
}

TEST_F(DriverInProcess, EveryFileStartsTheParserAfreshAndTheEndWaitsForOneKey) {
  dir.write("WPUL0001", "ROW 1 5 0 0 0 0\nRESULT 3\nROW 1 5 0 0 0 0\nRESULT 1\n");
  dir.write("WPSP0001", "RESULT 4\n");
  EXPECT_EQ(convert({dir.path(), dir.path() + "/"}), 3);
  EXPECT_EQ(parser.filesStarted, 2);
  EXPECT_EQ(keys.reads, 1);
}

// Stands in for illustration software still writing the print file: the file
// changes while the parser reads it.
class StillBeingWritten : public ScriptParser {
 public:
  core::ParseResult parseReport(core::ConverterRun& run, core::PrintFile& file) override {
    core::ParseResult result = ScriptParser::parseReport(run, file);
    if (grow) {
      std::ofstream(path, std::ios::app) << "SPD 0\n";
    } else {
      struct timespec times[2] = {{0, UTIME_OMIT}, {1234567, 0}};  // rewritten in place, same size
      utimensat(AT_FDCWD, path.c_str(), times, 0);
    }
    return result;
  }
  std::string path;
  bool grow = true;
};

TEST_F(DriverInProcess, APrintFileThatChangesWhileItIsReadIsKeptForTheNextRun) {
  for (bool grow : {true, false}) {
    SCOPED_TRACE(grow ? "it grows" : "its time changes");
    dir.write("WPUL0001", "ROW 1 5 0 0 0 0\nRESULT 3\nROW 1 6 0 0 0 0\nRESULT 1\n");
    StillBeingWritten writing;
    writing.path = dir.file("WPUL0001");
    writing.grow = grow;
    char program[] = "testconv";
    std::string source = dir.path();
    std::string destination = dir.path() + "/cases/";
    dir.mkdir("cases");
    char* argv[] = {program, source.data(), destination.data()};
    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    EXPECT_EQ(core::runConverter(kScriptSettings, writing, 3, argv, out), 3);
    std::fclose(out);
    std::string shown = dir.path() + "/WPUL0001";
    EXPECT_EQ(std::string(text, size), "\nConverting " + shown + "\n" + shown +
                                           " changed while it was read; it stays for the next run.\n\n");
    std::free(text);
    EXPECT_TRUE(dir.exists("WPUL0001"));
    EXPECT_TRUE(archiveBitSet(dir.file("WPUL0001")));
    EXPECT_TRUE(dir.list("cases").empty());
    EXPECT_EQ(keys.reads, 0);
  }
  // Once the writer is done, the next run takes it whole.
  EXPECT_EQ(convert({dir.path(), dir.path() + "/cases/"}), 0);
  EXPECT_FALSE(dir.exists("WPUL0001"));
  EXPECT_EQ(dir.list("cases"), (std::vector<std::string>{"0.ADV", "C_AUTO_C.ADV"}));  // both illustrations
}

// A hostile neighbour: while the first print file is read, both
// directories are renamed away and others take their names, the source a
// directory with a print file of the same name, the destination a link to a
// directory elsewhere.
class DirectoriesSwapped : public ScriptParser {
 public:
  core::ParseResult parseReport(core::ConverterRun& run, core::PrintFile& file) override {
    if (!swapped) {
      swapped = true;
      std::rename((root + "/in").c_str(), (root + "/in.old").c_str());
      ::mkdir((root + "/in").c_str(), 0755);
      std::ofstream(root + "/in/WPUL0002") << "ROW 1 9 0 0 0 0\nRESULT 1\n";
      std::rename((root + "/cases").c_str(), (root + "/cases.old").c_str());
      if (::symlink((root + "/outside").c_str(), (root + "/cases").c_str()) != 0) ADD_FAILURE() << "symlink";
    }
    return ScriptParser::parseReport(run, file);
  }
  std::string root;
  bool swapped = false;
};

TEST_F(DriverInProcess, DirectoriesSwappedDuringARunSendNothingElsewhere) {
  dir.mkdir("in");
  dir.mkdir("cases");
  dir.mkdir("outside");
  dir.write("in/WPUL0001", "ROW 1 5 0 0 0 0\nRESULT 1\n");
  dir.write("in/WPUL0002", "ROW 1 6 0 0 0 0\nRESULT 1\n");
  DirectoriesSwapped swapping;
  swapping.root = dir.path();
  char program[] = "testconv";
  std::string source = dir.file("in");
  std::string destination = dir.file("cases") + "/";
  char* argv[] = {program, source.data(), destination.data()};
  char* text = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&text, &size);
  EXPECT_EQ(core::runConverter(kScriptSettings, swapping, 3, argv, out), 0);
  std::fclose(out);
  std::free(text);
  // Both print files of the directory that was searched were converted, into
  // the directory that was locked; the newcomers were not touched.
  EXPECT_TRUE(dir.list("in.old").empty());
  std::vector<std::string> cases = dir.list("cases.old");
  ASSERT_EQ(cases.size(), 2u);
  EXPECT_EQ(int32_t{readCase(dir.file("cases.old/" + cases[0])).rows[0].premium}, 5);
  EXPECT_EQ(int32_t{readCase(dir.file("cases.old/C_AUTO_C.ADV")).rows[0].premium}, 6);
  EXPECT_TRUE(dir.list("outside").empty());
  EXPECT_EQ(dir.read("in/WPUL0002"), "ROW 1 9 0 0 0 0\nRESULT 1\n");
}

}  // namespace
}  // namespace qvx::test
