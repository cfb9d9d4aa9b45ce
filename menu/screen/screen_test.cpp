// The menu's primitives on a headless screen: cells, attributes and the
// cursor after each call, boxes and dividers, key codes, Insert, the beep.
#include "menu/screen/screen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/bios/console.h"
#include "platform/bios/speaker.h"
#include "platform/bios/video.h"
#include "platform/host/clock.h"

namespace qvx::menu {
namespace {

using bios::Cell;

// Each test starts from a reset page, cursor shape and speaker, with a headless console and a fake
// clock in place of the real ones. Keys come from bytes given to console.type, and waits are read
// from clock.slept.
class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bios::resetVideoPage();
    bios::setCursorShape(0x0607);
    bios::resetSpeaker();
    bios::setConsole(&console);
    host::setClock(&clock);
  }
  // The console and the clock are members of the fixture and die with it, so the global pointers
  // to them must be cleared before that.
  void TearDown() override {
    bios::setConsole(nullptr);
    host::setClock(nullptr);
  }
  // Reads the page itself instead of going through the BIOS cursor, so a check never moves the
  // cursor that a later check looks at.
  static Cell at(int row, int column) { return bios::videoPage().cells[row][column]; }
  // Returns raw CP437 bytes, which is why the expected frames are written as hex escapes.
  static std::string text(int row, int column, int count) {
    std::string s;
    for (int i = 0; i < count; ++i) s += static_cast<char>(at(row, column + i).character);
    return s;
  }
  static void expectCursor(int row, int column) {
    CursorPosition c = getCursor();
    EXPECT_EQ(c.row, row);
    EXPECT_EQ(c.column, column);
  }
  // A key with the colour scheme, Insert as the test has left it.
  int key() { return getKey(insertMode, false); }

  bios::HeadlessConsole console;
  host::FakeClock clock;
  bool insertMode = false;
};

TEST_F(ScreenTest, DrawBoxDrawsADoubleFrameInTheCellsAttributes) {
  clearScreen(0x1B);
  setCursor(6, 11);
  paintCells(2, 0x4E);  // two cells of the frame with their own colour
  // The box covers rows 5 to 7 and columns 10 to 13. The painted cells, columns 11 and 12 of row
  // 6, lie between its sides, so drawBox must pass over them.
  drawBox(5, 10, 4, 3);
  EXPECT_EQ(text(5, 10, 4), "\xC9\xCD\xCD\xBB");
  EXPECT_EQ(text(6, 10, 4), "\xBA  \xBA");
  EXPECT_EQ(text(7, 10, 4), "\xC8\xCD\xCD\xBC");
  EXPECT_EQ(at(6, 11), (Cell{' ', 0x4E})) << "the inside is untouched";
  EXPECT_EQ(at(5, 10).attribute, 0x1B) << "frame pieces take the cell's attribute";
  EXPECT_EQ(at(4, 10), (Cell{' ', 0x1B}));
  EXPECT_EQ(at(5, 14), (Cell{' ', 0x1B}));
  // The last piece goes to column 13 of the bottom row, and putChar then steps on to 14.
  expectCursor(7, 14);

  drawDivider(6, 10, 2);
  EXPECT_EQ(text(6, 10, 4), "\xC7\xC4\xC4\xB6") << "a divider joins the frame";
  // The divider does write to the painted cells, and must change their character while keeping
  // 0x4E.
  EXPECT_EQ(at(6, 11), (Cell{0xC4, 0x4E}));
  expectCursor(6, 14);
}

TEST_F(ScreenTest, ABoxPartlyOffTheScreenShowsItsVisiblePart) {
  // Column -2 becomes the byte 254, so the left corner and one bar fall on 254 and 255. The next
  // step wraps to 0: three bars land on 0 to 2 and the right corner on 3. Rows 25 and 26 are below
  // the screen.
  drawBox(23, -2, 6, 4);
  EXPECT_EQ(text(23, 0, 5), "\xCD\xCD\xCD\xBB ");
  EXPECT_EQ(text(24, 0, 4), "   \xBA");
  for (int r = 0; r < 23; ++r) EXPECT_EQ(text(r, 0, 80), std::string(80, ' ')) << "nothing elsewhere, row " << r;
}

