// The screen primitives on a real terminal: a test program draws under tmux;
// capture-pane shows what a user sees, and after every way out the terminal
// is back in its normal mode.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <vector>

#include "tests/support/test_support.h"

namespace qvx::menu {
namespace {

using test::TempDir;

std::string findTmux() {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string candidate = dirs.substr(start, end - start) + "/tmux";
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return "";
}

void pause20ms() {
  struct timespec ts{0, 20 * 1000 * 1000};
  nanosleep(&ts, nullptr);
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// One tmux server of our own, one 80x25 pane running a shell script that
// records the terminal mode around the test program.
class TmuxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tmux = findTmux();
    if (tmux.empty()) GTEST_SKIP() << "tmux is not installed: the end-to-end screen test is skipped";
    // A fresh server each time: a server told to quit may still be going
    // away on its socket when the next one is started.
    socket = dir.file("tmux" + std::to_string(++servers) + ".sock");
    std::string script = "#!/bin/sh\n"
                         "cd '" + dir.path() + "'\n"
                         "stty -g > before\n"
                         "'" + test::testBinPath("qvx_screen_demo") + "' pid\n"
                         "echo $? > status.new && mv status.new status\n"
                         "stty -g > after\n"
                         "echo DONE\n"
                         "exec sleep 60\n";
    dir.write("pane.sh", script);
    chmod(dir.file("pane.sh").c_str(), 0755);
    ASSERT_EQ(tmuxRun({"new-session", "-d", "-x", "80", "-y", "25", dir.file("pane.sh")}).exitCode, 0);
  }
  void TearDown() override {
    if (!tmux.empty()) tmuxRun({"kill-server"});
  }
  test::RunResult tmuxRun(std::vector<std::string> args) {
    args.insert(args.begin(), {"-S", socket, "-f", "/dev/null"});
    test::RunOptions options;
    options.timeoutSeconds = 10;
    return test::run(tmux, args, options);
  }
  std::string capture() { return tmuxRun({"capture-pane", "-p"}).out; }
  std::string display(const char* format) {
    std::string out = tmuxRun({"display-message", "-p", format}).out;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
  // Waits (up to 10 s) until the pane shows `text`.
  bool waitFor(const std::string& text) {
    for (int i = 0; i < 500; ++i) {
      if (capture().find(text) != std::string::npos) return true;
      pause20ms();
    }
    ADD_FAILURE() << "the pane never showed \"" << text << "\":\n" << capture();
    return false;
  }
  bool waitForFile(const char* name) {
    for (int i = 0; i < 500 && !dir.exists(name); ++i) pause20ms();
    return dir.exists(name);
  }
  void keys(std::vector<std::string> names) {
    names.insert(names.begin(), {"send-keys"});
    ASSERT_EQ(tmuxRun(names).exitCode, 0);
  }
  // After the program: the shell's own screen, cursor and terminal mode.
  void expectNormalMode() {
    ASSERT_TRUE(waitFor("DONE"));
    EXPECT_EQ(display("#{alternate_on}"), "0") << "the main screen is back";
    EXPECT_EQ(display("#{cursor_flag}"), "1") << "the cursor is shown";
    EXPECT_EQ(capture().find("Quorvel"), std::string::npos);
    EXPECT_EQ(dir.read("after"), dir.read("before")) << "the terminal mode is as it was";
  }

  TempDir dir;
  std::string tmux;
  int servers = 0;
  std::string socket;
};

TEST_F(TmuxTest, FramesTextAndKeysAppearWhereTheyBelong) {
  ASSERT_TRUE(waitFor("Press keys"));
  EXPECT_EQ(display("#{alternate_on}"), "1");
  std::vector<std::string> screen = lines(capture());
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
    keys({k.name});
    ASSERT_TRUE(waitFor(k.shown)) << k.name;
  }
  keys({"IC", "x"});  // Insert is never a key of its own
  ASSERT_TRUE(waitFor("Key: 120  Insert: 1"));

  keys({"q"});
  ASSERT_TRUE(waitForFile("status"));
  EXPECT_EQ(dir.read("status"), "0\n");
  expectNormalMode();
}

TEST_F(TmuxTest, TheTerminalIsPutBackWhenTheProgramIsKilled) {
  for (int sig : {SIGTERM, SIGHUP, SIGSEGV}) {
    if (sig != SIGTERM) {
      TearDown();
      dir.write("pid", "");
      std::remove(dir.file("status").c_str());
      std::remove(dir.file("pid").c_str());
      SetUp();
    }
    ASSERT_TRUE(waitFor("Press keys")) << sig;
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
