// The screen primitives on a real terminal: a test program draws under tmux;
// capture-pane shows what a user sees, and after every way out the terminal
// is back in its normal mode.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "tests/support/test_support.h"
#include "tests/support/tmux_session.h"

namespace qvx::menu {
namespace {

using test::TempDir;

class TmuxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (test::TmuxSession::tmuxPath().empty())
      GTEST_SKIP() << "tmux is not installed: the end-to-end screen test is skipped";
    start();
  }
  // The pane records the terminal mode around the test program.
  void start() {
    std::remove(dir.file("status").c_str());
    std::remove(dir.file("pid").c_str());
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
  bool waitForFile(const char* name) {
    for (int i = 0; i < 500 && !dir.exists(name); ++i) test::pauseMs(20);
    return dir.exists(name);
  }
  // After the program: the shell's own screen, cursor and terminal mode.
  void expectNormalMode() {
    ASSERT_TRUE(waitFor("DONE"));
    EXPECT_EQ(pane.display("#{alternate_on}"), "0") << "the main screen is back";
    EXPECT_EQ(pane.display("#{cursor_flag}"), "1") << "the cursor is shown";
    EXPECT_EQ(pane.capture().find("Quorvel"), std::string::npos);
    EXPECT_EQ(dir.read("after"), dir.read("before")) << "the terminal mode is as it was";
  }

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
  EXPECT_EQ(screen[2], "     ╔" + repeat("═", 28) + "╗");
  EXPECT_EQ(screen[3], "     ║ Quorvel agent menu         ║");
  EXPECT_EQ(screen[4], "     ╟" + repeat("─", 28) + "╢");
  EXPECT_EQ(screen[5], "     ║                            ║");
  EXPECT_EQ(screen[7], "     ╚" + repeat("═", 28) + "╝");
  EXPECT_EQ(screen[12], std::string(50, ' ') + "╔══╗");
  EXPECT_EQ(screen[13], std::string(50, ' ') + "║  ║");
  EXPECT_EQ(screen[14], std::string(50, ' ') + "╚══╝");
  EXPECT_EQ(screen[20], "  Press keys; q ends.");
  EXPECT_EQ(screen[24], std::string(79, ' ') + "#") << "the last cell, without a scroll";

  struct Key {
    const char* name;
    const char* shown;
  } presses[] = {
      {"Up", "Key: 200"},     {"Down", "Key: 208"}, {"Home", "Key: 199"},  {"End", "Key: 207"},
      {"PPage", "Key: 201"},  {"NPage", "Key: 209"}, {"Enter", "Key:  13"}, {"Escape", "Key:  27"},
      {"C-b", "Key:   2"},    {"r", "Key: 114"},
  };
  for (const Key& k : presses) {
    ASSERT_TRUE(pane.keys({k.name}));
    ASSERT_TRUE(waitFor(k.shown)) << k.name;
  }
  ASSERT_TRUE(pane.keys({"IC", "x"}));  // Insert is never a key of its own
  ASSERT_TRUE(waitFor("Key: 120  Insert: 1"));

  ASSERT_TRUE(pane.keys({"q"}));
  ASSERT_TRUE(waitForFile("status"));
  EXPECT_EQ(dir.read("status"), "0\n");
  expectNormalMode();
}

TEST_F(TmuxTest, TheTerminalIsPutBackWhenTheProgramIsKilled) {
  for (int sig : {SIGTERM, SIGHUP, SIGSEGV}) {
    if (sig != SIGTERM) start();
    ASSERT_TRUE(waitFor("Press keys")) << sig;
    ASSERT_TRUE(waitForFile("pid"));
    long pid = std::atol(dir.read("pid").c_str());
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(static_cast<pid_t>(pid), sig), 0);
    ASSERT_TRUE(waitForFile("status")) << sig;
    EXPECT_NE(dir.read("status"), "0\n") << sig;
    expectNormalMode();
  }
}

}  // namespace
}  // namespace qvx::menu
