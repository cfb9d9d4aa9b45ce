// The converters' --watch as a journal and an agent see it: what is there at
// the start and what arrives (written and closed, written slowly, moved in,
// many at once, one let go unfinished by another run) converted once each and
// whole; nothing held while it waits, so a run from the menu goes ahead
// beside it and neither converts a file twice; SIGTERM and SIGINT ending it
// cleanly at any moment, also while it waits for another run's lock on the
// destination; the source emptied, and the source going away.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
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
