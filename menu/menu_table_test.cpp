// The menu file as it is read: fields, the heading, the built-in exit row,
// exit codes, the files that cannot be a menu, and the fatal screen.
#include <gtest/gtest.h>

#include <cerrno>
#include <random>

#include "menu/menu_table.h"
#include "menu/startup.h"
#include "platform/host/faults.h"
#include "menu/menu_fixture_test.h"

namespace qvx::menu::menutest {
namespace {

using Table = MenuTest;

// Each call overwrites the same m.qvx. readMenuFile empties `table` before anything else, so a
// test may pass one table to several calls. No notes are asked for, so reading stops as soon as
// the table is full.
MenuFileError readText(test::TempDir& dir, const std::string& bytes, MenuTable& table) {
  dir.write("m.qvx", bytes);
  return readMenuFile(dir.file("m.qvx").c_str(), table);
}

// One row fills all seven fields; the others leave some out by putting commas side by side. In
// "Leave,,3" the program's text has length zero, so parseRow leaves it absent and still counts its
// place: "3" lands in the arguments.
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
  // Four row lines and the built-in row make five; ",cont.exe" has no title and so is no item,
  // which leaves four.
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
  // The last line has no line end: readRawLine still reports it, since it read at least one byte.
  ASSERT_EQ(readText(dir, "Menu\nOne,a.exe,x\n\n,b.exe\nTwo,c.exe", lf), MenuFileError::none);
  ASSERT_EQ(crlf.rowCount, lf.rowCount) << "an empty line is no row; a missing last line end loses nothing";
  // The ASSERT on the row counts above is what makes indexing lf.rows by crlf's size sound.
  for (size_t i = 0; i < crlf.rows.size(); ++i) {
    EXPECT_EQ(crlf.rows[i].title, lf.rows[i].title);
    EXPECT_EQ(crlf.rows[i].program, lf.rows[i].program);
  }

