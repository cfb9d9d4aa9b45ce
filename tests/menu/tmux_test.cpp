// The screen primitives on a real terminal: a test program draws under tmux;
// capture-pane shows what a user sees, and after every way out the terminal
// is back in its normal mode. The real menu there on panes of other sizes,
// and after a child that leaves the terminal's modes set.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "tests/support/test_support.h"
#include "tests/support/tmux_session.h"

namespace qvx::menu {
namespace {

using test::TempDir;

// Each test gets its own directory and pane. SetUp starts the demo in the pane, and the test then
// follows it in two ways: by the text on the screen, and by the files that the demo and the shell
// script around it leave in the directory.
class TmuxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (test::TmuxSession::tmuxPath().empty())
      GTEST_SKIP() << "tmux is not installed: the end-to-end screen test is skipped";
    start();
  }
  // The pane records the terminal mode around the test program.
  void start() {
    // The kill test calls start() once per signal, and a status or pid file left from the run
    // before would satisfy waitForFile at once.
    std::remove(dir.file("status").c_str());
    std::remove(dir.file("pid").c_str());
    // The status is written under another name and then renamed, so a "status" that exists is
    // complete. "DONE" comes after "after" is written, so once it shows, both mode files can be
    // compared. The sleep keeps the pane open for the checks that follow.
    ASSERT_TRUE(pane.start("#!/bin/sh\n"
                           "cd '" + dir.path() + "'\n"
                           "stty -g > before\n"
                           "'" + test::testBinPath("qvx_screen_demo") + "' pid\n"
                           "echo $? > status.new && mv status.new status\n"
                           "stty -g > after\n"
                           "echo DONE\n"
                           "exec sleep 60\n"));
  }
  bool waitFor(const std::string& text) {
    if (pane.waitFor(text)) return true;
    ADD_FAILURE() << "the pane never showed \"" << text << "\":\n" << pane.capture();
    return false;
  }
  // Polls for about 10 seconds at most (500 times 20 ms). The last look decides the result, so a
  // file that appears during the final pause still counts.
  bool waitForFile(const char* name) {
    for (int i = 0; i < 500 && !dir.exists(name); ++i) test::pauseMs(20);
    return dir.exists(name);
  }
  // After the program: the shell's own screen, cursor and terminal mode.
  void expectNormalMode() {
    // This wait has to come first: before "DONE" the mode may not be recorded yet.
    ASSERT_TRUE(waitFor("DONE"));
    EXPECT_EQ(pane.display("#{alternate_on}"), "0") << "the main screen is back";
    EXPECT_EQ(pane.display("#{cursor_flag}"), "1") << "the cursor is shown";
    EXPECT_EQ(pane.capture().find("Quorvel"), std::string::npos);
    EXPECT_EQ(dir.read("after"), dir.read("before")) << "the terminal mode is as it was";
  }

  // The order matters: the pane's constructor takes the directory's path, and members are
  // destroyed in reverse, so the pane goes before its directory.
  TempDir dir;
  test::TmuxSession pane{dir.path()};
};

TEST_F(TmuxTest, FramesTextAndKeysAppearWhereTheyBelong) {
  ASSERT_TRUE(waitFor("Press keys"));
  EXPECT_EQ(pane.display("#{alternate_on}"), "1");
  std::vector<std::string> screen = test::lines(pane.capture());
  ASSERT_GE(screen.size(), 25u);
  auto repeat = [](const char* piece, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += piece;
    return s;
  };
  // Rows and columns count from 0, as in the demo's calls. drawBox(2, 5, 30, 6) covers rows 2 to 7
  // from column 5: five spaces, a corner, 30 - 2 = 28 bars, a corner.
  EXPECT_EQ(screen[2], "     ╔" + repeat("═", 28) + "╗");
  EXPECT_EQ(screen[3], "     ║ Quorvel agent menu         ║");
  EXPECT_EQ(screen[4], "     ╟" + repeat("─", 28) + "╢");
  EXPECT_EQ(screen[5], "     ║                            ║");
  EXPECT_EQ(screen[7], "     ╚" + repeat("═", 28) + "╝");
  EXPECT_EQ(screen[12], std::string(50, ' ') + "╔══╗");
  EXPECT_EQ(screen[13], std::string(50, ' ') + "║  ║");
  EXPECT_EQ(screen[14], std::string(50, ' ') + "╚══╝");
  EXPECT_EQ(screen[20], "  Press keys; q ends.");
  // Had writing the last cell scrolled the screen, the "#" would stand one row higher, in row 23.
  EXPECT_EQ(screen[24], std::string(79, ' ') + "#") << "the last cell, without a scroll";

  struct Key {
    const char* name;
    const char* shown;
  } presses[] = {
      {"Up", "Key: 200"},     {"Down", "Key: 208"}, {"Home", "Key: 199"},  {"End", "Key: 207"},
      {"PPage", "Key: 201"},  {"NPage", "Key: 209"}, {"Enter", "Key:  13"}, {"Escape", "Key:  27"},
      {"C-b", "Key:   2"},    {"r", "Key: 114"},
  };
  // Neighbouring entries show different codes, so the line left by the previous key can't satisfy
  // the wait for the next one.
  for (const Key& k : presses) {
    ASSERT_TRUE(pane.keys({k.name}));
    ASSERT_TRUE(waitFor(k.shown)) << k.name;
  }
  // The demo prints only when getKey returns, so the "x" (120) is needed to make the changed
  // insert state visible.
  ASSERT_TRUE(pane.keys({"IC", "x"}));  // Insert is never a key of its own
  ASSERT_TRUE(waitFor("Key: 120  Insert: 1"));

  ASSERT_TRUE(pane.keys({"q"}));
  ASSERT_TRUE(waitForFile("status"));
  EXPECT_EQ(dir.read("status"), "0\n");
  expectNormalMode();
}

