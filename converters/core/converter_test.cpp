// The driver in process, where faults can be planned: no memory, a print
// file that cannot be opened, a batch that fails at any step, a failed wait
// for the destination's lock, a watch trying again later, and the keypress
// at the end.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <map>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "converters/core/converter.h"
#include "platform/dos/console_keys.h"
#include "platform/dos/directory_lock.h"
#include "platform/dos/drives.h"
#include "platform/host/clock.h"
#include "platform/host/directory_watch.h"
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
    char* said = nullptr;
    size_t saidSize = 0;
    FILE* out = open_memstream(&text, &size);
    FILE* err = open_memstream(&said, &saidSize);
    int status = core::runConverter(kScriptSettings, parser, static_cast<int>(argv.size()), argv.data(), out, err);
    std::fclose(out);
    std::fclose(err);
    output.assign(text, size);
    errors.assign(said, saidSize);
    std::free(text);
    std::free(said);
    return status;
  }
  TempDir dir;
  host::FakeClock clock;
  dos::FakeKeys keys;
  ScriptParser parser;
  std::string output;
  std::string errors;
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

// What the end of a batch says of a print file read before the last one
// makes a block of its own, with its empty line; what it says of none (the
// destination's sync) stands apart. Three syncs: each case file's, then the
// destination's.
TEST_F(DriverInProcess, WhatTheEndOfABatchSaysOfAnEarlierFileIsABlockOfItsOwn) {
  struct Case {
    int failingSync;
    const char* end;  // after the failure's two lines
    std::vector<std::string> left;
  } cases[] = {
      {1, "\n", {"WPUL0001"}},
      {3, "", {"WPUL0001", "WPUL0002"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failingSync);
    TempDir at;
    at.write("in/WPUL0001", "ROW 1 5 0 0 0 0\nRESULT 1\n");
    at.write("in/WPUL0002", "ROW 1 6 0 0 0 0\nRESULT 1\n");
    at.mkdir("cases");
    host::planFault(host::FaultOp::sync, c.failingSync, EIO);
    EXPECT_EQ(convert({at.file("in"), at.file("cases") + "/"}), 3);
    host::clearFaults();
    std::string in = at.file("in") + "/";
    EXPECT_EQ(output, "\nConverting " + in + "WPUL0001\n\nConverting " + in + "WPUL0002\n\nError writing " +
                          at.file("cases") + "/C_AUTO_C.ADV.\nInput/output error\n" + c.end);
    EXPECT_EQ(at.list("in"), c.left);
    for (const std::string& name : c.left) EXPECT_TRUE(archiveBitSet(at.file("in/" + name))) << name;
  }
}

// Another run holds the destination, and the wait for its lock fails: the
// run writes nothing there without the lock, and leaves every print file as
// it was, each named as left undone.
TEST_F(DriverInProcess, AFailedWaitForTheDestinationsLockWritesNothing) {
  dir.write("in/WPUL0001", "ROW 1 5 0 0 0 0\nRESULT 1\n");
  dir.write("in/WPUL0002", "ROW 1 6 0 0 0 0\nRESULT 1\n");
  dir.mkdir("cases");
  dos::DirectoryLock other;
  ASSERT_EQ(other.tryTake(dir.file("cases").c_str()), dos::DirectoryLock::Result::taken);
  host::planFault(host::FaultOp::lock, 1, ENOLCK);
  std::string cases = dir.file("cases") + "/";
  EXPECT_EQ(convert({dir.file("in"), cases}), 3);
  EXPECT_EQ(output, "Waiting for another converter writing to " + cases + "\n");
  std::string in = dir.file("in") + "/";
  EXPECT_EQ(errors, "qvx_testconv: the wait for the lock of " + cases + " failed: No locks available; nothing is " +
                        "written there without it\nqvx_testconv: 0 print files converted, 2 left undone:\n  " + in +
                        "WPUL0001: destination not locked\n  " + in + "WPUL0002: destination not locked\n");
  EXPECT_TRUE(dir.list("cases").empty());
  EXPECT_EQ(dir.list("in"), (std::vector<std::string>{"WPUL0001", "WPUL0002"}));
  EXPECT_EQ(parser.filesStarted, 0);
}

// A watch whose destination is made only later, and a print file that
// another program holds locked meanwhile: each is tried again after 1 s,
// then twice as long each time, up to a minute, until it is converted.
class MendedAtWait : public host::FakeDirectoryWatch {
 public:
  bool wait(int timeoutMs, host::WatchNews& news) override {
    if (++waits == mendedAt) {
      ::mkdir(destination.c_str(), 0755);
      ::close(lockHolder);
    }
    return FakeDirectoryWatch::wait(timeoutMs, news);
  }
  std::string destination;
  int lockHolder = -1;
  int mendedAt = 0;
  int waits = 0;
};

TEST_F(DriverInProcess, AWatchTriesAPrintFileAgainLaterAndLaterUntilItIsConverted) {
  dir.write("in/WPUL0001", "ROW 1 5 0 0 0 0\nRESULT 1\n");
  dir.write("in/WPUL0002", "ROW 1 6 0 0 0 0\nRESULT 1\n");
  MendedAtWait fake;
  fake.destination = dir.file("later");
  fake.lockHolder = ::open(dir.file("in/WPUL0002").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fake.lockHolder, 0);
  ASSERT_EQ(::flock(fake.lockHolder, LOCK_EX), 0);
  fake.mendedAt = 8;
  host::WatchNews again;
  again.files = {"WPUL0001", "WPUL0002"};
  for (int i = 0; i < 8; ++i) fake.script.push_back(again);
  host::setDirectoryWatchFake(&fake);
  int status = convert({"--watch", dir.file("in"), dir.file("later") + "/"});
  host::setDirectoryWatchFake(nullptr);
  EXPECT_EQ(status, 0) << errors;
  std::map<std::string, std::vector<int>> delays;
  for (const auto& [name, ms] : fake.lookedAgain) delays[name].push_back(ms);
  const std::vector<int> growing = {1000, 2000, 4000, 8000, 16000, 32000, 60000, 60000};
  EXPECT_EQ(delays, (std::map<std::string, std::vector<int>>{{"WPUL0001", growing}, {"WPUL0002", growing}}));
  EXPECT_EQ(dir.list("later").size(), 2u);
  EXPECT_TRUE(dir.list("in").empty());
  EXPECT_TRUE(errors.starts_with("qvx_testconv: watching " + dir.file("in") + "/ for print files\nqvx_testconv: "
                                 "note: the destination " + dir.file("later") + "/ does not exist"))
      << errors;
  EXPECT_NE(errors.find(dir.file("in") + "/WPUL0002: locked by another program\n"), std::string::npos) << errors;
}

// Between a watch's wake-ups, with its case files beside its print files:
// another run moved its case file aside (at the same second, so to the name
// the watch would take next) and wrote its own, and a run killed while
// deleting a print file left it under its claim name, which the host's news
// names. The watch gives the claimed file its name back and converts it,
// and moves the other run's case file aside to the next name: nothing is
// replaced.
class AnotherRunBetweenWakes : public host::FakeDirectoryWatch {
 public:
  bool wait(int timeoutMs, host::WatchNews& news) override {
    if (++waits == 1) {
      EXPECT_EQ(::rename((dir + "/C_AUTO_C.ADV").c_str(), (dir + "/0.ADV").c_str()), 0);
      writeFile(dir + "/C_AUTO_C.ADV", "the other run's case file");
      writeFile(dir + "/.WPUL0002~qvxdel77", "ROW 1 6 0 0 0 0\nRESULT 1\n");
    }
    return FakeDirectoryWatch::wait(timeoutMs, news);
  }
  std::string dir;
  int waits = 0;
};

TEST_F(DriverInProcess, AWatchReplacesNoNameAnotherRunMovedAsideAndRecoversAClaimAsItsNewsComes) {
  dir.write("in/WPUL0001", "ROW 1 5 0 0 0 0\nRESULT 1\n");
  AnotherRunBetweenWakes fake;
  fake.dir = dir.file("in");
  host::WatchNews claimed;
  claimed.files = {".WPUL0002~qvxdel77"};
  fake.script.push_back(claimed);
  host::setDirectoryWatchFake(&fake);
  int status = convert({"--watch", dir.file("in")});
  host::setDirectoryWatchFake(nullptr);
  EXPECT_EQ(status, 0) << errors;
  EXPECT_EQ(dir.list("in"), (std::vector<std::string>{"0.ADV", "1.ADV", "C_AUTO_C.ADV"})) << output << errors;
  EXPECT_EQ(int32_t{readCase(dir.file("in/0.ADV")).rows[0].premium}, 5);
  EXPECT_EQ(dir.read("in/1.ADV"), "the other run's case file");
  EXPECT_EQ(int32_t{readCase(dir.file("in/C_AUTO_C.ADV")).rows[0].premium}, 6);
}

// Stands in for illustration software still writing the print file: the file
// changes while the parser reads it.
class StillBeingWritten : public ScriptParser {
 public:
  core::ParseResult parseReport(core::ParseContext& context, core::PrintFile& file) override {
    core::ParseResult result = ScriptParser::parseReport(context, file);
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

// A batch that fails at any one of its steps, for want of room or of
// permission: every earlier case file stays, every print file that was not
// converted stays as it was (its archive bit too), none goes before all its
// case files are whole in place, and nothing half-done is left; the next run
// converts the rest.
namespace batchfault {

struct PrintFileOf {
  const char* name;
  const char* text;
  std::vector<std::string> titles;  // of its case files
};

const PrintFileOf kPrintFiles[] = {
    {"WPUL0001", "TITLE one\nROW 1 1 0 0 0 0\nRESULT 1\n", {"one"}},
    {"WPUL0002", "TITLE two-a\nROW 1 2 0 0 0 0\nRESULT 3\nTITLE two-b\nROW 1 3 0 0 0 0\nRESULT 1\n", {"two-a", "two-b"}},
    {"WPUL0003", "TITLE three\nROW 1 4 0 0 0 0\nRESULT 2\n", {"three"}},
    {"WPUL0004", "RESULT 5\n", {}},
    {"WPUL0005", "TITLE five\nROW 1 5 0 0 0 0\nRESULT 1\n", {"five"}},
    {"WPSP0001", "TITLE split\nROW 1 6 0 0 0 0\nSPD 0\nRESULT 1\n", {"split"}},
};
constexpr const char* kEarlier = "an earlier case file";

std::map<host::FaultOp, int> counted;
void countOperation(host::FaultOp op) { ++counted[op]; }

}  // namespace batchfault

TEST_F(DriverInProcess, ABatchThatFailsAtAnyStepLosesNothing) {
  using namespace batchfault;
  auto lay = [&](const TempDir& at) {
    at.mkdir("in");
    at.mkdir("cases");
    for (const PrintFileOf& p : kPrintFiles) at.write(std::string("in/") + p.name, p.text);
    at.write("cases/C_AUTO_C.ADV", kEarlier);
  };
  auto runIn = [&](const TempDir& at) { return convert({at.file("in"), at.file("cases") + "/"}); };
  // How often each kind of step comes in an undisturbed run.
  {
    TempDir plain;
    lay(plain);
    counted.clear();
    host::watchOperations(countOperation);
    EXPECT_EQ(runIn(plain), 3);  // WPUL0004 is not convertible
    host::watchOperations(nullptr);
    EXPECT_EQ(plain.list("in"), (std::vector<std::string>{"WPUL0003", "WPUL0004"}));
  }
  const host::FaultOp ops[] = {host::FaultOp::open,  host::FaultOp::create, host::FaultOp::write,
                               host::FaultOp::sync,  host::FaultOp::close,  host::FaultOp::rename,
                               host::FaultOp::remove, host::FaultOp::setAttributes};
  int planned = 0;
  for (host::FaultOp op : ops) {
    for (int error : {ENOSPC, EACCES}) {
      for (int nth = 1; nth <= counted[op]; ++nth) {
        SCOPED_TRACE("operation " + std::to_string(static_cast<int>(op)) + ", call " + std::to_string(nth) +
                     ", error " + std::to_string(error));
        TempDir at;
        lay(at);
        host::planFault(op, nth, error);
        (void)runIn(at);
        host::clearFaults();
        ++planned;
        std::multiset<std::string> titles;
        int earlier = 0;
        for (const std::string& name : at.list("cases")) {
          ASSERT_NE(name[0], '.') << "left behind: " << name;
          std::string bytes = at.read("cases/" + name);
          if (bytes == kEarlier) {
            ++earlier;
            continue;
          }
          core::CaseFileContents c = readCase(at.file("cases/" + name));  // whole, or it fails
          titles.insert(fieldText(c.header.planTitle, sizeof c.header.planTitle));
        }
        EXPECT_EQ(earlier, 1) << "the earlier case file";
        for (const PrintFileOf& p : kPrintFiles) {
          std::string path = std::string("in/") + p.name;
          bool allPlaced = true;
          for (const std::string& t : p.titles) allPlaced = allPlaced && titles.count(t) > 0;
          if (!at.exists(path)) {
            EXPECT_TRUE(allPlaced) << p.name << " went before its case files were in place";
            continue;
          }
          EXPECT_EQ(at.read(path), p.text) << p.name;
          if (!archiveBitSet(at.file(path))) {
            EXPECT_TRUE(allPlaced) << p.name << " marked as done, yet not converted";
          }
        }
        // The next run, undisturbed, finishes the work: what stays is done
        // with (a delete that failed marks it so).
        (void)runIn(at);
        for (const std::string& name : at.list("in")) EXPECT_FALSE(archiveBitSet(at.file("in/" + name))) << name;
        std::set<std::string> after;
        for (const std::string& name : at.list("cases")) {
          ASSERT_NE(name[0], '.') << "left behind: " << name;
          if (at.read("cases/" + name) == kEarlier) continue;
          core::CaseFileContents c = readCase(at.file("cases/" + name));
          after.insert(fieldText(c.header.planTitle, sizeof c.header.planTitle));
        }
        EXPECT_EQ(after, (std::set<std::string>{"one", "two-a", "two-b", "three", "five", "split"}));
      }
    }
  }
  EXPECT_GT(planned, 20);
}

// A hostile neighbour: while the first print file is read, both
// directories are renamed away and others take their names, the source a
// directory with a print file of the same name, the destination a link to a
// directory elsewhere.
class DirectoriesSwapped : public ScriptParser {
 public:
  core::ParseResult parseReport(core::ParseContext& context, core::PrintFile& file) override {
    if (!swapped) {
      swapped = true;
      std::rename((root + "/in").c_str(), (root + "/in.old").c_str());
      ::mkdir((root + "/in").c_str(), 0755);
      std::ofstream(root + "/in/WPUL0002") << "ROW 1 9 0 0 0 0\nRESULT 1\n";
      std::rename((root + "/cases").c_str(), (root + "/cases.old").c_str());
      if (::symlink((root + "/outside").c_str(), (root + "/cases").c_str()) != 0) ADD_FAILURE() << "symlink";
    }
    return ScriptParser::parseReport(context, file);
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
