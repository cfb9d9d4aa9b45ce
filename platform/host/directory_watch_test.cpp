// The directory watch on real directories: what it reports (written, moved,
// linked in, changed, asked for again) and what it holds back, the directory
// going away, the host's queue overflowing, and the stop signals; and the
// fake that tests of its users drive.
#include "platform/host/directory_watch.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "tests/support/test_support.h"

namespace qvx::host {
namespace {

using test::TempDir;
using Names = std::vector<std::string>;

constexpr SignalSet kStops = signalBit(SIGTERM) | signalBit(SIGINT);

std::unique_ptr<DirectoryWatch> watch(const std::string& dir, NameFilter accept = nullptr) {
  std::unique_ptr<DirectoryWatch> w = watchDirectory(HostEntry(nullptr, dir), kStops, std::move(accept));
  EXPECT_NE(w, nullptr) << dir << ": " << std::strerror(errno);
  return w;
}

// What is there now (the events that have come are there already: the host
// queues them as the calls return).
WatchNews now(DirectoryWatch& w) {
  WatchNews news;
  EXPECT_TRUE(w.wait(0, news));
  return news;
}

// A file opened for writing and written, still open.
int openWriting(const std::string& path, const std::string& bytes) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  EXPECT_GE(fd, 0) << path;
  EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  return fd;
}

// Whether this host gives read leases on our files, which tell a file still
// open for writing after another writer closed it.
bool leasesHere(const TempDir& dir) {
  dir.write("lease-probe", "x");
  int fd = open(dir.file("lease-probe").c_str(), O_RDONLY | O_CLOEXEC);
  bool ok = fcntl(fd, F_SETLEASE, F_RDLCK) == 0;
  if (ok) fcntl(fd, F_SETLEASE, F_UNLCK);
  close(fd);
  unlink(dir.file("lease-probe").c_str());
  return ok;
}

TEST(DirectoryWatch, ReportsFilesClosedAfterWritingOrMovedInWholeAndNothingStillBeingWritten) {
  TempDir dir;
  dir.mkdir("in");
  dir.mkdir("elsewhere");
  dir.write("in/BEFORE", "there before the watch");
  auto w = watch(dir.file("in"), [](const char* name) { return name[0] != '.'; });
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(now(*w).empty()) << "a file completed before the watch is the caller's own listing's";

  int slow = openWriting(dir.file("in/SLOW"), "first half, ");
  dir.write("in/DONE", "written and closed");
  dir.write("elsewhere/MOVED", "written elsewhere");
  ASSERT_EQ(rename(dir.file("elsewhere/MOVED").c_str(), dir.file("in/MOVED").c_str()), 0);
  dir.write("in/.hidden", "refused by the filter");
  dir.mkdir("in/sub");
  dir.write("in/sub/DEEPER", "in a directory below");
  dir.write("in/DONE", "written again");  // closed twice: reported once
  WatchNews news = now(*w);
  EXPECT_EQ(news.files, (Names{"DONE", "MOVED"}));
  EXPECT_FALSE(news.gone);
  EXPECT_FALSE(news.relisted);
  EXPECT_EQ(news.stopSignal, 0);

  EXPECT_TRUE(now(*w).empty());
  ASSERT_EQ(write(slow, "second half", 11), 11);
  close(slow);
  EXPECT_EQ(now(*w).files, Names{"SLOW"});
  EXPECT_EQ(dir.read("in/SLOW"), "first half, second half");

  // Gone again before the wait: nothing to report.
  dir.write("in/BRIEF", "x");
  unlink(dir.file("in/BRIEF").c_str());
  EXPECT_TRUE(now(*w).empty());
}

// What arrives without a write or a move of its own: a file linked in, and
// one whose attributes changed; and a name the caller asks to see again,
// which comes once its time has come, as an event for it would.
TEST(DirectoryWatch, ReportsFilesLinkedInOrChangedAndNamesAskedForAgain) {
  TempDir dir;
  dir.mkdir("in");
  dir.mkdir("elsewhere");
  dir.write("elsewhere/LINKED", "linked in");
  dir.write("in/CHANGED", "there before the watch");
  auto w = watch(dir.file("in"));
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(link(dir.file("elsewhere/LINKED").c_str(), dir.file("in/LINKED").c_str()), 0);
  ASSERT_EQ(chmod(dir.file("in/CHANGED").c_str(), 0600), 0);
  EXPECT_EQ(now(*w).files, (Names{"LINKED", "CHANGED"}));

  w->lookAgain("CHANGED", 10000);
  w->lookAgain("GONE", 0);
  EXPECT_TRUE(now(*w).empty()) << "not yet, and a name that is gone is no news";
  w->lookAgain("CHANGED", 0);  // asked again: the later request counts
  WatchNews news;
  ASSERT_TRUE(w->wait(-1, news));
  EXPECT_EQ(news.files, Names{"CHANGED"});
  EXPECT_TRUE(now(*w).empty()) << "once";
}

TEST(DirectoryWatch, HoldsBackAFileThatAnotherWriterStillHasOpen) {
  TempDir dir;
  dir.mkdir("in");
  dir.mkdir("elsewhere");
  if (!leasesHere(dir)) GTEST_SKIP() << "no read leases here: only the writer's close tells";
  auto w = watch(dir.file("in"));
  ASSERT_NE(w, nullptr);

  // Two writers: the first one's close is no end of the file.
  int first = openWriting(dir.file("in/TWO"), "one ");
  int second = open(dir.file("in/TWO").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  close(first);
  // Moved in while its writer still writes.
  int mover = openWriting(dir.file("elsewhere/MOVING"), "begun elsewhere ");
  ASSERT_EQ(rename(dir.file("elsewhere/MOVING").c_str(), dir.file("in/MOVING").c_str()), 0);
  EXPECT_TRUE(now(*w).empty());

  ASSERT_EQ(write(second, "two", 3), 3);
  close(second);
  ASSERT_EQ(write(mover, "and ended here", 14), 14);
  close(mover);
  EXPECT_EQ(now(*w).files, (Names{"TWO", "MOVING"}));
  // The test took no lease it kept: a writer opens the file at once.
  int again = open(dir.file("in/TWO").c_str(), O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC);
  EXPECT_GE(again, 0) << std::strerror(errno);
  close(again);
}

TEST(DirectoryWatch, SurvivesTheDirectoryEmptiedAndTellsWhenItGoesAway) {
  struct Case {
    const char* name;
    void (*away)(const TempDir& dir);
  } cases[] = {
      {"removed", [](const TempDir& dir) { EXPECT_EQ(rmdir(dir.file("in").c_str()), 0); }},
      {"moved", [](const TempDir& dir) { EXPECT_EQ(rename(dir.file("in").c_str(), dir.file("away").c_str()), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.mkdir("in");
    auto w = watch(dir.file("in"));
    ASSERT_NE(w, nullptr);
    dir.write("in/A", "a");
    dir.write("in/B", "b");
    EXPECT_EQ(now(*w).files, (Names{"A", "B"}));
    unlink(dir.file("in/A").c_str());
    unlink(dir.file("in/B").c_str());
    WatchNews emptied = now(*w);
    EXPECT_TRUE(emptied.empty());
    dir.write("in/C", "after the directory was emptied");
    EXPECT_EQ(now(*w).files, Names{"C"});

    unlink(dir.file("in/C").c_str());
    c.away(dir);
    WatchNews news;
    ASSERT_TRUE(w->wait(-1, news));  // the event is there: no waiting for ever
    EXPECT_TRUE(news.gone);
    EXPECT_TRUE(now(*w).gone) << "and it says so again";
  }

  // Removed after it was opened but before the watch began: no event would
  // ever come.
  TempDir dir;
  dir.mkdir("in");
  int fd = open(dir.file("in").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  auto held = OpenDirectory::open(fd, ".", dir.file("in"));
  close(fd);
  ASSERT_EQ(rmdir(dir.file("in").c_str()), 0);
  auto w = watchDirectory(HostEntry(held, "."), kStops);
  if (w == nullptr) {
    EXPECT_EQ(errno, ENOENT);  // or refused outright, as a host may
  } else {
    EXPECT_TRUE(now(*w).gone);
  }
}

TEST(DirectoryWatch, AfterTheQueueOverflowedListsTheDirectoryAfresh) {
  TempDir dir;
  dir.mkdir("in");
  std::string why;
  long limit = test::inotifyQueueLimit(why);
  if (limit == 0) GTEST_SKIP() << why;
  auto w = watch(dir.file("in"), [](const char* name) { return name[0] != 'x'; });
  ASSERT_NE(w, nullptr);
  int held = openWriting(dir.file("in/STILL_OPEN"), "being written");
  dir.write("in/xREFUSED", "by the filter");
  // Each closed file is one event: one more than the queue holds.
  test::makeEmptyFiles(dir.file("in"), "f", limit + 1);
  dir.mkdir("in/sub");
  WatchNews news = now(*w);
  EXPECT_TRUE(news.relisted);
  EXPECT_FALSE(news.gone);
  EXPECT_EQ(news.files.size(), static_cast<size_t>(limit + 1)) << "every closed file, once each";
  bool sawOpen = false, sawSub = false, sawRefused = false;
  for (const std::string& name : news.files) {
    sawOpen = sawOpen || name == "STILL_OPEN";
    sawSub = sawSub || name == "sub";
    sawRefused = sawRefused || name == "xREFUSED";
  }
  EXPECT_FALSE(sawSub);
  EXPECT_FALSE(sawRefused);
  if (leasesHere(dir)) {
    EXPECT_FALSE(sawOpen) << "a file still open for writing is held back";
  }
  close(held);
  EXPECT_EQ(now(*w).files, Names{"STILL_OPEN"});
}

TEST(DirectoryWatch, AStopSignalEndsTheWaitNotTheProgramAndIsNotLostAfterward) {
  TempDir dir;
  dir.mkdir("in");
  struct Case {
    const char* name;
    int sig;
  } cases[] = {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto w = watch(dir.file("in"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->stopRequested(), 0);
    // Sent from outside while the wait has no limit.
    pid_t sender = fork();
    if (sender == 0) {
      usleep(100000);
      kill(getppid(), c.sig);
      _exit(0);
    }
    WatchNews news;
    ASSERT_TRUE(w->wait(-1, news));
    waitpid(sender, nullptr, 0);
    EXPECT_EQ(news.stopSignal, c.sig);
    EXPECT_EQ(w->stopRequested(), c.sig);
    EXPECT_EQ(now(*w).stopSignal, c.sig) << "every later wait says so";
    // Another sent after the last wait is taken with the watch.
    kill(getpid(), c.sig);
    w.reset();
    sigset_t mask;
    sigprocmask(SIG_BLOCK, nullptr, &mask);
    EXPECT_EQ(sigismember(&mask, c.sig), 0) << "the mask is given back";
  }

  // Part-way through a piece of work, without waiting.
  auto w = watch(dir.file("in"));
  ASSERT_NE(w, nullptr);
  kill(getpid(), SIGTERM);
  EXPECT_EQ(w->stopRequested(), SIGTERM);
}

TEST(DirectoryWatch, FakeHandsOutItsScriptThroughTheFilterThenAStop) {
  FakeDirectoryWatch fake;
  WatchNews first;
  first.files = {"WPUL0001", "NOTES.TXT", "WPUL0002"};
  fake.script.push_back(first);
  setDirectoryWatchFake(&fake);
  auto w = watchDirectory(HostEntry(nullptr, "/nowhere"), kStops,
                          [](const char* name) { return std::string(name).rfind("WPUL", 0) == 0; });
  setDirectoryWatchFake(nullptr);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(fake.watches, 1);
  WatchNews news;
  ASSERT_TRUE(w->wait(200, news));
  EXPECT_EQ(news.files, (Names{"WPUL0001", "WPUL0002"}));
  w->lookAgain("WPUL0001", 2000);
  ASSERT_TRUE(w->wait(-1, news));
  EXPECT_EQ(news.stopSignal, SIGTERM);
  EXPECT_EQ(fake.timeouts, (std::vector<int>{200, -1}));
  EXPECT_EQ(fake.lookedAgain, (std::vector<std::pair<std::string, int>>{{"WPUL0001", 2000}}));
}

}  // namespace
}  // namespace qvx::host
