// The converters' --watch as a journal and an agent see it: what is there at
// the start and what arrives (written and closed, written slowly, moved in,
// many at once, one let go unfinished by another run, linked in, sent
// through again, another user's written with a pause) converted once each
// and whole; nothing held while it waits, so a run from the menu goes ahead
// beside it and neither converts a file twice; no print file lost to a
// delete's claim in a rename storm or to a run killed beside it; a case file
// tried again once its destination is there; SIGTERM and SIGINT ending it
// cleanly at any moment, also while it waits for another run's lock on the
// destination; the source emptied, and the source going away.
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <random>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "platform/dos/directory_lock.h"
#include "tests/support/converter_check.h"
#include "tests/support/test_support.h"

namespace qvx::test {
namespace {

class WatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* dir : {"in", "cases", "state", "elsewhere", "in2"}) root.mkdir(dir);
    options.env["XDG_STATE_HOME"] = root.file("state");
    options.cwd = root.path();
    options.timeoutSeconds = 60;
  }

  std::unique_ptr<Background> startWatch(const std::string& program = testBinPath("qvx_testconv")) {
    return std::make_unique<Background>(program, std::vector<std::string>{"--watch", root.file("in"), toCases()},
                                        options);
  }
  std::string toCases() const { return root.file("cases") + "/"; }

  bool sourceEmpty() const { return root.list("in").empty(); }

  // The title of every case file in cases/, and no temporary there.
  std::multiset<std::string> titles() const {
    std::multiset<std::string> found;
    for (const std::string& name : root.list("cases")) {
      EXPECT_NE(name[0], '.') << "a temporary is left: " << name;
      core::CaseFileContents c = readCase(root.file("cases/" + name));
      found.insert(fieldText(c.header.planTitle, sizeof c.header.planTitle));
    }
    return found;
  }

  TempDir root;
  RunOptions options;
};

TEST_F(WatchTest, ConvertsWhatIsThereThenEachPrintFileAsItArrivesOnceEach) {
  root.write("in/WPUL0001", titled("there at the start"));
  root.write("in/NOTES.TXT", "not a print file of this converter");
  std::unique_ptr<Background> watch = startWatch();
  ASSERT_TRUE(eventually([&] { return root.list("in") == std::vector<std::string>{"NOTES.TXT"}; }))
      << watch->outputSoFar();
  ::unlink(root.file("in/NOTES.TXT").c_str());

  // While it waits it holds nothing: the destination's lock is free.
  dos::DirectoryLock lock;
  ASSERT_EQ(lock.tryTake(toCases().c_str()), dos::DirectoryLock::Result::taken);
  lock.release();

  root.write("in/WPUL0002", titled("written and closed"));
  root.write("elsewhere/WPUL0003", titled("moved in"));
  ASSERT_EQ(::rename(root.file("elsewhere/WPUL0003").c_str(), root.file("in/WPUL0003").c_str()), 0);
  ASSERT_TRUE(eventually([&] { return sourceEmpty(); })) << watch->outputSoFar();

  // Many at once: moved in together, and written straight in meanwhile.
  std::multiset<std::string> expected = {"there at the start", "written and closed", "moved in"};
  for (int i = 0; i < 300; ++i) {
    std::string name = "WPSP" + std::to_string(1000 + i);
    root.write("elsewhere/" + name, titled(name));
    expected.insert(name);
  }
  for (const std::string& name : root.list("elsewhere"))
    ASSERT_EQ(::rename(root.file("elsewhere/" + name).c_str(), root.file("in/" + name).c_str()), 0);
  for (int i = 0; i < 100; ++i) {
    std::string name = "WPUL" + std::to_string(5000 + i);
    root.write("in/" + name, titled(name));
    expected.insert(name);
  }
  ASSERT_TRUE(eventually([&] { return sourceEmpty(); })) << watch->outputSoFar();

  watch->kill(SIGTERM);
  RunResult r = watch->wait();
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(titles(), expected);
  EXPECT_NE(r.out.find("Converting " + root.file("in/WPUL0001") + "\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Converting " + root.file("in/WPUL0003") + "\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Press any key"), std::string::npos) << "a watch never waits for a key";
  EXPECT_NE(r.err.find("qvx_testconv: stopped by SIGTERM"), std::string::npos) << r.err;
}