TEST_F(TmuxTest, TheTerminalIsPutBackWhenTheProgramIsKilled) {
  for (int sig : {SIGTERM, SIGHUP, SIGSEGV}) {
    // SetUp has already started the demo for the first signal.
    if (sig != SIGTERM) start();
    // The demo closes its pid file before it draws, so once this text shows the number is
    // complete.
    ASSERT_TRUE(waitFor("Press keys")) << sig;
    ASSERT_TRUE(waitForFile("pid"));
    long pid = std::atol(dir.read("pid").c_str());
    // atol gives 0 for text that is no number, and kill(0, sig) would signal the test's own
    // process group.
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(static_cast<pid_t>(pid), sig), 0);
    ASSERT_TRUE(waitForFile("status")) << sig;
    // A shell reports death by a signal as 128 plus its number, 143 for SIGTERM; any status but 0
    // passes here.
    EXPECT_NE(dir.read("status"), "0\n") << sig;
    expectNormalMode();
  }
}

// Runs the real menu on a menu file that each test supplies. The entries name "prog", a link in
// the test's directory to the child program, which reports through the file in QVX_CHILD_LOG.
class TmuxMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (test::TmuxSession::tmuxPath().empty())
      GTEST_SKIP() << "tmux is not installed: the end-to-end menu test is skipped";
    ASSERT_EQ(symlink(test::testBinPath("qvx_menu_child").c_str(), dir.file("prog").c_str()), 0);
    ASSERT_EQ(chmod(runtime.path().c_str(), 0700), 0);
  }
  void start(const std::string& menuFile, int columns = 80, int rows = 25) {
    dir.write("QVXMNU.QVX", menuFile);
    std::remove(dir.file("status").c_str());
    // The settings taken out with env -u would otherwise come in from the environment of whoever
    // runs the tests. The state and runtime directories are the test's own too, so leave() can
    // expect the latter to be empty.
    ASSERT_TRUE(pane.start("#!/bin/sh\n"
                           "cd '" + dir.path() + "'\n"
                           "stty -g > before\n"
                           "env -u QVX -u QVXMOUNT -u QVXINT60 XDG_RUNTIME_DIR='" + runtime.path() + "' "
                           "XDG_STATE_HOME='" + dir.file("state") + "' "
                           "QVX_CHILD_LOG='" + dir.file("log") + "' '" + test::binPath("QVXMENU") + "'\n"
                           "echo $? > status.new && mv status.new status\n"
                           "stty -g > after\n"
                           "echo DONE\n"
                           "exec sleep 60\n",
                           columns, rows));
    ASSERT_TRUE(waitFor("Exit to DOS"));
  }
  bool waitFor(const std::string& text) {
    if (pane.waitFor(text)) return true;
    ADD_FAILURE() << "the pane never showed \"" << text << "\":\n" << pane.capture();
    return false;
  }
  // Esc: "Exit to DOS", exit code 0, the terminal as it was.
  void leave() {
    ASSERT_TRUE(pane.keys({"Escape"}));
    ASSERT_TRUE(waitFor("DONE"));
    // No wait is needed for the file: the script renames it into place before it prints "DONE".
    EXPECT_EQ(dir.read("status"), "0\n");
    EXPECT_EQ(pane.display("#{alternate_on}"), "0");
    EXPECT_EQ(pane.display("#{cursor_flag}"), "1");
    EXPECT_EQ(dir.read("after"), dir.read("before")) << "the terminal mode is as it was";
    EXPECT_TRUE(runtime.list().empty()) << "the mailbox is gone";
  }
  // Where the pane's text `text` begins: row and column, or -1, -1.
  std::pair<int, int> find(const std::string& text) {
    std::vector<std::string> screen = test::lines(pane.capture());
    for (size_t r = 0; r < screen.size(); ++r) {
      size_t at = screen[r].find(text);
      if (at == std::string::npos) continue;
      int column = 0;  // in characters: the frames before it are UTF-8
      // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted: "║" is three
      // bytes but adds one column.
      for (size_t i = 0; i < at; ++i) column += (static_cast<unsigned char>(screen[r][i]) & 0xC0) != 0x80;
      return {static_cast<int>(r), column};
    }
    return {-1, -1};
  }

  TempDir dir;
  TempDir runtime;
  test::TmuxSession pane{dir.path()};
};

