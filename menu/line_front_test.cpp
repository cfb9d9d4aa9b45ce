// The menu in lines, as a screen reader reads it and a script answers it:
// the numbered list and the answers, the diskette prompts, the reason a
// program did not run, a request's Agent Kits choice, the fatal line, and
// the end of input. Nothing is painted meanwhile.
#include <gtest/gtest.h>

#include <cerrno>
#include <memory>

#include "menu/line_front.h"
#include "menu/main_menu.h"
#include "menu/run_item.h"
#include "menu/session.h"
#include "menu/startup.h"
#include "platform/bios/line_console.h"
#include "platform/dos/mailbox.h"
#include "menu/menu_fixture_test.h"

namespace qvx::menu::menutest {
namespace {

class Lines : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    freshLines();
  }
  // A new run's lines: no answer given yet, the input not yet ended.
  void freshLines() {
    lines = std::make_unique<bios::ScriptedLines>();
    front = std::make_unique<LineFront>(*lines);
    bios::setConsole(lines.get());
    session.front = front.get();
  }
  void answers(std::vector<std::string> texts) {
    for (std::string& t : texts) lines->answer(std::move(t));
  }
  // Nothing was drawn on the page: every cell is as start-up leaves it.
  static bool pageBlank() {
    for (const auto& row : bios::videoPage().cells) {
      for (const bios::Cell& cell : row) {
        if (!(cell == bios::Cell{})) return false;
      }
    }
    return true;
  }

  std::unique_ptr<bios::ScriptedLines> lines;
  std::unique_ptr<LineFront> front;
};

TEST_F(Lines, TheMenuIsANumberedListAndANumberRunsItsItem) {
  child("", "prog");
  loadMenu("  Agent menu  \n  Convert Vantor illustrations,prog,one \"two three\"\nMissing,nosuch\n"
           "Caf\x82,prog,x\n");
  answers({"", "7", "x", " 1 ", "2", ""});
  EXPECT_EQ(runMenu(session), 0) << "the end of input leaves as Esc does";
  ASSERT_EQ(log().size(), 1u);
  EXPECT_EQ(log()[0], "prog|" + dir.path() + "|one|two three") << "its arguments, in its folder";

  const std::string list = "Agent menu\n1. Convert Vantor illustrations\n2. Missing\n3. Caf\x82\n4. Exit to DOS\n";
  const std::string prompt = "Choose 1 to 4, or q to leave: ";
  EXPECT_EQ(lines->shown, list + prompt + "\n" +  // Enter: the list again
                             "\n" + list + prompt + "7\n" + "7 is not an item number.\n" +
                             prompt + "x\n" + "x is not an item number.\n" +
                             prompt + " 1 \n" +  // the program ran here
                             "\n" + list + prompt + "2\n" + "nosuch not found.\n" +
                             "Press Enter to return to the menu.\n" +
                             "\n" + list + prompt + "\n");  // the end of input
  EXPECT_TRUE(pageBlank());
}

TEST_F(Lines, QOrTheEndOfInputLeaveAsEscDoes) {
  child("", "prog");
  struct Case {
    std::vector<std::string> answers;
    int exitCode;
  } cases[] = {{{"q"}, 3}, {{" Q"}, 3}, {{}, 3}, {{"3"}, 4}, {{"4"}, 0}, {{"0", "99999", "2"}, 3}};
  for (const Case& c : cases) {
    freshLines();
    loadMenu("Menu\nFirst,prog\nLeave,,3\nOther,,4\n");
    answers(c.answers);
    EXPECT_EQ(runMenu(session), c.exitCode) << testing::PrintToString(c.answers);
  }
  EXPECT_TRUE(log().empty());
}

TEST_F(Lines, DiskettesAreAskedForInLines) {
  child("floppy", "X.EXE");
  drives(false, false);
  loadMenu("Menu\nPolicy,A:\\X.EXE,go,A:\\POLICY.DAT,  Policy Disk\n"
           "Both,A:\\X.EXE,,A:\\ONE,Policy Disk,B:\\TWO,Rates\n");
  const std::string ask = "Press Enter when ready, or type q to return to the menu: ";
  // Enter looks again, and asks again while the diskette is missing; q
  // returns to the menu.
  answers({"", "q"});
  EXPECT_EQ(runItem(session, 0, nullptr), kBackToMenu);
  EXPECT_EQ(lines->shown, "Insert Policy Disk in drive A:.\n" + ask + "\n" + "Insert Policy Disk in drive A:.\n" + ask +
                             "q\n");
  EXPECT_TRUE(log().empty());

  lines->shown.clear();
  answers({"q"});
  EXPECT_EQ(runItem(session, 1, nullptr), kBackToMenu);
  EXPECT_EQ(lines->shown, "Insert Policy Disk in drive A: and Rates in drive B:.\n" + ask + "q\n");

  // The diskette goes in while the question waits: Enter runs the program.
  lines->beforeRead = [&](int read) {
    if (read == 4) {
      dir.write("floppy/POLICY.DAT", "x");
      drives(true, false);
    }
  };
  answers({"", "x"});
  EXPECT_EQ(runItem(session, 0, nullptr), kBackToMenu);
  ASSERT_EQ(log().size(), 1u) << "any answer but q is Enter";
  EXPECT_EQ(log()[0], "X.EXE|" + dir.file("floppy") + "|go");
  EXPECT_TRUE(pageBlank());
}