TEST_F(WatchTest, APrintFileWrittenSlowlyIsTakenOnlyOnceClosedAndThenWhole) {
  std::unique_ptr<Background> watch = startWatch();
  ::usleep(300000);  // watching by now (were it not, its first look would leave the file for its close)
  constexpr int kRows = 20;
  std::string text = titled("written slowly", kRows);
  int fd = ::open(root.file("in/WPUL0001").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  // Over two seconds, a line at a time: read before its end, the file would
  // be an illustration without its result.
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at) + 1;
    ASSERT_EQ(::write(fd, text.data() + at, end - at), static_cast<ssize_t>(end - at));
    at = end;
    ::usleep(2000000 / (kRows + 2));
    EXPECT_TRUE(root.exists("in/WPUL0001")) << "taken while still open for writing";
    EXPECT_TRUE(root.list("cases").empty());
  }
  ::close(fd);
  ASSERT_TRUE(eventually([&] { return sourceEmpty(); })) << watch->outputSoFar();
  watch->kill(SIGTERM);
  RunResult r = watch->wait();
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "\nConverting " + root.file("in/WPUL0001") + "\n\n");
  ASSERT_EQ(root.list("cases"), std::vector<std::string>{"C_AUTO_C.ADV"});
  EXPECT_EQ(readCase(root.file("cases/C_AUTO_C.ADV")).rows.size(), static_cast<size_t>(kRows)) << "converted whole";
}

// Stopped at any moment, with a batch under way or not, a watch ends with
// status 0 and leaves every print file either converted, whole and once, or
// as it was, and nothing of its own behind; a run after it converts the rest.
TEST_F(WatchTest, SigtermOrSigintEndsItCleanlyAtAnyMoment) {
  struct Case {
    const char* name;
    int sig;
    int files;
    useconds_t after;
  } cases[] = {{"SIGTERM while it waits", SIGTERM, 0, 0},
               {"SIGINT while it waits", SIGINT, 0, 0},
               {"SIGTERM part-way through many", SIGTERM, 600, 30000},
               {"SIGINT part-way through many", SIGINT, 600, 60000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& name : root.list("cases")) ::unlink(root.file("cases/" + name).c_str());
    std::unique_ptr<Background> watch = startWatch();
    ASSERT_TRUE(eventually([&] { return watch->running(); }));
    ::usleep(100000);
    std::multiset<std::string> expected;
    for (int i = 0; i < c.files; ++i) {
      std::string name = "WPUL" + std::to_string(1000 + i);
      root.write("elsewhere/" + name, titled(name));
      expected.insert(name);
    }
    for (const std::string& name : root.list("elsewhere"))
      ASSERT_EQ(::rename(root.file("elsewhere/" + name).c_str(), root.file("in/" + name).c_str()), 0);
    ::usleep(c.after);
    watch->kill(c.sig);
    RunResult r = watch->wait();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.signal, 0);
    // What it converted, and what it left as it was.
    std::multiset<std::string> converted = titles();
    for (const std::string& name : root.list("in")) {
      EXPECT_EQ(root.read("in/" + name), titled(name)) << name;
      EXPECT_EQ(converted.count(name), 0u) << name << " converted and left too";
    }
    RunResult rest = run(testBinPath("qvx_testconv"), {root.file("in"), toCases()}, options);
    EXPECT_EQ(rest.exitCode, 0) << rest.out;
    EXPECT_TRUE(sourceEmpty());
    EXPECT_EQ(titles(), expected) << "each print file converted once";
  }
}

// A run beside it that holds the destination for long (one stopped at a
// terminal holds it until it goes on) does not keep a stop signal from
// ending the watch, and the print file waiting for the lock stays as it was.
TEST_F(WatchTest, AStopSignalEndsItWhileItWaitsForAnotherRunsLock) {
  dos::DirectoryLock other;
  ASSERT_EQ(other.tryTake(toCases().c_str()), dos::DirectoryLock::Result::taken);
  options.timeoutSeconds = 20;
  std::unique_ptr<Background> watch = startWatch();
  ASSERT_TRUE(eventually([&] { return watch->running(); }));
  ::usleep(100000);
  root.write("in/WPUL0001", titled("waits for the lock"));
  ASSERT_TRUE(eventually([&] { return watch->outputSoFar().find("Waiting for another converter") != std::string::npos; }))
      << watch->outputSoFar();
  watch->kill(SIGTERM);
  RunResult r = watch->wait();  // the lock still held by the other run
  EXPECT_EQ(r.signal, 0) << "not ended by its stop signal";
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("stopped by SIGTERM"), std::string::npos) << r.err;
  EXPECT_EQ(root.read("in/WPUL0001"), titled("waits for the lock"));
  EXPECT_TRUE(root.list("cases").empty());
}