TEST_F(ScreenTest, PutCharAndPutTextKeepAttributesAndStepTheCursor) {
  clearScreen(0x1B);
  setCursor(9, 77);
  // A, B and C fill columns 77 to 79. D is sent to column 80, and the cursor still steps on, to
  // 81.
  putText("ABCD");
  EXPECT_EQ(text(9, 77, 3), "ABC");
  EXPECT_EQ(at(9, 79), (Cell{'C', 0x1B}));
  EXPECT_EQ(at(10, 0), (Cell{' ', 0x1B})) << "no wrap: D went off the screen";
  expectCursor(9, 81);
  EXPECT_EQ(getCursor().shape, 0x0607) << "the shape is put back";

  // A copy of the page, so that the comparison below shows that an empty string changes no cell at
  // all.
  bios::VideoPage before = bios::videoPage();
  setCursor(3, 3);
  setCursorShape(0x0105);
  putText("");
  EXPECT_EQ(std::memcmp(before.cells, bios::videoPage().cells, sizeof before.cells), 0);
  EXPECT_EQ(getCursor().shape, 0x0105);
  expectCursor(3, 3);
}

TEST_F(ScreenTest, CellRunsFromTheCursor) {
  clearScreen(0x1B);
  setCursor(2, 5);
  putText("Menu");
  setCursor(2, 5);
  brightenCells(3);
  expectCursor(2, 8);
  // 0x1B already has bit 3, the only bit that brightenCells sets.
  EXPECT_EQ(at(2, 5), (Cell{'M', 0x1B}));  // already bright
  setCursor(2, 5);
  paintCells(4, 0x31);
  expectCursor(2, 9);
  EXPECT_EQ(text(2, 5, 4), "Menu");
  EXPECT_EQ(at(2, 8).attribute, 0x31);
  setCursor(2, 5);
  brightenCells(2);
  // 0x31 with bit 3 set is 0x39. Only columns 5 and 6 are brightened, so column 7 keeps 0x31.
  EXPECT_EQ(at(2, 5).attribute, 0x39);
  EXPECT_EQ(at(2, 7).attribute, 0x31);

  setCursor(2, 5);
  blankCells(0);
  EXPECT_EQ(text(2, 5, 4), "Menu") << "a count of 0 writes nothing";
  blankCells(3);
  EXPECT_EQ(text(2, 5, 4), "   u");
  EXPECT_EQ(at(2, 5).attribute, 0x39);
  // Unlike putText, blankCells writes its whole run with one BIOS call and leaves the cursor where
  // it was.
  expectCursor(2, 5);

  // Counts of zero and below run no step of the loop, so the cursor must stay too.
  paintCells(0, 0x70);
  brightenCells(-1);
  expectCursor(2, 5);
}

TEST_F(ScreenTest, ClearScreenAndTheCursorCalls) {
  setCursor(12, 40);
  clearScreen(0x07);
  expectCursor(12, 40);
  // Each call returns the shape it replaces, here the one from SetUp and then the one just set.
  EXPECT_EQ(setCursorShape(hiddenCursorShape), 0x0607);
  EXPECT_EQ(setCursorShape(0x0105), hiddenCursorShape);
  EXPECT_EQ(getCursor().shape, 0x0105);
}

TEST_F(ScreenTest, GetKeyCodesForEverySequence) {
  struct Case {
    const char* bytes;
    int code;
  } cases[] = {
      {"\x1b[H", kKeyHome},  {"\x1b[1~", kKeyHome}, {"\x1bOH", kKeyHome}, {"\x1b[7~", kKeyHome},
      {"\x1b[A", kKeyUp},    {"\x1bOA", kKeyUp},    {"\x1b[5~", kKeyPgUp}, {"\x1b[F", kKeyEnd},
      {"\x1b[4~", kKeyEnd},  {"\x1bOF", kKeyEnd},   {"\x1b[8~", kKeyEnd},  {"\x1b[B", kKeyDown},
      {"\x1bOB", kKeyDown},  {"\x1b[6~", kKeyPgDn}, {"\r", kKeyEnter},     {"\x1b", kKeyEsc},
      {"\x02", 2},           {"\x06", 6},           {"r", 'r'},            {"\x1b[3~", 0x80 + 0x53},
      {"\x1bOP", 0x80 + 0x3B}, {"\xe2\x95\x9f", 0xC7},  // a typed ╟ is its character, 199 too
  };
  // The cases share one console, so the bytes of each must make exactly one key: anything left
  // over would be returned as the code of the next case.
  for (const Case& c : cases) {
    console.type(c.bytes);
    // The message leaves out a leading escape byte, so that a failure does not send a control
    // sequence to the terminal.
    EXPECT_EQ(key(), c.code) << c.bytes + (c.bytes[0] == 0x1b ? 1 : 0);
  }
  EXPECT_EQ(console.exhaustedReads, 0);
  EXPECT_GT(console.presents, 0) << "the screen is shown before each wait";
}

