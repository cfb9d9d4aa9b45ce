// Running rows with the test suite's child program: where it runs and with
// what, continuation rows, diskette prompts and the retry, the error box and
// its reasons, and the drive and directory put back afterwards.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "menu/locate.h"
#include "menu/menu_table.h"
#include "menu/run_item.h"
#include "menu/run_log.h"
#include "menu/session.h"
#include "platform/dos/drives.h"
#include "platform/host/faults.h"
#include "menu/menu_fixture_test.h"

namespace qvx::menu::menutest {
namespace {

using RunItem = MenuTest;

// A failed getcwd gives an empty string, so a comparison with a real path fails instead of reading
// a buffer that was never filled.
std::string hostCwd() {
  char buf[4096];
  return getcwd(buf, sizeof buf) != nullptr ? buf : "";
}

TEST_F(RunItem, ABareNameFoundBelowTheInstallDirectoryRunsThere) {
  // C: is a directory of the test; the menu lives in C:\QUORVEL.
  dir.mkdir("c/QUORVEL");
  dir.mkdir("c/WORK");
  child("c/QUORVEL/BIN", "tool");
  // Destroyed before the next one is built: a plain assignment would construct the new ScopedCwd
  // first and run the old one's destructor after the directory had already been changed.
  cwd.reset();
  cwd = std::make_unique<test::ScopedCwd>(dir.file("c/WORK"));
  mount("C=" + dir.file("c"), dir.file("c/QUORVEL/QVXMENU"));
  // The rest depends on this home directory: the row says just "tool", which lies neither in
  // c/WORK nor beside the menu file but in BIN below it.
  ASSERT_EQ(session.home.homeDir, "C:\\QUORVEL\\");
  loadMenu("Menu\nTool,tool,one \"two three\"\n", "c/QUORVEL/QVXMNU.QVX");
  EXPECT_EQ(runItem(session, 0, nullptr), kBackToMenu);
  ASSERT_EQ(log().size(), 1u);
  // A line of the child's log is its name, the directory it ran in and its arguments, joined with
  // bars. The quoted pair stays one argument, so two follow the directory.
  EXPECT_EQ(log()[0], "tool|" + dir.file("c/QUORVEL/BIN") + "|one|two three");
  EXPECT_EQ(hostCwd(), dir.file("c/WORK")) << "the agent's directory is current again";
  EXPECT_EQ(console.releases, 1);
  EXPECT_EQ(console.reclaims, 1);
}

// Rows with an empty title continue the titled row above, so running row 0 means first, second and
// third, while "After" starts an item of its own. The scripted Enter answers the error box for
// second.
TEST_F(RunItem, ContinuationRowsRunInTurnAndStopAtTheFirstMissingProgram) {
  child("", "first");
  child("", "third");
  loadMenu("Menu\nAll three,first,a\n,second,b\n,third,c\nAfter,first,z\n");
  script({kEnter});
  EXPECT_EQ(runItem(session, 0, nullptr), kBackToMenu);
  ASSERT_EQ(log().size(), 1u) << "the third is not run";
  EXPECT_EQ(log()[0], "first|" + dir.path() + "|a");
  const bios::VideoPage& box = console.seen.at(0);
  // The two corners checked below place the box at rows 5 to 9 and columns 14 to 65; its text
  // starts at column 16, one blank inside the frame.
  EXPECT_EQ(text(box, 6, 16, 17), "second not found.") << dump(box);
  EXPECT_EQ(text(box, 8, 16, 32), "Press any key to return to Menu.");
  EXPECT_EQ(text(box, 5, 14, 1), "\xC9");
  EXPECT_EQ(text(box, 9, 65, 1), "\xBC");

  // Emptied so that the count of 3 belongs to this run alone; the line left by the first run would
  // make it 4.
  dir.write("log", "");
  child("", "second");
  EXPECT_EQ(runItem(session, 0, nullptr), kBackToMenu);
  ASSERT_EQ(log().size(), 3u) << "and with the second present all three run";
  EXPECT_EQ(log()[2], "third|" + dir.path() + "|c");
}

// The request's text is split at its blank, as arguments in the menu file are. The last row has
// arguments of its own, yet the text is not added to them as it was on the first row.
TEST_F(RunItem, ARequestsTextFollowsTheRowsArgumentsOrTakesTheirPlaceOnce) {
  child("", "prog");
  loadMenu("Menu\nWith,prog,-x\n,prog\n,prog\n,prog,-y\n");
  EXPECT_EQ(runItem(session, 0, "SMITH JONES"), kBackToMenu);
  std::vector<std::string> lines = log();
  ASSERT_EQ(lines.size(), 4u);
  const std::string at = "prog|" + dir.path();
  EXPECT_EQ(lines[0], at + "|-x|SMITH|JONES");
  EXPECT_EQ(lines[1], at + "|SMITH|JONES") << "the first row without arguments takes the text";
  EXPECT_EQ(lines[2], at) << "and uses it up";
  EXPECT_EQ(lines[3], at + "|-y");
}

TEST_F(RunItem, TheErrorBoxGivesTheLoadersReason) {
  dir.write("bad.exe", "this is not a program\n");
  chmod(dir.file("bad.exe").c_str(), 0755);
  dir.write("job.bat", "echo hi\r\n");
  // A script whose interpreter is not there: the file is, so it is not "not
  // found".
  dir.write("script", "#!/nonexistent/interpreter\necho hi\n");
  chmod(dir.file("script").c_str(), 0755);
  child("", "prog");
  // 3 + 396 = 399 characters, too long for the box. The expected line keeps "C:\" and 31 letters,
  // then "..." (3) and " not found." (11): 3 + 31 + 3 + 11 = 48, so it ends at column 63 and the
  // reason stays readable.
  const std::string longName = "C:\\" + std::string(396, 'L');
  loadMenu("Menu\nBad,bad.exe\nBatch,job.bat,x y\nProg,prog\nScript,script\nLong," + longName + "\n");
  struct Case {
    int row;
    std::string line;  // the error box's line, cut to the box
  } cases[] = {
      {0, "bad.exe is not a valid executable file."},
      {1, "job.bat is not a valid executable file."},  // no COMSPEC
      {2, "prog - Not enough memory to execute."},
      {3, "script is not a valid executable file."},
      {4, "C:\\" + std::string(48 - 3 - 3 - 11, 'L') + "... not found."},
  };
  for (const Case& c : cases) {
    script({"q"});
    // prog is there and would start, so the failure for lack of memory has to be planned, and just
    // before this row, so that no other case uses it up.
    if (c.row == 2) host::planFault(host::FaultOp::spawn, 1, ENOMEM);
    EXPECT_EQ(runItem(session, c.row, nullptr), kBackToMenu);
    const bios::VideoPage& box = console.seen.at(0);
    const int n = static_cast<int>(c.line.size());
    EXPECT_EQ(text(box, 6, 16, n), c.line) << dump(box);
    // The rest of the line up to the frame at column 65 must be blank. For the memory message, 36
    // characters long, that is columns 52 to 64, 13 cells.
    EXPECT_EQ(text(box, 6, 16 + n, 65 - 16 - n), std::string(static_cast<size_t>(65 - 16 - n), ' ')) << dump(box);
    EXPECT_EQ(text(box, 6, 65, 1), "\xBA") << "the frame is whole" << dump(box);
    EXPECT_EQ(text(box, 8, 16, 32), "Press any key to return to Menu.");
  }
  EXPECT_TRUE(log().empty());

  // With a command interpreter the batch file is its to run.
  test::ScopedEnv comspec("COMSPEC", dir.file("prog").c_str());
  // No keys are scripted, as no box is expected. prog stands in for the interpreter and records
  // what it is handed: /C, the batch file's host path, then the row's own arguments.
  script({});
  EXPECT_EQ(runItem(session, 1, nullptr), kBackToMenu);
  ASSERT_EQ(log().size(), 1u);
  EXPECT_EQ(log()[0], "prog|" + dir.path() + "|/C|" + dir.file("job.bat") + "|x|y");
  EXPECT_TRUE(console.seen.empty()) << "no error box";
}

TEST_F(RunItem, ExtensionsAreTriedBeforeTheNameAsItStands) {
  child("adrive", "tool");
  child("adrive", "tool.exe");
  loadMenu("Menu\nTool,A:tool,,,Disk\n");
  // On a diskette row the path is taken as written: no search, so the
  // loader's own tries decide.
  mount("A=" + dir.file("adrive") + ";C=/", dir.file("QVXMENU"));
  // The row names a diskette but no check file, so there is a prompt to answer before the program
  // is started.
  script({kEnter});
  EXPECT_EQ(runItem(session, 0, nullptr), kBackToMenu);
  ASSERT_EQ(log().size(), 1u) << dump(console.seen.back());
  EXPECT_EQ(log()[0].substr(0, 9), "tool.exe|");
}

// Being killed is not a failure to start: the chain of continuation rows goes on, whereas a
// program that is not found ends it.
TEST_F(RunItem, AKilledChildBringsTheMenuBack) {
  child("", "prog");
  loadMenu("Menu\nDies,prog,+kill\n,prog,after\n");
  EXPECT_EQ(runItem(session, 0, nullptr), kBackToMenu);
  ASSERT_EQ(log().size(), 2u) << "the next row still runs";
  EXPECT_TRUE(console.seen.empty()) << "no error box";
}

TEST_F(RunItem, TheRunLogRotatesAtItsLimitAndALogThatCannotBeWrittenStopsNothing) {
  child("", "prog");
  loadMenu("Menu\nTalk,prog,+stderr:said\n");
  // 100 bytes short of the limit, so the file is not yet full by itself. The next record is longer
  // than that and would carry it over, which is what makes the log rotate.
  const std::string old(kRunLogLimit - 100, 'o');
  dir.write("state/qvx/menu.log", old);
  // Set outright, so that the first half does not depend on the umask: with a directory others can
  // write to, nothing would be logged, as the second half shows.
  ASSERT_EQ(chmod(dir.file("state/qvx").c_str(), 0700), 0);
  EXPECT_EQ(runItem(session, 0, nullptr), kBackToMenu);
  EXPECT_EQ(dir.read("state/qvx/menu.log.1"), old) << "the full log moved aside whole";
  const std::string now = runLog();
  EXPECT_EQ(now.find(std::string(20, 'o')), std::string::npos) << "a new log";
  EXPECT_NE(now.find("  item: Talk\n"), std::string::npos) << now;
  EXPECT_NE(now.find("  standard error:\n    said\n"), std::string::npos) << now;

  // A state directory open to others is not written to; the row runs all the
  // same.
  ASSERT_EQ(chmod(dir.file("state/qvx").c_str(), 0777), 0);
  // The complaint about the directory goes to standard error, so that is caught here. The
  // unchanged log together with two lines from the child shows that the record was dropped and the
  // program still ran.
  testing::internal::CaptureStderr();
  EXPECT_EQ(runItem(session, 0, nullptr), kBackToMenu);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("writable by others"), std::string::npos);
  EXPECT_EQ(runLog(), now);
  EXPECT_EQ(log().size(), 2u);
}

TEST_F(RunItem, AProgramWrittenWithADirectoryBelowTheCurrentOneRunsThere) {
  child("work/TOOLS", "prog");
  loadMenu("Menu\nTools,TOOLS\\prog,x\n");
  EXPECT_EQ(runItem(session, 0, nullptr), kBackToMenu);
  // The message after << is evaluated only when the assertion fails. On success console.seen may
  // be empty, and at(0) would throw.
  ASSERT_EQ(log().size(), 1u) << dump(console.seen.at(0));
  EXPECT_EQ(log()[0], "prog|" + dir.file("work/TOOLS") + "|x");
  EXPECT_EQ(hostCwd(), dir.file("work"));
}

// A program whose directory cannot be made current (another program has
// just taken it away, a network share that does not answer) is not run
// where the menu happens to be: the error box tells why.
TEST_F(RunItem, AProgramWhoseDirectoryCannotBeMadeCurrentIsNotRun) {
  child("", "prog");  // beside the menu, away from the current directory
  loadMenu("Menu\nTools,prog,x\n");
  // The directory itself is sound, so the refusal is planned: the first change of directory fails
  // with EACCES, which is the error 13 in the log below.
  host::planFault(host::FaultOp::changeDirectory, 1, EACCES);
  script({"q"});
  EXPECT_EQ(runItem(session, 0, nullptr), kBackToMenu);
  EXPECT_TRUE(log().empty()) << "run in " << log().at(0);
  ASSERT_EQ(console.seen.size(), 1u);
  EXPECT_EQ(text(console.seen[0], 6, 16, 26), "prog - Error in execution.") << dump(console.seen[0]);
  // This number is none of the loader's three own codes, so the reason gets the system's text for
  // it as well.
  EXPECT_NE(runLog().find("  program: prog\n  reason: error in execution (error 13: Permission denied)\n"),
            std::string::npos)
      << runLog();
  EXPECT_EQ(hostCwd(), dir.file("work"));
}

class Diskettes : public MenuTest {
 protected:
  // The base class's SetUp must be called by hand, as an override replaces it, and it comes first
  // because the lines after it use the fixture's directory.
  void SetUp() override {
    MenuTest::SetUp();
    dir.mkdir("floppy");
    dir.mkdir("floppyb");
    child("floppy", "X.EXE");
  }
};

TEST_F(Diskettes, ACheckFileOnTheDisketteStartsTheProgramWithoutAPrompt) {
  dir.write("floppy/POLICY.DAT", "x");
  drives(true, true);
  // The fields after the arguments come in pairs, a check file and a diskette's name, first for A:
  // and then for B:. Here the drive is ready and its check file exists, so nothing is left to ask.
  loadMenu("Menu\nPolicy,A:\\X.EXE,go,A:\\POLICY.DAT,Policy Disk\n");
  EXPECT_EQ(runItem(session, 0, nullptr), kBackToMenu);
  ASSERT_EQ(log().size(), 1u);
  EXPECT_EQ(log()[0], "X.EXE|" + dir.file("floppy") + "|go");
  EXPECT_TRUE(console.seen.empty());
  EXPECT_EQ(hostCwd(), dir.file("work"));
}

TEST_F(Diskettes, AMissingDisketteIsAskedForUntilItIsInOrEsc) {
  drives(false, true);
  loadMenu("Menu\nPolicy,A:\\X.EXE,go,A:\\POLICY.DAT,Policy Disk\n");
  // One page is kept for each key read, so three keys give three pages: the first prompt, the one
  // after Enter found the drive still empty, and the one still standing after x.
  script({kEnter, "x", kEsc});
  EXPECT_EQ(runItem(session, 0, nullptr), kBackToMenu);
  EXPECT_TRUE(log().empty());
  ASSERT_EQ(console.seen.size(), 3u) << "Enter looked again and prompted again; x is ignored";
  const bios::VideoPage& page = console.seen[0];
  // Height 8, width 32: from row 8, column 24.
  EXPECT_EQ(text(page, 8, 24, 1), "\xC9") << dump(page);
  EXPECT_EQ(text(page, 15, 55, 1), "\xBC");
  // Each line is centred on 80 columns: "Insert" starts at (80 - 6) / 2 = 37, the 11 characters of
  // "Policy Disk" at 34. The longest line, 28 characters, plus 4 gives the width of 32.
  EXPECT_EQ(text(page, 9, 37, 6), "Insert");
  EXPECT_EQ(text(page, 10, 34, 11), "Policy Disk");
  EXPECT_EQ(text(page, 11, 34, 11), "in drive A:");
  EXPECT_EQ(text(page, 12, 24, 32), "\xBA" + std::string(30, ' ') + "\xBA");
  EXPECT_EQ(text(page, 13, 26, 28), "Press Enter when ready . . .");
  EXPECT_EQ(text(page, 14, 30, 20), "Esc returns to menu.");

  // The diskette goes in while the prompt shows: Enter then runs it.
  console.beforeRead = [&](size_t read) {
    // Reads are counted from 0, so this happens after x was read and before Enter is. Had the
    // diskette been in from the start, no prompt would have come up.
    if (read == 1) {
      dir.write("floppy/POLICY.DAT", "x");
      drives(true, true);
    }
  };
  script({"x", kEnter});
  EXPECT_EQ(runItem(session, 0, nullptr), kBackToMenu);
  EXPECT_EQ(log().size(), 1u);
}

TEST_F(Diskettes, BothDrivesMakeATallerBox) {
  drives(false, false);
  loadMenu("Menu\nBoth,A:\\X.EXE,,A:\\ONE,The Long Diskette Name Of A Policy,B:\\TWO,Rates\n");
  script({kEsc});
  EXPECT_EQ(runItem(session, 0, nullptr), kBackToMenu);
  const bios::VideoPage& page = console.seen.at(0);
  // Height 10; width 34 + 4 = 38: from row 7, column 21.
  EXPECT_EQ(text(page, 7, 21, 1), "\xC9") << dump(page);
  // Eight lines of text and two of frame make the height of 10. The top is (25 - 10) / 2 = 7 and
  // the left (80 - 38) / 2 = 21, so the far corner is at row 7 + 9 and column 21 + 37.
  EXPECT_EQ(text(page, 16, 58, 1), "\xBC");
  const char* lines[] = {"Insert", "The Long Diskette Name Of A Policy", "in drive A: and", "Rates", "in drive B:",
                         "", "Press Enter when ready . . .", "Esc returns to menu."};
  for (int i = 0; i < 8; ++i) {
    int n = static_cast<int>(std::strlen(lines[i]));
    EXPECT_EQ(text(page, 8 + i, (80 - n) / 2, n), lines[i]);
  }
}

TEST_F(Diskettes, ADisketteWithoutACheckFileIsTakenOnTheAgentsWord) {
  // The check file is in place from the start, so what keeps A: missing is the state of the drive
  // alone, until it changes before the second key.
  dir.write("floppy/POLICY.DAT", "x");
  drives(false, true);
  // A: has a check file and is missing; B: has none.
  loadMenu("Menu\nMixed,A:\\X.EXE,,A:\\POLICY.DAT,Policy Disk,,Rates Disk\n");
  console.beforeRead = [&](size_t read) {
    if (read == 1) drives(true, true);
  };
  script({kEnter, kEnter});
  EXPECT_EQ(runItem(session, 0, nullptr), kBackToMenu);
  ASSERT_EQ(console.seen.size(), 2u);
  // Row 11 holds different lines on the two pages: the box for two diskettes is 10 high and starts
  // at row 7, the one for A: alone is 8 high and starts at row 8.
  EXPECT_EQ(text(console.seen[0], 11, 35, 10), "Rates Disk") << dump(console.seen[0]);
  EXPECT_EQ(text(console.seen[1], 11, 34, 11), "in drive A:") << "B: is no longer asked for" << dump(console.seen[1]);
  EXPECT_EQ(dump(console.seen[1]).find("Rates"), std::string::npos);
  EXPECT_EQ(log().size(), 1u) << "A: is in: the program runs";
}

TEST_F(Diskettes, ADisketteInstallHintsAtTheOtherDriveAndSearchesAgain) {
  // The menu lives on A: of a machine with two diskette drives.
  drives(true, true);
  mount("A=" + dir.file("floppy") + ";B=" + dir.file("floppyb") + ";C=/", dir.file("floppy/QVXMENU"));
  ASSERT_EQ(session.home.homeKind, HomeKind::diskette);
  loadMenu("Menu\nRates,RATES.EXE\n");
  console.beforeRead = [&](size_t read) {
    if (read == 1) child("floppyb", "RATES.EXE");  // the agent puts the right diskette in B:
  };
  // The file appears only before the second read, so the first Enter searches in vain and brings
  // the box back; the second finds the program.
  script({kEnter, kEnter});
  EXPECT_EQ(runItem(session, 0, nullptr), kBackToMenu);
  const bios::VideoPage& box = console.seen.at(0);
  EXPECT_EQ(text(box, 6, 16, 20), "RATES.EXE not found.") << dump(box);
  EXPECT_EQ(text(box, 7, 16, 48), "Insert proper disk in drive B: and press RETURN.");
  EXPECT_EQ(text(box, 8, 16, 28), "Press ESC to return to Menu.");
  ASSERT_EQ(log().size(), 1u) << "Enter searched again and found it on B:";
  EXPECT_EQ(log()[0], "RATES.EXE|" + dir.file("floppyb"));

  script({kEsc});
  loadMenu("Menu\nNone,NONE.EXE\n");
  EXPECT_EQ(runItem(session, 0, nullptr), kBackToMenu);
  EXPECT_EQ(console.seen.size(), 1u) << "Esc returns to the menu";
}

// A row without a program leaves the menu, and its argument, 4, is what runItem returns. Esc at
// the prompt has to cancel that exit, not just the prompt.
TEST_F(Diskettes, AnExitRowAsksForItsDisketteFirst) {
  drives(false, true);
  loadMenu("Menu\nLeave,,4,A:\\OK,Backup Disk\n");
  script({kEsc});
  EXPECT_EQ(runItem(session, 0, nullptr), kBackToMenu) << "Esc at the prompt: the menu stays";
  dir.write("floppy/OK", "x");
  drives(true, true);
  EXPECT_EQ(runItem(session, 0, nullptr), 4);
}

}  // namespace
}  // namespace qvx::menu::menutest
