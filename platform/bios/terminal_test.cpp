// The terminal console on a pseudo-terminal: taken in raw mode and put back
// on every way out, keys read, a child's turn, a terminal too small.
#include "platform/bios/terminal.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "platform/bios/ansi_replayer.h"
#include "tests/support/forked_child.h"
#include "tests/support/pty_pair.h"

namespace qvx::bios {
namespace {

using qvx::test::PtyPair;

bool contains(const std::string& haystack, const std::string& needle) {
  return haystack.find(needle) != std::string::npos;
}

// The inner scope ends with the console's destructor, whose stop() leaves the screen and restores
// the mode, so both can be checked while the pseudo-terminal is still open.
TEST(TerminalTest, TakesTheTerminalReadsKeysAndPutsItBack) {
  PtyPair pty;
  VideoPage page;
  page.cells[0][0] = Cell{0xC9, 0x1B};
  {
    TerminalConsole term(pty.slave, pty.slave);
    term.present(page);
    EXPECT_TRUE(pty.inScreenRawMode());
    std::string shown = pty.drain();
    // rfind() with position 0 can match only at the start, so this is a prefix test: the terminal
    // is taken before anything is drawn.
    EXPECT_EQ(shown.rfind(kEnterSequence, 0), 0u);
    test::AnsiReplayer screen;
    screen.replay(shown);
    EXPECT_TRUE(screen.alternateScreen);
    EXPECT_FALSE(screen.autowrap);
    EXPECT_EQ(screen.cells[0][0].codePoint, 0x2554u);
    EXPECT_EQ(screen.unknown, 0);

    EXPECT_FALSE(term.keyWaiting());
    // Three keys in one go: a five-byte sequence, x and a carriage return (13). Bytes read
    // together are all fed to the parser, and keys not yet asked for stay queued there, which
    // keyWaiting() reports.
    pty.type("\x1b[5~x\r");
    EXPECT_EQ(term.readKey(), extendedKey(kScanPgUp));
    EXPECT_TRUE(term.keyWaiting());
    EXPECT_EQ(term.readKey(), 'x');
    EXPECT_EQ(term.readKey(), 13);
    // Esc also begins longer sequences, so the parser holds it. readKey() polls until the parser's
    // deadline, then idle() lets it out as a key.
    pty.type("\x1b");
    EXPECT_EQ(term.readKey(), kEscKeystroke) << "a lone Esc, after its wait";

    term.bell();
    EXPECT_EQ(pty.drain(), "\a");
  }
  EXPECT_TRUE(pty.inOriginalMode());
  EXPECT_EQ(pty.drain(), kLeaveSequence);
}

TEST(TerminalTest, AChildGetsTheNormalModeAndTheMenuTakesItBack) {
  PtyPair pty;
  VideoPage page;
  page.cells[9][33] = Cell{'L', 0x1B};
  // Counted from 0, so the release is expected to address terminal row 11 + 1 = 12.
  page.cursorRow = 11;
  page.cursorShape = 0x0FA0;
  TerminalConsole term(pty.slave, pty.slave);
  term.present(page);
  pty.drain();

  term.releaseForChild(page);
  EXPECT_TRUE(pty.inOriginalMode());
  std::string released = pty.drain();
  EXPECT_TRUE(contains(released, "\x1b[?7h"));
  EXPECT_TRUE(contains(released, "\x1b[12;1H"));
  EXPECT_TRUE(contains(released, "\x1b[?25h"));
  EXPECT_FALSE(contains(released, "\x1b[?1049l")) << "the last frame stays on view";

  // The child changes the mode and leaves the alternate screen.
  struct termios childMode = pty.original;
  childMode.c_lflag &= ~tcflag_t(ECHO);
  tcsetattr(pty.slave, TCSANOW, &childMode);
  term.reclaimAfterChild(page);
  EXPECT_TRUE(pty.inScreenRawMode());
  std::string redrawn = pty.drain();
  EXPECT_EQ(redrawn.rfind(kEnterSequence, 0), 0u);
  // A fresh replayer knows just these bytes. The page is the same as before, so the cell appears
  // because reclaimAfterChild() invalidated the renderer.
  test::AnsiReplayer screen;
  screen.replay(redrawn);
  EXPECT_EQ(screen.cells[9][33].codePoint, uint32_t{'L'}) << "a full redraw";
  EXPECT_FALSE(screen.cursorVisible);
  // The destructor calls stop() again later; it returns at once because the console is no longer
  // started.
  term.stop();
  EXPECT_TRUE(pty.inOriginalMode());
}

TEST(TerminalTest, ATooSmallTerminalShowsAMessageUntilItIsResized) {
  PtyPair pty;
  pty.resize(20, 60);
  VideoPage page;
  page.cells[12][5] = Cell{'m', 0x07};
  page.cells[24][0] = Cell{'!', 0x07};
  page.cursorShape = 0x0FA0;
  TerminalConsole term(pty.slave, pty.slave);
  term.present(page);
  std::string shown = pty.drain();
  EXPECT_TRUE(contains(shown, "the terminal has 60 x 20")) << shown;
  EXPECT_TRUE(contains(shown, "press Esc to leave")) << shown;
  // The mark in the page's last row stands for the page itself, so the message text must not
  // contain this character.
  EXPECT_FALSE(contains(shown, "!"));

  pty.type("q");
  EXPECT_FALSE(term.keyWaiting()) << "keys typed blind are dropped";

  // 24 rows are enough: the page without its blank first row.
  pty.resize(24, 80);
  // raise() returns after the handler has run, so the wake-up byte is already in the pipe when
  // keyWaiting() polls. That call reads the new size and draws the page, yet reports no key.
  raise(SIGWINCH);
  EXPECT_FALSE(term.keyWaiting());
  test::AnsiReplayer screen;
  screen.resize(24, 80);
  screen.replay(kEnterSequence);  // sent with the message
  screen.replay(pty.drain());
  // With row 0 left out, page row 12 lands on terminal row 11 and page row 24 on row 23.
  EXPECT_EQ(screen.cells[11][5].codePoint, uint32_t{'m'});
  EXPECT_EQ(screen.cells[23][0].codePoint, uint32_t{'!'});
  pty.type("y");
  EXPECT_EQ(term.readKey(), 'y');
}

// Esc and Ctrl-C at the message end the program (exit code 0, the terminal
// put back by the atexit clean-up); other keys, a cursor key's sequence
// among them, are dropped.
TEST(TerminalTest, EscAndCtrlCLeaveATooSmallTerminal) {
  for (const char* key : {"\x1b", "\x03"}) {
    PtyPair pty;
    pty.resize(20, 60);
    pid_t pid = fork();
    if (pid == 0) {
      static TerminalConsole* term = new TerminalConsole(pty.slave, pty.slave);
      term->present(VideoPage{});
      for (;;) term->readKey();
    }
    pty.drain();
    // The cursor key's sequence starts with the Esc byte; taken for a lone Esc, it would end the
    // child here.
    pty.type("q\x1b[A\r");
    pty.drain();
    usleep(100 * 1000);
    int status = 0;
    // With WNOHANG, waitpid() returns 0 while the child is still running.
    EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0) << "still at the message";
    pty.type(key);
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(pty.inOriginalMode());
    std::string sent = pty.drain();
    EXPECT_TRUE(contains(sent, kLeaveSequence));
  }
}

// Each way out, in a child process that owns the terminal.
TEST(TerminalTest, EveryWayOutPutsTheTerminalBack) {
  struct Case {
    const char* name;
    int how;  // a signal to raise, 0 to exit(3)
  } cases[] = {{"exit", 0}, {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}, {"SIGINT", SIGINT}, {"SIGSEGV", SIGSEGV},
               {"SIGABRT", SIGABRT}};
  for (const Case& c : cases) {
    PtyPair pty;
    std::string said;
    // The child's wait status tells a normal exit from death by a signal, so the test also proves
    // that the signal still took effect after the clean-up.
    int status = qvx::test::runForked(
        [&] {
          // Never destroyed: the exit path must put the terminal back by itself.
          static TerminalConsole* term = new TerminalConsole(pty.slave, pty.slave);
          term->present(VideoPage{});
          if (c.how == 0) std::exit(3);
          raise(c.how);
        },
        said);
    if (c.how == 0) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << c.name;
    } else {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.how) << c.name << " status " << status;
    }
    EXPECT_TRUE(pty.inOriginalMode()) << c.name;
    std::string sent = pty.drain();
    // Checked first because the subtraction below would wrap around on shorter output. The array's
    // size counts its closing NUL, hence the - 1.
    ASSERT_GE(sent.size(), sizeof kLeaveSequence - 1) << c.name;
    EXPECT_EQ(sent.substr(sent.size() - (sizeof kLeaveSequence - 1)), kLeaveSequence) << c.name;
  }
}

TEST(TerminalTest, ATerminalThatGoesAwayEndsTheProgramAsAHangUp) {
  PtyPair pty;
  pid_t pid = fork();
  if (pid == 0) {
    // The slave sees a hang-up once no copy of the master is open, so child and parent each close
    // theirs.
    close(pty.master);
    TerminalConsole term(pty.slave, pty.slave);
    term.readKey();
    // Reached only if readKey() returns a key; the exit status then fails the signal check below.
    _exit(99);
  }
  close(pty.master);
  pty.master = -1;
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGHUP) << status;
}

}  // namespace
}  // namespace qvx::bios
