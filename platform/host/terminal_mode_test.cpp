// The terminal's mode on a pseudo-terminal: raw modes made from the saved
// mode, and the mode put back at a signal.
#include "platform/host/terminal_mode.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "tests/support/forked_child.h"
#include "tests/support/pty_pair.h"

namespace qvx::host {
namespace {

using test::PtyPair;

TEST(TerminalModeTest, RawModesAreMadeFromTheSavedModeAndPutBack) {
  PtyPair pty;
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
  struct termios t = pty.mode();
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u);
  EXPECT_EQ(t.c_lflag & ISIG, pty.original.c_lflag & ISIG) << "signal keys stay";
  EXPECT_EQ(t.c_oflag, pty.original.c_oflag);

  ASSERT_TRUE(enterRawMode(RawMode::screen));
  t = pty.mode();
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  EXPECT_EQ(t.c_iflag & (ICRNL | IXON), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
  EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));

  restoreTerminalMode();
  EXPECT_FALSE(inRawMode());
  EXPECT_TRUE(pty.inOriginalMode());

  // A child turns output processing off: the next raw mode comes from the
  // saved mode, not from what the child left.
  t = pty.mode();
  t.c_oflag &= ~tcflag_t(OPOST);
  tcsetattr(pty.slave, TCSANOW, &t);
  ASSERT_TRUE(enterRawMode(RawMode::keys));
  EXPECT_EQ(pty.mode().c_oflag, pty.original.c_oflag);

  releaseTerminalMode();
  EXPECT_FALSE(terminalModeSaved());
  EXPECT_TRUE(pty.inOriginalMode());
  EXPECT_FALSE(enterRawMode(RawMode::keys));
}

void cleanupA(int) { test::childSays("a"); }

TEST(TerminalModeTest, ASignalPutsTheSavedModeBack) {
  PtyPair pty;
  std::string said;
  int status = test::runForked(
      [&] {
        addSignalCleanup(cleanupA, signalBit(SIGTERM));
        if (!saveTerminalMode(pty.slave, signalBit(SIGTERM)) || !enterRawMode(RawMode::screen)) _exit(98);
        raise(SIGTERM);
      },
      said);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_EQ(said, "a") << "the clean-up from before the terminal was taken runs after";
  EXPECT_TRUE(pty.inOriginalMode());
}

}  // namespace
}  // namespace qvx::host
