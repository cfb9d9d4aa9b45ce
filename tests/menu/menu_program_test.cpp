// The real QVXMENU on a pseudo-terminal, as an agent's terminal runs it: its
// command line, the fatal screens and exit codes, child programs seen while
// they run, and the terminal and mailbox put back however it ends.
#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/pty_screen.h"
#include "tests/support/test_support.h"

namespace qvx::menu {
namespace {

using test::PtyScreen;
using test::TempDir;

class MenuProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    options.cwd = dir.path();
    options.env["QVX_CHILD_LOG"] = dir.file("log");
    options.unsetEnv = {"QVX", "QVXDRIVES", "QVXMOUNT", "QVXINT60", "NO_COLOR", "COMSPEC"};
    ASSERT_EQ(symlink(test::testBinPath("qvx_menu_child").c_str(), dir.file("prog").c_str()), 0);
    ASSERT_EQ(chmod(runtime.path().c_str(), 0700), 0);
    options.env["XDG_RUNTIME_DIR"] = runtime.path();
  }
  // However the menu ended, its mailbox is gone.
  void TearDown() override { EXPECT_TRUE(runtime.list().empty()) << "left in the runtime directory"; }
  void menu(const std::string& text, const std::string& name = "QVXMNU.QVX") { dir.write(name, text); }
  bool start(const std::vector<std::string>& args = {}) { return screen.start(test::binPath("QVXMENU"), args, options); }
  // The terminal is as the shell left it: the main screen, the cursor shown.
  void expectTerminalBack() {
    EXPECT_FALSE(screen.screen.alternateScreen);
    EXPECT_TRUE(screen.screen.cursorVisible);
  }
  std::string mailboxFromLog() {
    std::string log = dir.exists("log") ? dir.read("log") : "";
    size_t at = log.find("mailbox|");
    if (at == std::string::npos) return "";
    size_t end = log.find('\n', at);
    return log.substr(at + 8, end - at - 8);
  }

  TempDir dir;
  TempDir runtime;
  test::RunOptions options;
  PtyScreen screen;
};