  MenuTable t;
  std::string longTitle(2000, 'x');
  // The title line has 2006 bytes, within the raw limit of 2200, so it is lineText that cuts it to
  // 550 and drops the comma at offset 2000. The length 17 is spelled out because a string built
  // from the literal alone would end at its zero byte.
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

TEST_F(Table, AUtf8FileShowsItsCharactersAsCellsAndKeepsItsFileNames) {
  // "Prospects — Café Müller" with a Linux editor; a program and a check file
  // with an accented name, as they are on the disk.
  MenuTable t;
  ASSERT_EQ(readText(dir,
                     "\xEF\xBB\xBF\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
                     "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
                     "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9 and more\n"
                     "Prospects \xE2\x80\x94 Caf\xC3\xA9 M\xC3\xBCller,/opt/caf\xC3\xA9/liste,M\xC3\xBCller,"
                     "A:\\\xC3\xA9.DAT,Disquette \xC3\xA9t\xC3\xA9\n",
                     t),
            MenuFileError::none);
  EXPECT_TRUE(t.utf8);
  // The heading becomes cells before it is cut, and the byte order mark leaves no cell. Cutting
  // the bytes at 30 would have kept only 13 of the accented letters.
  EXPECT_EQ(t.menuTitle, std::string(30, '\x82')) << "thirty characters, each one cell";
  const MenuRow& r = t.rows[0];
  EXPECT_EQ(r.title, "Prospects - Caf\x82 M\x81ller");
  EXPECT_EQ(r.promptA, "Disquette \x82t\x82");
  EXPECT_EQ(r.program, "/opt/caf\xC3\xA9/liste") << "a file name keeps its bytes";
  EXPECT_EQ(r.arguments, "M\xC3\xBCller") << "and so does what a program is given";
  EXPECT_EQ(r.checkFileA, "A:\\\xC3\xA9.DAT");
  EXPECT_EQ(fieldAsCells(t, *r.program), "/opt/caf\x82/liste") << "shown as cells";
  // A spacing cedilla has no cell of its own; the comma that looks like it
  // would show a separator the line never had.
  ASSERT_EQ(readText(dir, "Menu\r\nPa\xC2\xB8""e item,true,\r\nExit to DOS,,0\r\n", t), MenuFileError::none);
  EXPECT_EQ(t.rows[0].title, "Pae item");
  // parseRow splits the line before any field becomes cells, so what a character turns into cannot
  // move the fields after it.
  EXPECT_EQ(t.rows[0].program, "true");

  // 600 characters of two bytes each: cut by characters, not bytes.
  std::string wide;
  // The 1200 bytes fit the raw limit; firstCharacters then keeps 550 characters, which are 1100
  // bytes.
  for (int i = 0; i < 600; ++i) wide += "\xC3\xBC";
  ASSERT_EQ(readText(dir, "Menu\n" + wide + "\n", t), MenuFileError::none);
  EXPECT_EQ(t.rows[0].title, std::string(kMaxLine, '\x81'));
  // A line too long to read whole ends inside a character: still UTF-8.
  ASSERT_EQ(readText(dir, "Caf\xC3\xA9\n" + std::string(kMaxLine * 4 - 1, 'x') + "\xC3\xA9,p\n", t), MenuFileError::none);
  // The row's raw bytes stop at 2200, after the first byte of its last character.
  // withoutCutSequence sets that byte aside, or it would turn the whole file into code page 437.
  // What remains is ASCII, so the heading alone makes the file UTF-8.
  EXPECT_TRUE(t.utf8);
  EXPECT_EQ(t.rows[0].title, std::string(kMaxLine, 'x'));
}

// The encoding is decided once for all the lines kept: in the second case the heading is good
// UTF-8, but one bad byte in the row settles it for both. Pure ASCII has no multi-byte character
// and so also leaves utf8 false.
TEST_F(Table, AnyOtherFileIsCodePage437ByteForByte) {
  const char* cases[] = {
      "Caf\x82 M\x81ller\r\n\xC9\xCD\xBB Box,prog,\x82\r\n",          // code page 437
      "Caf\xC3\xA9\r\nOne \xFF byte that is no UTF-8,prog,\xC3\xA9\r\n",  // UTF-8 but for one byte
      "Plain\r\nASCII,prog\r\n",
  };
  for (const char* bytes : cases) {
    MenuTable t;
    ASSERT_EQ(readText(dir, bytes, t), MenuFileError::none) << bytes;
    EXPECT_FALSE(t.utf8) << bytes;
    std::string file(bytes);
    std::string heading = file.substr(0, file.find('\r'));
    // Takes the text between the first CR LF and the last CR, which works only while each case has
    // exactly one row line, ended by CR LF.
    std::string row = file.substr(heading.size() + 2, file.rfind('\r') - heading.size() - 2);
    EXPECT_EQ(t.menuTitle, heading);
    MenuRow expected = parseRow(row);
    EXPECT_EQ(t.rows[0].title, expected.title);
    EXPECT_EQ(t.rows[0].arguments, expected.arguments);
    EXPECT_EQ(fieldAsCells(t, *t.rows[0].program), *t.rows[0].program);
  }
}

TEST_F(Table, ACheckNamesEveryLineLeftOutOrCut) {
  std::string text = "A heading longer than thirty characters\n"
                     "One,a\n"
                     "\n" +
                     std::string("Zero\0byte,z\n", 12) + std::string(600, 'L') + ",p\n" +
                     "Seven,a,b,c,d,e,f,g,h\n"
                     "Six commas,a,b,c,d,e,\n";
  for (int i = 0; i < 58; ++i) text += "Item,p\n";
  text += "Late,p\n\nLater,p\n";
  dir.write("m.qvx", text);
  MenuTable t;
  MenuFileNotes notes;
  ASSERT_EQ(readMenuFile(dir.file("m.qvx").c_str(), t, &notes), MenuFileError::none);
  EXPECT_EQ(t.rowCount, kMaxRows);
  // The built-in exit row comes from no line and has no entry here.
  ASSERT_EQ(notes.rowLines.size(), 63u);
  EXPECT_EQ(notes.rowLines[0], 2);
  EXPECT_EQ(notes.rowLines[1], 4) << "line 3 is empty";
  EXPECT_EQ(notes.rowLines[62], 65);
  std::vector<std::string> said;
  for (const MenuFileNotes::Note& n : notes.notes) said.push_back(std::to_string(n.line) + ": " + n.why);
  // Passed-over lines are noted while reading and cuts only once the encoding is known; the
  // expected order relies on the final sort by line.
  EXPECT_EQ(said, (std::vector<std::string>{
                      "1: the heading is cut to its first 30 characters",
                      "3: an empty line: passed over",
                      "4: the line's text ends at a zero byte; the rest is not read",
                      "5: the line is cut to its first 550 characters",
                      "6: the text after the seventh comma is not read",
                      "66: past the 63rd row: passed over",
                      "67: an empty line: passed over",
                      "68: past the 63rd row: passed over",
                  }));
}

TEST_F(Table, FilesWithoutATitledRowAreNoMenu) {
  // The third case has rows but none with a title. In the last, the 0x1A at the start ends the
  // text-mode file, so the titled row after it is not reached.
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
  // The table's room is asked for before the file is opened, so this failure is reported without
  // an open.
  host::planFault(host::FaultOp::allocate, 1, ENOMEM);
  EXPECT_EQ(readText(dir, "M\r\nA,b\r\n", t), MenuFileError::noMemory);
  EXPECT_EQ(errno, 12);
}

TEST_F(Table, RandomBytesNeverMakeARowWithoutRoom) {
  // The fixed seed gives the same 200 files on every run, so a failure can be repeated.
  std::mt19937 rng(7);
  for (int round = 0; round < 200; ++round) {
    std::string bytes(static_cast<size_t>(rng() % 3000), '\0');
    // About a quarter of the bytes are line ends and three sixteenths are commas, so a file can
    // hold far more than 63 short rows with many empty fields.
    for (char& c : bytes) c = static_cast<char>(rng() % 4 == 0 ? '\n' : rng() % 4 == 1 ? ',' : rng());
    MenuTable t;
    MenuFileError e = readText(dir, bytes, t);
    // Files that yield no titled row are refused with an empty table, on which rows.back() would
    // be undefined.
    if (e != MenuFileError::none) continue;
    EXPECT_LE(t.rowCount, kMaxRows);
    EXPECT_EQ(t.rows.back().title, "Exit to DOS");
    EXPECT_LE(t.menuTitle.size(), kMaxTitle);
  }
}

TEST_F(Table, ExitCodesAreTheLeadingNumberOfTheArguments) {
  // The twenty nines stop adding up once the value reaches INT_MAX, after ten digits, and are then
  // clamped, so the sum itself never overflows.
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
  // The screen takes its error number from errno, so it is set right before the call.
  errno = 2;
  showFatalScreen(session, "Cannot find menu file $.");
  // This refers into console.seen, which grows at the next key read; it must not be used after the
  // second screen is shown.
  const bios::VideoPage& page = console.seen.at(0);
  const std::string line = "Cannot find menu file NOSUCH.QVX. ERRNO: 2";
  // The line has 42 characters, so it starts in column 19 and the frame runs from column 17 to 62,
  // on rows 8 to 11.
  const int c = (80 - static_cast<int>(line.size())) / 2;
  EXPECT_EQ(text(page, 9, c, static_cast<int>(line.size())), line) << dump(page);
  EXPECT_EQ(text(page, 8, c - 2, 1), "\xC9");
  EXPECT_EQ(text(page, 11, c + static_cast<int>(line.size()) + 1, 1), "\xBC") << "width n + 4, height 4";
  EXPECT_EQ(text(page, 10, 33, 14), "Press any key.");
  EXPECT_TRUE(allAttr(page, 9, 0, 80, 0x07)) << "cleared in 0x07 whatever the scheme";

  errno = 0;
  showFatalScreen(session, "Menu file $ is empty or invalid.");
  // Each fatal screen reads one key, so the second is page 1. Its 41 characters leave 39 columns,
  // halved down to 19.
  EXPECT_EQ(text(console.seen.at(1), 9, 19, 41), "Menu file NOSUCH.QVX is empty or invalid.") << "no error number";
}

}  // namespace
}  // namespace qvx::menu::menutest
