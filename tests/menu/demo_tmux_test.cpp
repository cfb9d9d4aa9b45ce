// The demo install under tmux, as an agent uses it through its start script:
// move the bar, run a converter item and read what it says, look at the case
// files, come back to the menu with the bar on that item, ask for a program
// with menureq, go to the second menu and back, and leave for the shell
// wherever the screen says so, with the terminal as it was however the menu
// ends.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tests/support/tmux_session.h"

namespace qvx::menu {
namespace {

using test::TempDir;

class DemoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (test::TmuxSession::tmuxPath().empty()) GTEST_SKIP() << "tmux is not installed: the demo test is skipped";
    ASSERT_EQ(test::run("/bin/sh", {test::sourcePath("examples/install/setup.sh"), dir.file("demo")}).exitCode, 0);
    start();
  }
  // Runs `program` (the start script, or the menu itself) in the demo folder
  // as the demo does.
  void start(const std::string& program = "START") {
    std::remove(dir.file("status").c_str());
    std::remove(dir.file("pid").c_str());
    const std::string work = dir.file("demo");
    const std::string bin = test::binPath("");
    const std::string path = program == "START" ? work + "/START" : bin + program;
    ASSERT_TRUE(pane.start("#!/bin/sh\n"
                           "cd '" + work + "'\n"
                           "stty -g > ../before\n"
                           "QVXMOUNT='A=" + work + "/floppy;C=/;D=" + work + "' QVX='" + work +
                           "' XDG_STATE_HOME='" + dir.file("state") + "' PATH='" + bin +
                           ":'\"$PATH\" LESS= sh -c 'echo $$ > ../pid; exec \"$0\"' '" + path + "'\n"
                           "echo $? > ../status.new && mv ../status.new ../status\n"
                           "stty -g > ../after\n"
                           "echo MENU-ENDED\n"
                           "exec sleep 60\n"));
    ASSERT_TRUE(waitFor("Corvane Agent Programs"));
  }
  bool waitFor(const std::string& text) {
    if (pane.waitFor(text)) return true;
    ADD_FAILURE() << "the pane never showed \"" << text << "\":\n" << pane.capture();
    return false;
  }
  std::string status() {
    for (int i = 0; i < 500 && !dir.exists("status"); ++i) test::pauseMs(20);
    return dir.exists("status") ? dir.read("status") : "";
  }
  void expectTerminalBack() {
    ASSERT_TRUE(waitFor("MENU-ENDED"));
    EXPECT_EQ(pane.display("#{alternate_on}"), "0");
    EXPECT_EQ(pane.display("#{cursor_flag}"), "1");
    EXPECT_EQ(dir.read("after"), dir.read("before")) << "the terminal mode is as it was";
  }
  // The screen line that holds `text`, with its escape sequences.
  std::string lineWithEscapes(const std::string& text) {
    for (const std::string& line : test::lines(pane.capture(true))) {
      if (line.find(text) != std::string::npos) return line;
    }
    return "";
  }

  TempDir dir;
  test::TmuxSession pane{dir.path()};
};