TEST_F(ScreenTest, InsertFlipsTheModeAndTheCursorShapeAndIsNeverReturned) {
  struct Case {
    bool mono;
    uint16_t shapeBefore;
    int inserts;
    bool modeAfter;
    uint16_t shapeAfter;
  } cases[] = {
      {false, 0x0607, 1, true, 0x0607},
      {false, 0x0607, 2, false, 0x0105},  // Insert twice on a colour scheme
      {true, 0x0607, 1, true, 0x0C0D},
      {true, 0x0607, 2, false, 0x0309},
      {false, hiddenCursorShape, 1, true, hiddenCursorShape},  // a hidden cursor stays hidden
      {false, hiddenCursorShape, 2, false, hiddenCursorShape},
      {false, 0x2800, 1, true, 0x0607},  // only that one shape counts as hidden here
  };
  for (const Case& c : cases) {
    insertMode = false;
    bios::setCursorShape(c.shapeBefore);
    for (int i = 0; i < c.inserts; ++i) console.type("\x1b[2~");
    // getKey returns only for a key other than Insert, so a plain x must follow the Inserts to end
    // the call.
    console.type("x");
    EXPECT_EQ(getKey(insertMode, c.mono), 'x');
    EXPECT_EQ(insertMode, c.modeAfter);
    EXPECT_EQ(getCursor().shape, c.shapeAfter) << c.mono << " " << std::hex << c.shapeBefore << " " << c.inserts;
  }
}

TEST_F(ScreenTest, FlushKeysDiscardsEveryWaitingKey) {
  console.type("abc\x1b[A");
  flushKeys();
  EXPECT_EQ(console.pending(), 0u);
  // Six bytes but four keys: the three of the arrow sequence are read as one.
  EXPECT_EQ(console.reads, 4);
  EXPECT_EQ(console.exhaustedReads, 0);
}

TEST_F(ScreenTest, BeepSoundsThreeTicksAt880HertzThenDiscardsKeys) {
  console.type("zz");
  beep();
  const bios::SpeakerState& s = bios::speakerState();
  // 1193180 / 880 is 1355.9, cut to 1355.
  EXPECT_EQ(s.divisor, 1355);
  EXPECT_EQ(s.tones, 1);
  EXPECT_EQ(console.bells, 1);
  EXPECT_EQ(s.soundingMs, bios::ticksToMs(3));
  EXPECT_FALSE(s.sounding);
  EXPECT_EQ(bios::portIn(0x61) & 0x03, 0);
  EXPECT_EQ(console.pending(), 0u);

  struct Case {
    unsigned hundredths;
    uint32_t ticks;
  } lengths[] = {{0, 0}, {2, 0}, {3, 1}, {15, 3}, {100, 18}, {65535, 11927}};
  // Hundredths become timer ticks by (h * 182 + 500) / 1000, rounded to the nearest: 2 gives 864 /
  // 1000, so no tick, and 3 gives 1046 / 1000, so one.
  for (const Case& c : lengths) {
    clock.slept = 0;
    tone(440, c.hundredths);
    EXPECT_EQ(clock.slept, bios::ticksToMs(c.ticks)) << c.hundredths;
  }
  tone(0, 1);  // no divisor fits: the lowest tone, and no fault
  EXPECT_EQ(s.divisor, 0);
  // 19 is the lowest frequency that is divided: 1193180 / 19 is 62798, while 18 would give 66287,
  // more than 16 bits hold.
  tone(19, 1);
  EXPECT_EQ(s.divisor, 62798);

  clock.slept = 0;
  waitTicks(0);
  EXPECT_EQ(clock.slept, 0);
}

}  // namespace
}  // namespace qvx::menu
