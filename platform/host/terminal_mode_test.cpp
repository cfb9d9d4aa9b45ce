// The fatal-signal clean-ups, run in child processes that die by the signal,
// and the terminal's mode on a pseudo-terminal.
#include "platform/host/terminal_mode.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace qvx::host {
namespace {

int reportFd = -1;  // the child's end of the pipe the clean-ups write to

void say(const char* text) {
  if (write(reportFd, text, 1) < 0) {
    // The test sees the missing byte.
  }
}

void cleanupA(int) { say("a"); }
void cleanupB(int) { say("b"); }
void cleanupC(int) { say("c"); }
void cleanupGone(int) { say("x"); }

// Runs `body` in a child; gives its wait status and what it wrote.
int inChild(void (*body)(), std::string& said) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    reportFd = fds[1];
    // Crashes: no core file, and no sanitizer's report first.
    struct rlimit noCore {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    signal(SIGSEGV, SIG_DFL);
    body();
    _exit(99);
  }
  close(fds[1]);
  said.clear();
  char buf[64];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) said.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  EXPECT_EQ(waitpid(pid, &status, 0), pid);
  return status;
}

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
         say(static_cast<volatile char*>(page)[0] == 0 ? "0" : "1");
       },
       SIGSEGV, "ca"},
  };
  for (const Case& c : cases) {
    std::string said;
    int status = inChild(c.body, said);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.sig) << c.name << " status " << status;
    EXPECT_EQ(said, c.said) << c.name;
  }
}

// Ctrl-\ on a terminal: SIGQUIT from the terminal itself, not from a
// process, still ends the program after the clean-ups.
TEST(SignalCleanups, ASignalKeyOfTheTerminalEndsTheProgram) {
  int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string slaveName = ptsname(master);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    reportFd = fds[1];
    setsid();
    if (open(slaveName.c_str(), O_RDWR) < 0) _exit(98);  // the new session's terminal
    addSignalCleanup(cleanupA, signalBit(SIGQUIT));
    alarm(5);  // not ended by the key: SIGALRM ends it instead
    say("r");
    for (;;) pause();
  }
  close(fds[1]);
  char c = 0;
  ASSERT_EQ(read(fds[0], &c, 1), 1);
  ASSERT_EQ(write(master, "\x1c", 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGQUIT) << status;
  EXPECT_EQ(read(fds[0], &c, 1), 1);
  EXPECT_EQ(c, 'a');
  close(fds[0]);
  close(master);
}

void previousHandler(int) {
  say("p");
  _exit(7);
}

TEST(SignalCleanups, AnIgnoredSignalStaysIgnoredAndTheHandlerBeforeGetsTheSignal) {
  std::string said;
  int status = inChild(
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

void resumeA(int) { say("A"); }
void resumeB(int) { say("B"); }

void registerForStops() {
  addSignalCleanup(cleanupA, signalBit(SIGTSTP), resumeA);
  addSignalCleanup(cleanupB, signalBit(SIGTSTP) | signalBit(SIGTERM), resumeB);
  addSignalCleanup(cleanupC, signalBit(SIGTERM));  // no resume: nothing at a stop
}

// Job control: the clean-ups give back at SIGTSTP, the program stops, and the
// resumes take again when it goes on, each time it stops.
TEST(SignalCleanups, AStopGivesBackAndGoingOnTakesAgain) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    reportFd = fds[1];
    // A group of its own beside the test's: a group the job control looks
    // after, so SIGTSTP stops it.
    setpgid(0, 0);
    registerForStops();
    raise(SIGTSTP);
    say("|");
    raise(SIGTSTP);
    say("|");
    kill(getpid(), SIGSTOP);  // a stop no clean-up sees: only the resumes
    _exit(0);
  }
  close(fds[1]);
  auto readSaid = [&](size_t bytes) {
    std::string said;
    char c;
    while (said.size() < bytes && read(fds[0], &c, 1) == 1) said += c;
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
  close(fds[0]);
}

TEST(SignalCleanups, WithoutJobControlAStopTakesBackAtOnce) {
  std::string said;
  int status = inChild(
      [] {
        // A new session: its group is orphaned, and the system drops
        // SIGTSTP there; the program goes on without a SIGCONT.
        setsid();
        registerForStops();
        raise(SIGTSTP);
        say("|");
        raise(SIGTERM);
      },
      said);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_EQ(said, "baAB|cb");
}

class Pty {
 public:
  Pty() {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    EXPECT_GE(master, 0);
    EXPECT_EQ(grantpt(master), 0);
    EXPECT_EQ(unlockpt(master), 0);
    slave = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    EXPECT_GE(slave, 0);
    tcgetattr(slave, &original);
  }
  ~Pty() {
    close(slave);
    close(master);
  }
  struct termios now() const {
    struct termios t {};
    tcgetattr(slave, &t);
    return t;
  }
  bool inOriginalMode() const {
    struct termios t = now();
    return t.c_lflag == original.c_lflag && t.c_iflag == original.c_iflag && t.c_oflag == original.c_oflag &&
           t.c_cflag == original.c_cflag;
  }
  int master = -1;
  int slave = -1;
  struct termios original {};
};

TEST(TerminalModeTest, RawModesAreMadeFromTheSavedModeAndPutBack) {
  Pty pty;
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  EXPECT_FALSE(saveTerminalMode(fds[0], 0)) << "a pipe is no terminal";
  close(fds[0]);
  close(fds[1]);
  EXPECT_FALSE(enterRawMode(RawMode::keys)) << "nothing saved";

  ASSERT_TRUE(saveTerminalMode(pty.slave, 0));
  EXPECT_FALSE(saveTerminalMode(pty.slave, 0)) << "one owner at a time";
  ASSERT_TRUE(enterRawMode(RawMode::keys));
  EXPECT_TRUE(inRawMode());
  struct termios t = pty.now();
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u);
  EXPECT_EQ(t.c_lflag & ISIG, pty.original.c_lflag & ISIG) << "signal keys stay";
  EXPECT_EQ(t.c_oflag, pty.original.c_oflag);

  ASSERT_TRUE(enterRawMode(RawMode::screen));
  t = pty.now();
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  EXPECT_EQ(t.c_iflag & (ICRNL | IXON), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
  EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));

  restoreTerminalMode();
  EXPECT_FALSE(inRawMode());
  EXPECT_TRUE(pty.inOriginalMode());

  // A child turns output processing off: the next raw mode comes from the
  // saved mode, not from what the child left.
  t = pty.now();
  t.c_oflag &= ~tcflag_t(OPOST);
  tcsetattr(pty.slave, TCSANOW, &t);
  ASSERT_TRUE(enterRawMode(RawMode::keys));
  EXPECT_EQ(pty.now().c_oflag, pty.original.c_oflag);

  releaseTerminalMode();
  EXPECT_FALSE(terminalModeSaved());
  EXPECT_TRUE(pty.inOriginalMode());
  EXPECT_FALSE(enterRawMode(RawMode::keys));
}

int childSlave = -1;

TEST(TerminalModeTest, ASignalPutsTheSavedModeBack) {
  Pty pty;
  childSlave = pty.slave;
  std::string said;
  int status = inChild(
      [] {
        addSignalCleanup(cleanupA, signalBit(SIGTERM));
        if (!saveTerminalMode(childSlave, signalBit(SIGTERM)) || !enterRawMode(RawMode::screen)) _exit(98);
        raise(SIGTERM);
      },
      said);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_EQ(said, "a") << "the clean-up from before the terminal was taken runs after";
  EXPECT_TRUE(pty.inOriginalMode());
}

}  // namespace
}  // namespace qvx::host