TEST_F(Lines, ADisketteInstallAsksForTheProperDiskAndSearchesAgain) {
  dir.mkdir("floppy");
  dir.mkdir("floppyb");
  mount("A=" + dir.file("floppy") + ";B=" + dir.file("floppyb") + ";C=/", dir.file("floppy/QVXMENU"));
  ASSERT_EQ(session.home.homeKind, HomeKind::diskette);
  loadMenu("Menu\nRates,RATES.EXE\nNone,NONE.EXE\n");
  lines->beforeRead = [&](int read) {
    if (read == 0) child("floppyb", "RATES.EXE");  // the agent puts the right diskette in B:
  };
  answers({"", "q"});
  EXPECT_EQ(runItem(session, 0, nullptr), kBackToMenu);
  ASSERT_EQ(log().size(), 1u) << "Enter searched again and found it on B:";
  EXPECT_EQ(runItem(session, 1, nullptr), kBackToMenu);
  const std::string ask = ": and press Enter, or type q to return to the menu: ";
  EXPECT_EQ(lines->shown, "RATES.EXE not found.\nInsert proper disk in drive B" + ask + "\n" +
                             "NONE.EXE not found.\nInsert proper disk in drive B" + ask + "q\n");
  EXPECT_EQ(lines->reads, 2) << "q returned to the menu";
}

// Nobody is left to answer the exit item's diskette prompt: the menu ends
// with that item's code instead of asking for ever.
TEST_F(Lines, TheEndOfInputAtAnExitItemsPromptEndsTheMenu) {
  drives(false, false);
  loadMenu("Menu\nLeave,,4,A:\\OK,Backup Disk\n");
  // Asked once more, the test answers "Exit to DOS" rather than hang.
  lines->beforeRead = [&](int read) {
    if (read == 2) lines->answer("2");
  };
  EXPECT_EQ(runMenu(session), 4);
  EXPECT_EQ(lines->shown,
            "Menu\n1. Leave\n2. Exit to DOS\nChoose 1 or 2, or q to leave: \n"
            "Insert Backup Disk in drive A:.\nPress Enter when ready, or type q to return to the menu: \n");
  EXPECT_EQ(lines->readsAtEnd, 2);
}

TEST_F(Lines, ARequestsAgentKitsChoiceIsNumberedToo) {
  ASSERT_TRUE(dos::installMailbox());
  for (const char* name : {"start", "pwl.exe", "wrapx.exe"}) child("", name);
  struct Case {
    std::vector<std::string> answers;
    const char* ran;  // the last program that ran
  } cases[] = {{{"1"}, "wrapx.exe|CASE7"}, {{"q"}, "start|+request:wrapx.exe~CASE7"}, {{"3", "2"}, "pwl.exe|CASE7"}};
  for (const Case& c : cases) {
    dir.write("log", "");
    freshLines();
    loadMenu("Menu\nStart,start,+request:wrapx.exe~CASE7\nProposals,pwl.exe\nKits,wrapx.exe\n");
    answers({"1"});
    answers(c.answers);
    EXPECT_EQ(runMenu(session), 0);
    EXPECT_EQ(ran().back(), c.ran);
    EXPECT_NE(lines->shown.find("\n\nAgent Kits\n1. Finale Toolchest\n2. Pitchwel\nChoose 1 or 2, or q for neither: "),
              std::string::npos)
        << lines->shown;
  }
  EXPECT_NE(lines->shown.find("3 is not an item number.\n"), std::string::npos);
  dos::removeMailbox();
}

TEST_F(Lines, AFatalErrorIsItsLine) {
  loadMenu("Menu\nFirst,prog\n");
  errno = 0;
  answers({""});
  showFatalScreen(session, "Cannot find menu file $.");
  EXPECT_EQ(lines->shown, "Cannot find menu file QVXMNU.QVX.\nPress Enter to end.\n");
  EXPECT_TRUE(pageBlank());
}

}  // namespace
}  // namespace qvx::menu::menutest
