// The menu file as it is read: fields, the heading, the built-in exit row,
// exit codes, the files that cannot be a menu, and the fatal screen.
#include <gtest/gtest.h>

#include <cerrno>
#include <random>

#include "menu/menu_table.h"
#include "menu/startup.h"
#include "platform/host/faults.h"
#include "menu/menu_fixture.h"

namespace qvx::menu::menutest {
namespace {

using Table = MenuTest;

MenuFileError readText(test::TempDir& dir, const std::string& bytes, MenuTable& table) {
  dir.write("m.qvx", bytes);
  return readMenuFile(dir.file("m.qvx").c_str(), table);
}

TEST_F(Table, FieldsAreSplitAtCommasAsWrittenAndTheExitRowComesLast) {
  MenuTable t;
  ASSERT_EQ(readText(dir,
                     "A heading that is forty characters long!\r\n"
                     " Spaced title ,C:\\BIN\\X.EXE, -a  b ,A:\\CHK,Disk A,B:\\CHK,Disk B,seven,eight,nine\r\n"
                     ",cont.exe\r\n"
                     "Leave,,3\r\n"
                     "Prompted,prog,,,Disk One\r\n",
                     t),
            MenuFileError::none);
  EXPECT_EQ(t.menuTitle, "A heading that is forty charac") << "cut to 30";
  ASSERT_EQ(t.rowCount, 5);
  EXPECT_EQ(t.itemCount, 4) << "titled rows and the exit row";
  const MenuRow& r = t.rows[0];
  EXPECT_EQ(r.title, " Spaced title ");
  EXPECT_EQ(r.program, "C:\\BIN\\X.EXE");
  EXPECT_EQ(r.arguments, " -a  b ");
  EXPECT_EQ(r.checkFileA, "A:\\CHK");
  EXPECT_EQ(r.promptA, "Disk A");
  EXPECT_EQ(r.checkFileB, "B:\\CHK");
  EXPECT_EQ(r.promptB, "Disk B") << "the seventh field ends at the seventh comma; the rest is lost";
  EXPECT_FALSE(t.rows[1].title) << "a continuation row";
  EXPECT_EQ(t.rows[1].program, "cont.exe");
  EXPECT_FALSE(t.rows[2].program) << "an exit row";
  EXPECT_EQ(exitCodeOf(t.rows[2]), 3);
  EXPECT_FALSE(t.rows[3].arguments);
  EXPECT_FALSE(t.rows[3].checkFileA);
  EXPECT_EQ(t.rows[3].promptA, "Disk One");
  EXPECT_EQ(t.rows[4].title, "Exit to DOS");
  EXPECT_FALSE(t.rows[4].program);
  EXPECT_EQ(t.rows[4].arguments, "0");
}

TEST_F(Table, LineEndsOfEitherKindAndOddLinesReadAlike) {
  MenuTable crlf, lf;
  ASSERT_EQ(readText(dir, "Menu\r\nOne,a.exe,x\r\n,b.exe\r\nTwo,c.exe\r\n", crlf), MenuFileError::none);
  ASSERT_EQ(readText(dir, "Menu\nOne,a.exe,x\n\n,b.exe\nTwo,c.exe", lf), MenuFileError::none);
  ASSERT_EQ(crlf.rowCount, lf.rowCount) << "an empty line is no row; a missing last line end loses nothing";
  for (size_t i = 0; i < crlf.rows.size(); ++i) {
    EXPECT_EQ(crlf.rows[i].title, lf.rows[i].title);
    EXPECT_EQ(crlf.rows[i].program, lf.rows[i].program);
  }

  MenuTable t;
  std::string longTitle(2000, 'x');
  ASSERT_EQ(readText(dir, "Menu\r\n" + longTitle + ",p.exe\r\nAfter,q.exe\r\n" + std::string("Zero\0byte,z.exe\r\n", 17), t),
            MenuFileError::none);
  EXPECT_EQ(t.rows[0].title->size(), kMaxLine) << "a long line keeps its first 550 characters";
  EXPECT_FALSE(t.rows[0].program) << "its program lay beyond them";
  EXPECT_EQ(t.rows[1].title, "After") << "and the rest of it makes no row of its own";
  EXPECT_EQ(t.rows[2].title, "Zero") << "a zero byte ends the line's text";
  EXPECT_FALSE(t.rows[2].program);
}

TEST_F(Table, RowsBeyondTheTablesRoomArePassedOver) {
  std::string text = "Big\r\n";
  for (int i = 0; i < 10000; ++i) text += "Item " + std::to_string(i) + ",p" + std::to_string(i) + ".exe\r\n";
  MenuTable t;
  ASSERT_EQ(readText(dir, text, t), MenuFileError::none);
  EXPECT_EQ(t.rowCount, kMaxRows);
  EXPECT_EQ(t.rows[62].title, "Item 62");
  EXPECT_EQ(t.rows[63].title, "Exit to DOS");
}

TEST_F(Table, FilesWithoutATitledRowAreNoMenu) {
  const char* cases[] = {"", "Only a heading\r\n", "Heading\r\n,a.exe\r\n,b.exe,x\r\n", "\x1a Heading\r\nA,b\r\n"};
  for (const char* bytes : cases) {
    MenuTable t;
    EXPECT_EQ(readText(dir, bytes, t), MenuFileError::emptyOrInvalid) << bytes;
    EXPECT_EQ(errno, 0) << "no error number to show";
    EXPECT_TRUE(t.rows.empty());
  }
}

TEST_F(Table, OpenAndMemoryFailuresSayWhy) {
  MenuTable t;
  host::planFault(host::FaultOp::open, 1, EACCES);
  EXPECT_EQ(readText(dir, "M\r\nA,b\r\n", t), MenuFileError::cannotOpen);
  EXPECT_EQ(errno, EACCES);
  host::planFault(host::FaultOp::allocate, 1, ENOMEM);
  EXPECT_EQ(readText(dir, "M\r\nA,b\r\n", t), MenuFileError::noMemory);
  EXPECT_EQ(errno, 12);
}

TEST_F(Table, RandomBytesNeverMakeARowWithoutRoom) {
  std::mt19937 rng(7);
  for (int round = 0; round < 200; ++round) {
    std::string bytes(static_cast<size_t>(rng() % 3000), '\0');
    for (char& c : bytes) c = static_cast<char>(rng() % 4 == 0 ? '\n' : rng() % 4 == 1 ? ',' : rng());
    MenuTable t;
    MenuFileError e = readText(dir, bytes, t);
    if (e != MenuFileError::none) continue;
    EXPECT_LE(t.rowCount, kMaxRows);
    EXPECT_EQ(t.rows.back().title, "Exit to DOS");
    EXPECT_LE(t.menuTitle.size(), kMaxTitle);
  }
}

TEST_F(Table, ExitCodesAreTheLeadingNumberOfTheArguments) {
  struct Case {
    Field arguments;
    int code;
  } cases[] = {{std::nullopt, 0}, {"3", 3}, {"  42 and more", 42}, {"x1", 0}, {"-1", -1}, {"+7", 7},
               {"99999999999999999999", 2147483647}};
  for (const Case& c : cases) {
    MenuRow row;
    row.arguments = c.arguments;
    EXPECT_EQ(exitCodeOf(row), c.code) << c.arguments.value_or("(absent)");
  }
}

TEST_F(Table, TheFatalScreenNamesTheFileInCapitalsWithTheErrorNumber) {
  session.menuFileName = "nosuch.qvx";
  errno = 2;
  showFatalScreen(session, "Cannot find menu file $.");
  const bios::VideoPage& page = console.seen.at(0);
  const std::string line = "Cannot find menu file NOSUCH.QVX. ERRNO: 2";
  const int c = (80 - static_cast<int>(line.size())) / 2;
  EXPECT_EQ(text(page, 9, c, static_cast<int>(line.size())), line) << dump(page);
  EXPECT_EQ(text(page, 8, c - 2, 1), "\xC9");
  EXPECT_EQ(text(page, 11, c + static_cast<int>(line.size()) + 1, 1), "\xBC") << "width n + 4, height 4";
  EXPECT_EQ(text(page, 10, 33, 14), "Press any key.");
  EXPECT_TRUE(allAttr(page, 9, 0, 80, 0x07)) << "cleared in 0x07 whatever the scheme";

  errno = 0;
  showFatalScreen(session, "Menu file $ is empty or invalid.");
  EXPECT_EQ(text(console.seen.at(1), 9, 19, 41), "Menu file NOSUCH.QVX is empty or invalid.") << "no error number";
}

}  // namespace
}  // namespace qvx::menu::menutest