TEST_F(TmuxMenuTest, TheModesAChildLeavesGarbleNoFrameAndDoNotOutlastTheMenu) {
  start("Menu\r\nModes,prog,+modes\r\n");
  ASSERT_TRUE(pane.keys({"Enter"}));
  // "Exit to DOS" is on the screen from before Enter, so waiting for it alone could pass before
  // the child has run. The log shows that the child started, and the pause gives the menu time to
  // draw again.
  for (int i = 0; i < 100 && !dir.exists("log"); ++i) test::pauseMs(20);
  test::pauseMs(300);
  ASSERT_TRUE(waitFor("Exit to DOS"));
  EXPECT_EQ(find("Copyright (C) 1991-1997"), std::make_pair(24, 16)) << pane.capture();
  EXPECT_EQ(find("Up=Prior"), std::make_pair(21, 18)) << pane.capture();
  EXPECT_EQ(find("Modes"), std::make_pair(11, 34)) << pane.capture();
  const char* flags = "#{scroll_region_upper} #{scroll_region_lower} #{origin_flag} #{mouse_any_flag} "
                      "#{mouse_sgr_flag} #{keypad_flag} #{keypad_cursor_flag}";
  // The scroll region is the whole pane, rows 0 to 24, and the other five modes are off.
  EXPECT_EQ(pane.display(flags), "0 24 0 0 0 0 0") << "while the menu shows";
  leave();
  // Asked again because leaving the menu changes the terminal's modes once more.
  EXPECT_EQ(pane.display(flags), "0 24 0 0 0 0 0") << "after the menu";
}

TEST_F(TmuxMenuTest, TheMenuOnPanesOfOtherSizes) {
  struct Case {
    int columns, rows;
    // The page is 25 rows by 80 columns and is centred, rounding down: on 100x30, (30 - 25) / 2 =
    // 2 and (100 - 80) / 2 = 10. With 24 rows it is one short, so row 24 of the page shows in row
    // 23.
    int top, left;  // where the page's row 0, column 0 shows; -1: row 0 left out
  } cases[] = {{80, 24, -1, 0}, {100, 30, 2, 10}, {81, 26, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows));
    start("Menu\r\nFirst,prog,+size\r\n", c.columns, c.rows);
    EXPECT_EQ(find("Copyright (C) 1991-1997"), std::make_pair(c.top + 24, c.left + 16)) << pane.capture();
    EXPECT_EQ(find("First"), std::make_pair(c.top + 11, c.left + 34)) << pane.capture();
    ASSERT_TRUE(pane.keys({"Enter"}));
    for (int i = 0; i < 200 && !dir.exists("log"); ++i) test::pauseMs(20);
    test::pauseMs(200);
    // The child logs rows before columns, so the second case looks for "size|30|100".
    EXPECT_NE(dir.read("log").find("size|" + std::to_string(c.rows) + "|" + std::to_string(c.columns)),
              std::string::npos);
    ASSERT_TRUE(waitFor("Exit to DOS"));
    leave();
    // Otherwise the next case would find this log at once and not wait for its own child.
    std::remove(dir.file("log").c_str());
  }
}

}  // namespace
}  // namespace qvx::menu