TEST_F(MenuProgram, TheCommandLineAsALinuxUserExpectsIt) {
  test::RunResult help = test::run(test::binPath("QVXMENU"), {"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("Usage: QVXMENU [MENUFILE]"), std::string::npos);
  test::RunResult version = test::run(test::binPath("QVXMENU"), {"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_NE(version.out.find("QVXMENU"), std::string::npos);
  for (std::vector<std::string> args : {std::vector<std::string>{"-x"}, {"a.qvx", "b.qvx"}}) {
    test::RunResult bad = test::run(test::binPath("QVXMENU"), args);
    EXPECT_EQ(bad.exitCode, 2) << args[0];
    EXPECT_NE(bad.err.find("QVXMENU: "), std::string::npos);
  }
  test::RunResult piped = test::run(test::binPath("QVXMENU"), {}, options);
  EXPECT_EQ(piped.exitCode, 1);
  EXPECT_EQ(piped.err, "QVXMENU: standard input and output must be a terminal\n");
}

TEST_F(MenuProgram, FatalScreensWaitForAKeyAndEndWithExitCodeOne) {
  struct Case {
    const char* file;  // nullptr: no menu file
    std::vector<std::string> args;
    const char* line;
  } cases[] = {
      {nullptr, {"nosuch.qvx"}, "Cannot find menu file NOSUCH.QVX. ERRNO: 2"},
      {"", {}, "Menu file QVXMNU.QVX is empty or invalid."},
      {"Only a heading\r\n", {}, "Menu file QVXMNU.QVX is empty or invalid."},
      {"Heading\r\n,prog\r\n,prog,x\r\n", {}, "Menu file QVXMNU.QVX is empty or invalid."},
  };
  for (const Case& c : cases) {
    TempDir here;
    options.cwd = here.path();
    if (c.file != nullptr) here.write("QVXMNU.QVX", c.file);
    PtyScreen s;
    ASSERT_TRUE(s.start(test::binPath("QVXMENU"), c.args, options));
    ASSERT_TRUE(s.waitFor("Press any key.")) << s.text();
    const int n = static_cast<int>(std::string(c.line).size());
    EXPECT_EQ(s.screen.rowText(9, (80 - n) / 2, n), c.line) << s.text();
    EXPECT_EQ(s.screen.rowText(10, 33, 14), "Press any key.");
    s.type("x");
    EXPECT_EQ(s.wait(), 1) << c.line;
    EXPECT_FALSE(s.screen.alternateScreen);
  }
}

TEST_F(MenuProgram, ExitItemsEndWithTheirCodesAndTheTerminalBack) {
  menu("Menu\r\nLeave with three,,3\r\nRun,prog\r\n");
  ASSERT_TRUE(start());
  ASSERT_TRUE(screen.waitFor("Exit to DOS")) << screen.text();
  screen.type("\r");
  EXPECT_EQ(screen.wait(), 3);
  expectTerminalBack();

  PtyScreen again;
  ASSERT_TRUE(again.start(test::binPath("QVXMENU"), {}, options));
  ASSERT_TRUE(again.waitFor("Exit to DOS"));
  again.type("e");  // the first letter of "Exit to DOS"
  again.pump(100);
  again.type("\r");
  EXPECT_EQ(again.wait(), 0);
}

TEST_F(MenuProgram, AChildIsSeenWhileItRunsButNotItsStandardError) {
  menu("Menu\r\nFirst,prog\r\nTalk,prog,+say:HELLO-FROM-CHILD +stderr +key\r\n");
  ASSERT_TRUE(start());
  ASSERT_TRUE(screen.waitFor("Talk"));
  screen.type("\x1b[B\r");
  ASSERT_TRUE(screen.waitFor("HELLO-FROM-CHILD")) << screen.text();
  EXPECT_EQ(screen.screen.rowText(11, 0, 16), "HELLO-FROM-CHILD") << "under the Loading box" << screen.text();
  EXPECT_NE(screen.row(9).find("Loading Program"), std::string::npos);
  EXPECT_EQ(screen.text().find("NOISE"), std::string::npos);
  screen.type("k\r");  // the child reads a line; what it leaves is discarded
  ASSERT_TRUE(screen.waitFor("Exit to DOS"));
  screen.pump(100);
  EXPECT_EQ(screen.text().find("HELLO"), std::string::npos) << "the menu is drawn again whole";
  EXPECT_EQ(screen.screen.cells[12][34].back, 46) << "the bar is on Talk again" << screen.text();
  screen.type("\x1b");
  EXPECT_EQ(screen.wait(), 0);
}

TEST_F(MenuProgram, AChildKilledByASignalBringsTheMenuBack) {
  menu("Menu\r\nDie,prog,+kill\r\n");
  ASSERT_TRUE(start());
  ASSERT_TRUE(screen.waitFor("Die"));
  screen.type("\r");
  screen.pump(300);
  ASSERT_TRUE(screen.waitFor("Exit to DOS")) << screen.text();
  EXPECT_EQ(screen.text().find("Error"), std::string::npos);
  screen.type("\x1b");
  EXPECT_EQ(screen.wait(), 0);
}

TEST_F(MenuProgram, TheTerminalAndTheMailboxArePutBackOnSigtermAndSighup) {
  for (int sig : {SIGTERM, SIGHUP}) {
    std::remove(dir.file("log").c_str());
    menu("Menu\r\nMailbox,prog,+mailbox\r\n");
    PtyScreen s;
    ASSERT_TRUE(s.start(test::binPath("QVXMENU"), {}, options));
    ASSERT_TRUE(s.waitFor("Mailbox"));
    s.type("\r");
    s.pump(300);
    ASSERT_TRUE(s.waitFor("Exit to DOS"));
    std::string box = mailboxFromLog();
    ASSERT_FALSE(box.empty());
    struct stat st;
    ASSERT_EQ(lstat(box.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_size, 76);
    ASSERT_EQ(kill(s.pid(), sig), 0);
    EXPECT_EQ(s.wait(), -1);
    EXPECT_EQ(s.signal, sig);
    EXPECT_FALSE(s.screen.alternateScreen) << sig;
    EXPECT_EQ(box.rfind(runtime.path() + "/", 0), 0u) << box;
    EXPECT_NE(lstat(box.c_str(), &st), 0) << "the mailbox is gone after signal " << sig;
  }
}

}  // namespace
}  // namespace qvx::menu
