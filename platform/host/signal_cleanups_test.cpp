// The fatal-signal clean-ups, run in child processes that die by the signal.
#include "platform/host/signal_cleanups.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/forked_child.h"
#include "tests/support/pty_pair.h"

namespace qvx::host {
namespace {

using test::childSays;
using test::runForked;

void cleanupA(int) { childSays("a"); }
void cleanupB(int) { childSays("b"); }
void cleanupC(int) { childSays("c"); }
void cleanupGone(int) { childSays("x"); }

void registerThree() {
  addSignalCleanup(cleanupA, signalBit(SIGTERM) | signalBit(SIGHUP) | signalBit(SIGSEGV));
  addSignalCleanup(cleanupGone, signalBit(SIGTERM) | signalBit(SIGHUP) | signalBit(SIGSEGV));
  addSignalCleanup(cleanupB, signalBit(SIGTERM));
  addSignalCleanup(cleanupC, signalBit(SIGHUP) | signalBit(SIGSEGV));
  removeSignalCleanup(cleanupGone);
}

TEST(SignalCleanups, RunLastFirstForTheirSignalsThenTheSignalEndsTheProgram) {
  struct Case {
    const char* name;
    void (*body)();
    int sig;
    const char* said;
  } cases[] = {
      {"SIGTERM sent", [] { registerThree(); raise(SIGTERM); }, SIGTERM, "ba"},
      {"SIGHUP sent", [] { registerThree(); raise(SIGHUP); }, SIGHUP, "ca"},
      {"a real fault",
       [] {
         registerThree();
         void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
         if (page == MAP_FAILED) _exit(98);
         childSays(static_cast<volatile char*>(page)[0] == 0 ? "0" : "1");
       },
       SIGSEGV, "ca"},
  };
  for (const Case& c : cases) {
    std::string said;
    int status = runForked(c.body, said);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.sig) << c.name << " status " << status;
    EXPECT_EQ(said, c.said) << c.name;
  }
}

// Ctrl-\ on a terminal: SIGQUIT from the terminal itself, not from a
// process, still ends the program after the clean-ups.
TEST(SignalCleanups, ASignalKeyOfTheTerminalEndsTheProgram) {
  test::PtyPair pty;
  int said = -1;
  pid_t pid = test::startForked(
      [&] {
        setsid();
        if (open(pty.slaveName().c_str(), O_RDWR) < 0) _exit(98);  // the new session's terminal
        addSignalCleanup(cleanupA, signalBit(SIGQUIT));
        alarm(5);  // not ended by the key: SIGALRM ends it instead
        childSays("r");
        for (;;) pause();
      },
      said);
  char c = 0;
  ASSERT_EQ(read(said, &c, 1), 1);
  ASSERT_EQ(write(pty.master, "\x1c", 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGQUIT) << status;
  EXPECT_EQ(read(said, &c, 1), 1);
  EXPECT_EQ(c, 'a');
  close(said);
}

void previousHandler(int) {
  childSays("p");
  _exit(7);
}

TEST(SignalCleanups, AnIgnoredSignalStaysIgnoredAndTheHandlerBeforeGetsTheSignal) {
  std::string said;
  int status = runForked(
      [] {
        signal(SIGHUP, SIG_IGN);
        signal(SIGTERM, previousHandler);
        addSignalCleanup(cleanupA, signalBit(SIGTERM) | signalBit(SIGHUP));
        raise(SIGHUP);
        raise(SIGTERM);
      },
      said);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7) << status;
  EXPECT_EQ(said, "ap");
}

TEST(SignalCleanups, TheLastCleanUpOutHandsTheSignalBack) {
  auto disposition = [] {
    struct sigaction now {};
    sigaction(SIGUSR2, nullptr, &now);
    return now.sa_handler;
  };
  ASSERT_EQ(disposition(), SIG_DFL);
  ASSERT_TRUE(addSignalCleanup(cleanupA, signalBit(SIGUSR2)));
  ASSERT_TRUE(addSignalCleanup(cleanupB, signalBit(SIGUSR2)));
  EXPECT_NE(disposition(), SIG_DFL);
  removeSignalCleanup(cleanupA);
  EXPECT_NE(disposition(), SIG_DFL);
  ASSERT_TRUE(addSignalCleanup(cleanupB, signalBit(SIGUSR1)));  // another signal now
  EXPECT_EQ(disposition(), SIG_DFL);
  removeSignalCleanup(cleanupB);
}

void resumeA(int) { childSays("A"); }
void resumeB(int) { childSays("B"); }

void registerForStops() {
  addSignalCleanup(cleanupA, signalBit(SIGTSTP), resumeA);
  addSignalCleanup(cleanupB, signalBit(SIGTSTP) | signalBit(SIGTERM), resumeB);
  addSignalCleanup(cleanupC, signalBit(SIGTERM));  // no resume: nothing at a stop
}

// Job control: the clean-ups give back at SIGTSTP, the program stops, and the
// resumes take again when it goes on, each time it stops.
TEST(SignalCleanups, AStopGivesBackAndGoingOnTakesAgain) {
  int saidFd = -1;
  pid_t pid = test::startForked(
      [] {
        // A group of its own beside the test's: a group the job control
        // looks after, so SIGTSTP stops it.
        setpgid(0, 0);
        registerForStops();
        raise(SIGTSTP);
        childSays("|");
        raise(SIGTSTP);
        childSays("|");
        kill(getpid(), SIGSTOP);  // a stop no clean-up sees: only the resumes
        _exit(0);
      },
      saidFd);
  auto readSaid = [&](size_t bytes) {
    std::string said;
    char c;
    while (said.size() < bytes && read(saidFd, &c, 1) == 1) said += c;
    return said;
  };
  for (const char* expected : {"ba", "AB|ba", "AB|"}) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, WUNTRACED), pid);
    ASSERT_TRUE(WIFSTOPPED(status)) << expected << " status " << status;
    EXPECT_EQ(readSaid(std::string(expected).size()), expected) << "given back before the stop";
    kill(pid, SIGCONT);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(readSaid(2), "AB");
  close(saidFd);
}

TEST(SignalCleanups, WithoutJobControlAStopTakesBackAtOnce) {
  std::string said;
  int status = runForked(
      [] {
        // A new session: its group is orphaned, and the system drops
        // SIGTSTP there; the program goes on without a SIGCONT.
        setsid();
        registerForStops();
        raise(SIGTSTP);
        childSays("|");
        raise(SIGTERM);
      },
      said);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_EQ(said, "baAB|cb");
}

}  // namespace
}  // namespace qvx::host