// A print file that another run held when the watch came to it, and that
// the other run then let go of unfinished (killed), is looked at again and
// converted, though no event tells of it.
TEST_F(WatchTest, APrintFileAnotherRunLeftUnfinishedIsTakenLater) {
  std::unique_ptr<Background> watch = startWatch();
  ASSERT_TRUE(eventually([&] { return watch->running(); }));
  ::usleep(100000);
  root.write("elsewhere/WPUL0001", titled("held by another run"));
  int other = ::open(root.file("elsewhere/WPUL0001").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  ASSERT_EQ(::rename(root.file("elsewhere/WPUL0001").c_str(), root.file("in/WPUL0001").c_str()), 0);
  // Events come in order: once this one is converted, the held one was
  // come to and left.
  root.write("in/WPUL0002", titled("after it"));
  ASSERT_TRUE(eventually([&] { return !root.exists("in/WPUL0002"); })) << watch->outputSoFar();
  EXPECT_TRUE(root.exists("in/WPUL0001")) << "taken while another run held it";
  ::close(other);
  EXPECT_TRUE(eventually([&] { return sourceEmpty(); })) << watch->outputSoFar();
  watch->kill(SIGTERM);
  RunResult r = watch->wait();
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(titles(), (std::multiset<std::string>{"held by another run", "after it"}));
}

TEST_F(WatchTest, SurvivesTheSourceEmptiedAndSaysSoWhenTheSourceGoesAway) {
  struct Case {
    const char* name;
    void (*away)(const TempDir& dir);
  } cases[] = {
      {"removed", [](const TempDir& dir) { EXPECT_EQ(::rmdir(dir.file("in").c_str()), 0); }},
      {"moved", [](const TempDir& dir) { EXPECT_EQ(::rename(dir.file("in").c_str(), dir.file("gone").c_str()), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    root.mkdir("in");
    root.write("in/WPUL0001", titled("first"));
    root.write("in/OTHER", "not a print file");
    std::unique_ptr<Background> watch = startWatch();
    ASSERT_TRUE(eventually([&] { return !root.exists("in/WPUL0001"); })) << watch->outputSoFar();
    for (const std::string& name : root.list("in")) ::unlink(root.file("in/" + name).c_str());
    ::usleep(100000);
    root.write("in/WPUL0002", titled("after the source was emptied"));
    ASSERT_TRUE(eventually([&] { return sourceEmpty(); })) << watch->outputSoFar();
    c.away(root);
    RunResult r = watch->wait();
    EXPECT_EQ(r.exitCode, 4);
    EXPECT_NE(r.err.find("qvx_testconv: the source directory " + root.file("in") + "/ went away; the watch ends"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(titles(), (std::multiset<std::string>{"first", "after the source was emptied"}));
    for (const std::string& name : root.list("cases")) ::unlink(root.file("cases/" + name).c_str());
    ::rmdir(root.file("gone").c_str());
  }
}

// A run from the menu beside a watch: into the same destination it goes
// ahead at once; on the same source, the two never convert a file twice.
TEST_F(WatchTest, ARunFromTheMenuBesideItGoesAheadAndNothingIsConvertedTwice) {
  std::unique_ptr<Background> watch = startWatch();
  ASSERT_TRUE(eventually([&] { return watch->running(); }));
  ::usleep(100000);
  root.write("in2/WPUL0001", titled("by the menu's run"));
  RunOptions quick = options;
  quick.timeoutSeconds = 15;
  RunResult beside = run(testBinPath("qvx_testconv"), {root.file("in2"), toCases()}, quick);
  EXPECT_EQ(beside.exitCode, 0);
  EXPECT_EQ(beside.out, "\nConverting " + root.file("in2/WPUL0001") + "\n\n") << "no wait for the watch";

  std::multiset<std::string> expected = {"by the menu's run"};
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 100; ++i) {
      std::string name = "WPUL" + std::to_string(round * 1000 + 1000 + i);
      root.write("in/" + name, titled(name));
      expected.insert(name);
    }
    RunResult same = run(testBinPath("qvx_testconv"), {root.file("in"), toCases()}, quick);
    EXPECT_EQ(same.exitCode, 0) << same.out << same.err;
    EXPECT_EQ(same.out.find("Unable"), std::string::npos) << same.out;
  }
  ASSERT_TRUE(eventually([&] { return sourceEmpty(); })) << watch->outputSoFar();
  watch->kill(SIGTERM);
  RunResult r = watch->wait();
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out.find("Unable"), std::string::npos) << r.out;
  EXPECT_EQ(titles(), expected);
}

// Another user's print file, written in two parts with a pause between
// while its writer holds it open, in a folder of their group that a watch
// of the caller's had at its start: the watch can take no lease on it, and
// leaves it, as still being written, until its writer is done; then it
// converts it whole.
TEST_F(WatchTest, AnotherUsersPrintFileIsTakenOnlyOnceItsWriterIsDone) {
  if (std::string why = whyNoOtherUsers(); !why.empty()) GTEST_SKIP() << why;
  const std::string sample = samplePrintFile("vantor", "WPSP0002");
  PausingWriter writer(root, "WPSP0002", sample, 2400);
  ASSERT_TRUE(writer.paused());
  ownHome(options, root.file("caller"), PausingWriter::kCaller);
  Background watch(kSetpriv, PausingWriter::asCaller({binPath("vantorconv"), "--watch", root.file("in"), toCases()}),
                   options);
  const std::string left = root.file("in/WPSP0002") + " is still being written; it stays for the next run.\n";
  ASSERT_TRUE(eventually([&] { return watch.outputSoFar().find(left) != std::string::npos; })) << watch.outputSoFar();
  EXPECT_TRUE(root.list("cases").empty());
  writer.resume();
  EXPECT_EQ(writer.wait(), 0);
  ASSERT_TRUE(eventually([&] { return sourceEmpty(); })) << watch.outputSoFar();
  watch.kill(SIGTERM);
  RunResult r = watch.wait();
  EXPECT_EQ(r.exitCode, 0) << r.err;
  root.write("whole/WPSP0002", sample);
  ASSERT_EQ(run(binPath("vantorconv"), {root.file("whole"), root.file("elsewhere") + "/"}, options).exitCode, 0);
  EXPECT_TRUE(root.read("cases/C_AUTO_C.ADV") == root.read("elsewhere/C_AUTO_C.ADV"))
      << "converted in part: " << readCase(root.file("cases/C_AUTO_C.ADV")).rows.size() << " rows of "
      << readCase(root.file("elsewhere/C_AUTO_C.ADV")).rows.size();
}

// Files renamed among a few names, never replacing, as fast as the host
// allows, while the watch converts them: a delete's claim may take another
// file than the one read, and its name may be taken again before the file
// can be given it back. No print file may stay hidden under a claim: once
// the storm is over, the source empties, and every print file fed in was
// converted (some twice, as a file renamed away from under its delete
// stays to be converted again).
TEST_F(WatchTest, ARenameStormBesideItLosesNoPrintFileToAClaim) {
  std::unique_ptr<Background> watch = startWatch();
  ASSERT_TRUE(eventually([&] { return watch->running(); }));
  ::usleep(100000);
  const std::vector<std::string> names = {"WPUL0001", "WPUL0002", "WPUL0003", "WPUL0004", "WPUL0005"};
  auto renameNoReplace = [](const std::string& from, const std::string& to) {
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
  };
  std::atomic<bool> over{false};
  std::thread storm([&] {
    std::mt19937 pick(27);
    while (!over) {
      const std::string& from = names[pick() % names.size()];
      const std::string& to = names[pick() % names.size()];
      (void)renameNoReplace(root.file("in/" + from), root.file("in/" + to));
    }
  });
  std::set<std::string> fed;
  std::mt19937 pick(1994);
  for (int i = 0; i < 300; ++i) {
    std::string title = "FED" + std::to_string(i);
    root.write("elsewhere/NEXT", titled(title));
    while (!renameNoReplace(root.file("elsewhere/NEXT"), root.file("in/" + names[pick() % names.size()])))
      ::usleep(100);
    fed.insert(title);
    ::usleep(1000);
  }
  over = true;
  storm.join();
  EXPECT_TRUE(eventually([&] { return sourceEmpty(); })) << "left: " << ::testing::PrintToString(root.list("in"));
  watch->kill(SIGTERM);
  RunResult r = watch->wait();
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::multiset<std::string> converted = titles();
  for (const std::string& title : fed) EXPECT_GE(converted.count(title), 1u) << title << " never converted";
  // How often a claim took another file, or the file taken lost its name.
  size_t givenBack = 0;
  for (size_t at = r.err.find(" meanwhile\n"); at != std::string::npos; at = r.err.find(" meanwhile\n", at + 1))
    ++givenBack;
  RecordProperty("givenBack", static_cast<int>(givenBack));
  RecordProperty("converted", static_cast<int>(converted.size()));
}

// A run beside the watch killed between its claim of a print file and the
// unlink leaves the file under its hidden name: the watch, which saw the
// name arrive while that run still held it, gives the file its name back
// once the run is gone, and converts it.
TEST_F(WatchTest, AClaimThatARunKilledBesideItLeftIsRecovered) {
  dos::DirectoryLock hold;  // keeps the watch waiting, with nothing taken, while the other run claims
  ASSERT_EQ(hold.tryTake(toCases().c_str()), dos::DirectoryLock::Result::taken);
  std::unique_ptr<Background> watch = startWatch();
  ASSERT_TRUE(eventually([&] { return watch->running(); }));
  ::usleep(100000);
  root.write("in/WPUL0001", titled("claimed by a killed run"));
  ASSERT_TRUE(eventually([&] { return watch->outputSoFar().find("Waiting for another converter") != std::string::npos; }))
      << watch->outputSoFar();
  RunOptions paused = options;
  const std::string marker = root.file("paused");
  paused.env["QVXTEST_PAUSE"] = "remove:1:" + marker;
  root.mkdir("cases2");
  Background other(testBinPath("qvx_testconv"), {root.file("in"), root.file("cases2") + "/"}, paused);
  ASSERT_TRUE(eventually([&] { return ::access(marker.c_str(), F_OK) == 0; })) << other.outputSoFar();
  std::vector<std::string> claimed = root.list("in");
  ASSERT_EQ(claimed.size(), 1u);
  EXPECT_TRUE(claimed[0].starts_with(".WPUL0001~qvxdel")) << claimed[0];
  hold.release();
  ::usleep(300000);  // the watch sees the claim while its run still holds it (were it gone, the same must follow)
  other.kill();
  other.wait();
  ::unlink(marker.c_str());
  ASSERT_TRUE(eventually([&] { return sourceEmpty(); })) << ::testing::PrintToString(root.list("in"));
  watch->kill(SIGTERM);
  RunResult r = watch->wait();
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(titles(), std::multiset<std::string>{"claimed by a killed run"});
}

// What arrives without a write or a move of its own: a print file linked in
// (a hard link, or a link and an unlink, as some tools move files), and one
// sent through again with qvxattrib +A. The watch's own clearing of an
// archive attribute brings no note that a file was passed over.
TEST_F(WatchTest, APrintFileLinkedInOrSentThroughAgainIsTaken) {
  std::unique_ptr<Background> watch = startWatch();
  ASSERT_TRUE(eventually([&] { return watch->running(); }));
  ::usleep(100000);
  root.write("elsewhere/WPUL0001", titled("linked in"));
  ASSERT_EQ(::link(root.file("elsewhere/WPUL0001").c_str(), root.file("in/WPUL0001").c_str()), 0);
  root.write("elsewhere/WPUL0002", titled("moved by a link"));
  ASSERT_EQ(::link(root.file("elsewhere/WPUL0002").c_str(), root.file("in/WPUL0002").c_str()), 0);
  ASSERT_EQ(::unlink(root.file("elsewhere/WPUL0002").c_str()), 0);
  ASSERT_TRUE(eventually([&] { return sourceEmpty(); })) << watch->outputSoFar();

  root.write("elsewhere/WPUL0003", "TITLE sent through again\nROW 1 1 0 0 0 0\nRESULT 2\n");
  ASSERT_EQ(::rename(root.file("elsewhere/WPUL0003").c_str(), root.file("in/WPUL0003").c_str()), 0);
  ASSERT_TRUE(eventually([&] { return root.list("cases").size() == 3; })) << watch->outputSoFar();
  ASSERT_TRUE(eventually([&] { return !archiveBitSet(root.file("in/WPUL0003")); }));
  RunResult again = run(binPath("qvxattrib"), {"+A", root.file("in/WPUL0003")}, options);
  ASSERT_EQ(again.exitCode, 0) << again.err;
  ASSERT_TRUE(eventually([&] { return root.list("cases").size() == 4; })) << watch->outputSoFar();
  watch->kill(SIGTERM);
  RunResult r = watch->wait();
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(titles(),
            (std::multiset<std::string>{"linked in", "moved by a link", "sent through again", "sent through again"}));
  EXPECT_EQ(r.err.find("passed over"), std::string::npos) << r.err;
}

// A print file written again in place (opened with O_TRUNC, as software
// overwrites a file of the same name): the host queues the writer's close
// before the file stops counting as open for writing, so the watch, woken
// by it, may find it still being written; it looks again and takes it.
TEST_F(WatchTest, APrintFileWrittenAgainInPlaceIsTakenAgain) {
  std::unique_ptr<Background> watch = startWatch();
  ASSERT_TRUE(eventually([&] { return watch->running(); }));
  ::usleep(100000);
  for (int round = 1; round <= 5; ++round) {
    SCOPED_TRACE(round);
    std::string text = "TITLE round " + std::to_string(round) + "\nROW 1 1 0 0 0 0\nRESULT 2\n";
    int fd = ::open(root.file("in/WPUL0001").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(fd);
    ASSERT_TRUE(eventually([&] { return root.list("cases").size() == static_cast<size_t>(round); }))
        << watch->outputSoFar();
    ASSERT_TRUE(eventually([&] { return !archiveBitSet(root.file("in/WPUL0001")); }));
  }
  watch->kill(SIGTERM);
  EXPECT_EQ(watch->wait().exitCode, 0);
}

// A destination that is not there yet: the watch says so at its start, and
// a print file whose case file could not be written is tried again, with a
// growing delay, until the destination is made.
TEST_F(WatchTest, ACaseFileThatCouldNotBeWrittenIsTriedAgainOnceTheDestinationIsThere) {
  const std::string later = root.file("later") + "/";
  Background watch(testBinPath("qvx_testconv"), {"--watch", root.file("in"), later}, options);
  ASSERT_TRUE(eventually([&] { return watch.running(); }));
  ::usleep(100000);
  root.write("in/WPUL0001", titled("waited for its destination"));
  ASSERT_TRUE(eventually([&] { return watch.outputSoFar().find("Unable to create " + later) != std::string::npos; }))
      << watch.outputSoFar();
  root.mkdir("later");
  ASSERT_TRUE(eventually([&] { return sourceEmpty(); })) << watch.outputSoFar();
  watch.kill(SIGTERM);
  RunResult r = watch.wait();
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("qvx_testconv: note: the destination " + later + " does not exist"), std::string::npos)
      << r.err;
  EXPECT_EQ(root.list("later"), std::vector<std::string>{"C_AUTO_C.ADV"});
}

// The watch keeps its destination's names from one wake-up to the next,
// followed through the host's news: a case twin that another program makes
// there meanwhile (the case file renamed in lower case) is the earlier case
// file of the next print file, moved aside, and its spelling is kept; so
// too when the news of it, and of much else, was lost in an overflow of the
// host's queue. Never are there two case files of one name.
TEST_F(WatchTest, ACaseTwinAnotherProgramMakesInItsDestinationIsMovedAsideNotLeftBeside) {
  std::string why;
  long limit = inotifyQueueLimit(why);
  struct Case {
    const char* name;
    bool overflow;
  } cases[] = {{"told by the host", false}, {"its news lost in an overflow", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.overflow && limit == 0) {
      std::printf("skipped: %s\n", why.c_str());
      continue;
    }
    for (const std::string& name : root.list("cases")) ::unlink(root.file("cases/" + name).c_str());
    std::unique_ptr<Background> watch = startWatch();
    ASSERT_TRUE(eventually([&] { return watch->running(); }));
    ::usleep(100000);
    root.write("in/WPUL0001", titled("first"));
    ASSERT_TRUE(eventually([&] { return sourceEmpty() && root.exists("cases/C_AUTO_C.ADV"); }))
        << watch->outputSoFar();
    // One name more than the host's queue holds: what follows is never told.
    long pads = c.overflow ? limit + 1 : 0;
    makeEmptyFiles(root.file("cases"), ".pad", pads);
    ASSERT_EQ(::rename(root.file("cases/C_AUTO_C.ADV").c_str(), root.file("cases/c_auto_c.adv").c_str()), 0);
    for (long i = 0; i < pads; ++i) ::unlink(root.file("cases/.pad" + std::to_string(i)).c_str());
    root.write("in/WPUL0002", titled("second"));
    ASSERT_TRUE(eventually([&] { return sourceEmpty(); })) << watch->outputSoFar();
    watch->kill(SIGTERM);
    RunResult r = watch->wait();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> names = root.list("cases");
    ASSERT_EQ(names.size(), 2u) << ::testing::PrintToString(names);
    EXPECT_EQ(names[1], "c_auto_c.adv");
    EXPECT_EQ(fieldText(readCase(root.file("cases/c_auto_c.adv")).header.planTitle, 40), "second");
    EXPECT_EQ(titles(), (std::multiset<std::string>{"first", "second"}));
  }
}

// Runs from the menu into the same destination between the watch's
// wake-ups, all within a second or two: each moves the case file there
// aside to a name made from the time, and so does the watch, to a name the
// others may have taken meanwhile. No case file is ever replaced.
TEST_F(WatchTest, NamesThatRunsBesideItMoveAsideAreNeverReplaced) {
  std::unique_ptr<Background> watch = startWatch();
  ASSERT_TRUE(eventually([&] { return watch->running(); }));
  ::usleep(100000);
  std::multiset<std::string> expected;
  for (int round = 0; round < 4; ++round) {
    std::string mine = "by the watch " + std::to_string(round);
    root.write("in/WPUL0001", titled(mine));
    expected.insert(mine);
    ASSERT_TRUE(eventually([&] { return sourceEmpty() && root.list("cases").size() == expected.size(); }))
        << watch->outputSoFar();
    std::string theirs = "by the menu's run " + std::to_string(round);
    root.write("in2/WPUL0001", titled(theirs));
    expected.insert(theirs);
    RunResult beside = run(testBinPath("qvx_testconv"), {root.file("in2"), toCases()}, options);
    ASSERT_EQ(beside.exitCode, 0) << beside.err;
  }
  watch->kill(SIGTERM);
  EXPECT_EQ(watch->wait().exitCode, 0);
  EXPECT_EQ(titles(), expected);
}

TEST_F(WatchTest, NeedsItsSourceAndSaysWhenItCannotWatchIt) {
  RunResult none = run(testBinPath("qvx_testconv"), {"--watch"}, options);
  EXPECT_EQ(none.exitCode, 2);
  EXPECT_NE(none.err.find("--watch needs the source directory"), std::string::npos) << none.err;
  RunResult missing = run(testBinPath("qvx_testconv"), {"--watch", root.file("nowhere"), toCases()}, options);
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_NE(missing.err.find("cannot search the source directory"), std::string::npos) << missing.err;
}

// Each of the three converters watches: a sample print file dropped in gives
// the case file that a run of its own gives.
TEST_F(WatchTest, EveryConverterWatches) {
  struct Case {
    const char* program;
    const char* family;
    const char* sample;
  } cases[] = {{"vantorconv", "vantor", "WPUL0001"}, {"survconv", "surv", "WL0001.TXT"},
               {"zephconv", "zeph", "ZEPHUL02.TXT"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    root.write(std::string("in2/") + c.sample, samplePrintFile(c.family, c.sample));
    RunResult once = run(binPath(c.program), {root.file("in2"), root.file("elsewhere") + "/"}, options);
    ASSERT_EQ(once.exitCode, 0) << once.out;
    std::unique_ptr<Background> watch = startWatch(binPath(c.program));
    ::usleep(200000);
    root.write(std::string("in/") + c.sample, samplePrintFile(c.family, c.sample));
    ASSERT_TRUE(eventually([&] { return sourceEmpty(); })) << watch->outputSoFar();
    watch->kill(SIGTERM);
    RunResult r = watch->wait();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "\nConverting " + root.file("in") + "/" + c.sample + "\n\n");
    EXPECT_EQ(root.read("cases/C_AUTO_C.ADV"), root.read("elsewhere/C_AUTO_C.ADV"));
    for (const char* dir : {"cases", "elsewhere"})
      for (const std::string& name : root.list(dir)) ::unlink(root.file(std::string(dir) + "/" + name).c_str());
  }
}

}  // namespace
}  // namespace qvx::test