TEST_F(DemoTest, AnAgentRunsAConverterReadsItsOutputAndComesBackToTheMenu) {
  ASSERT_TRUE(pane.keys({"Down", "Down", "Up", "Up", "Enter"}));  // Convert Vantor illustrations
  ASSERT_TRUE(waitFor("Press any key to continue . . ."));
  std::string shown = pane.capture();
  EXPECT_NE(shown.find("Converting D:\\PRINT\\VANTOR\\WPUL0001"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Illustration can not be converted."), std::string::npos);
  EXPECT_NE(shown.find("Loading Program"), std::string::npos) << "the box the menu left";
  ASSERT_TRUE(pane.keys({"x"}));
  ASSERT_TRUE(waitFor("Plan title"));  // the case files, a page at a time
  ASSERT_TRUE(pane.keys({"q"}));
  ASSERT_TRUE(waitFor("Press Enter to return to the menu."));
  ASSERT_TRUE(pane.keys({"Enter"}));
  ASSERT_TRUE(waitFor("Exit to DOS"));
  test::pauseMs(200);
  EXPECT_EQ(pane.capture().find("Plan title"), std::string::npos) << "the menu is drawn again whole";
  std::string bar = lineWithEscapes("Convert Vantor illustrations");
  EXPECT_NE(bar.find("\x1b[34m\x1b[46mConvert Vantor"), std::string::npos) << "the bar is on that item: " << bar;

  ASSERT_TRUE(pane.keys({"Escape"}));  // the first exit item, which leaves for the shell with its own code
  EXPECT_EQ(status(), "3\n");
  expectTerminalBack();
  EXPECT_TRUE(dir.exists("demo/cases/vantor/C_AUTO_C.ADV"));
  EXPECT_TRUE(dir.exists("demo/print/vantor/WPUL0099")) << "the one that could not be converted stays";
  EXPECT_FALSE(dir.exists("demo/print/vantor/WPUL0001"));
}

TEST_F(DemoTest, AProgramAsksForTheNextOneWithMenureq) {
  ASSERT_TRUE(pane.keys({"a", "Enter"}));  // Ask for the ZEPH converter next
  ASSERT_TRUE(waitFor("Asked the menu to run zephconv next."));
  ASSERT_TRUE(pane.keys({"Enter"}));
  ASSERT_TRUE(waitFor("Plan title")) << "the ZEPH row ran, and its case files show";
  ASSERT_TRUE(pane.keys({"q"}));
  ASSERT_TRUE(waitFor("Press Enter to return to the menu."));
  ASSERT_TRUE(pane.keys({"Enter"}));
  ASSERT_TRUE(waitFor("Exit to DOS"));
  EXPECT_TRUE(dir.exists("demo/cases/zeph/C_AUTO_C.ADV"));
  ASSERT_TRUE(pane.keys({"End", "Enter"}));
  EXPECT_EQ(status(), "0\n");
}

TEST_F(DemoTest, ASecondMenuAsksForTheDisketteUntilItIsIn) {
  ASSERT_TRUE(pane.keys({"m", "Enter"}));  // More programs: exit code 10, and START shows MORE.QVX
  ASSERT_TRUE(waitFor("More Agent Programs"));
  EXPECT_EQ(pane.capture().find("Corvane Agent Programs"), std::string::npos);
  ASSERT_TRUE(pane.keys({"Enter"}));  // Show the policy diskette
  ASSERT_TRUE(waitFor("Policy Diskette"));
  EXPECT_NE(pane.capture().find("in drive A:"), std::string::npos);
  ASSERT_TRUE(pane.keys({"Enter"}));  // nothing in the drive: asked again
  test::pauseMs(300);
  ASSERT_TRUE(waitFor("Press Enter when ready . . ."));
  test::writeFile(dir.file("demo/floppy/C_AUTO_C.ADV"), "the check file");  // the diskette goes in
  ASSERT_TRUE(pane.keys({"Enter"}));
  ASSERT_TRUE(waitFor("Press Enter to return to the menu.")) << "the diskette is in: its files are shown";
  EXPECT_NE(pane.capture().find("floppy/C_AUTO_C.ADV"), std::string::npos) << pane.capture();
  ASSERT_TRUE(pane.keys({"Enter"}));
  ASSERT_TRUE(waitFor("More Agent Programs"));
  ASSERT_TRUE(pane.keys({"b", "Enter"}));  // Back to the first menu: exit code 11
  ASSERT_TRUE(waitFor("Corvane Agent Programs"));
  EXPECT_EQ(pane.capture().find("More Agent Programs"), std::string::npos);
  ASSERT_TRUE(pane.keys({"End", "Enter"}));
  EXPECT_EQ(status(), "0\n");
  expectTerminalBack();
}

// The help box says "ESC=Exit to DOS" and the last item is "Exit to DOS": in
// the second menu both leave for the shell, as in the first.
TEST_F(DemoTest, TheSecondMenuLeavesForTheShellWhereItsScreenSaysSo) {
  struct Case {
    std::vector<std::string> keys;
    std::string status;
  };
  const Case cases[] = {
      {{"Escape"}, "3\n"},        // the first exit item: Leave with exit code 3
      {{"End", "Enter"}, "0\n"},  // Exit to DOS
  };
  bool first = true;
  for (const Case& c : cases) {
    if (!first) start();
    first = false;
    ASSERT_TRUE(pane.keys({"m", "Enter"}));
    ASSERT_TRUE(waitFor("More Agent Programs"));
    ASSERT_TRUE(waitFor("ESC=Exit to DOS"));
    ASSERT_TRUE(pane.keys(c.keys));
    EXPECT_EQ(status(), c.status);
    expectTerminalBack();
    EXPECT_EQ(pane.capture().find("Corvane Agent Programs"), std::string::npos) << "the first menu did not come back";
  }
}

TEST_F(DemoTest, TheTerminalIsBackAfterSigtermAndSighup) {
  for (int sig : {SIGTERM, SIGHUP}) {
    start("QVXMENU");
    for (int i = 0; i < 100 && !dir.exists("pid"); ++i) test::pauseMs(20);
    long pid = std::atol(dir.read("pid").c_str());
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(static_cast<pid_t>(pid), sig), 0);
    EXPECT_EQ(status(), std::to_string(128 + sig) + "\n");
    expectTerminalBack();
  }
}

}  // namespace
}  // namespace qvx::menu
