// The renderer: the bytes of a diff, checked against a full redraw replayed
// into a small terminal, colours, monochrome attributes, the cursor.
#include "platform/bios/renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "platform/bios/ansi_replayer.h"
#include "platform/bios/cp437.h"

namespace qvx::bios {
namespace {

using test::AnsiReplayer;

// Pages are built by hand or at random and passed through Renderer::frame(); the bytes are then
// compared literally, or replayed into an AnsiReplayer whose cells and cursor show what a terminal
// would end up with. A Renderer remembers its last frame, so the order of calls on one object
// matters: its first frame is a full redraw and later ones are diffs. Tests of a single picture
// therefore take a new Renderer per case, while tests of diffs keep one. An overflowing frame
// fails the test right in this helper.
std::string render(Renderer& r, const VideoPage& page) {
  Output out;
  r.frame(page, out);
  EXPECT_FALSE(out.full);
  return std::string(out.data, out.size);
}

// The default shape is one the PC hides, so cursor bytes stay out of the diffs unless a test asks
// for a cursor.
VideoPage blankPage(uint16_t shape = 0x2000) {
  VideoPage page;
  page.cursorShape = shape;
  return page;
}

TEST(RendererTest, SendsOnlyWhatChanged) {
  Renderer r;
  VideoPage page = blankPage();
  std::string first = render(r, page);
  EXPECT_EQ(first.rfind("\x1b[0m\x1b[2J", 0), 0u);
  EXPECT_EQ(render(r, page), "") << "an unchanged page sends nothing";

  // Each frame ends with the terminal's cursor where the page's is (0, 0),
  // though it is hidden.
  page.cells[5][10] = Cell{'A', 0x1B};
  EXPECT_EQ(render(r, page), "\x1b[6;11H\x1b[96;44mA\x1b[1;1H");

  // A row: one move, one pen, the characters; the last column needs no wrap.
  for (Cell& c : page.cells[2]) c = Cell{'X', 0x70};
  EXPECT_EQ(render(r, page), "\x1b[3;1H\x1b[30;47m" + std::string(80, 'X') + "\x1b[1;1H");

  // Two separate runs on one row: a move for each, the pen kept.
  page.cells[2][3].character = 'a';
  page.cells[2][4].character = 'b';
  page.cells[2][70].character = 'c';
  EXPECT_EQ(render(r, page), "\x1b[3;4Hab\x1b[3;71Hc\x1b[1;1H");

  // The cursor: moved there and shown, then only moved.
  page.cursorShape = 0x0607;
  page.cursorRow = 9;
  page.cursorColumn = 33;
  EXPECT_EQ(render(r, page), "\x1b[10;34H\x1b[3 q\x1b[?25h");
  page.cursorColumn = 34;
  EXPECT_EQ(render(r, page), "\x1b[10;35H");
  page.cursorShape = 0x0FA0;
  EXPECT_EQ(render(r, page), "\x1b[?25l");
}

TEST(RendererTest, AWholeNewScreenIsEveryCellOnceInRowOrder) {
  Renderer r;
  VideoPage page = blankPage();
  render(r, page);
  for (int row = 0; row < kRows; ++row) {
    for (int col = 0; col < kColumns; ++col) page.cells[row][col] = Cell{0xB1, 0x1B};
  }
  std::string bytes = render(r, page);
  // The last frame left the terminal's cursor on the hidden one, at the top
  // left, where this one begins.
  std::string expected = "\x1b[96;44m";
  for (int row = 0; row < kRows; ++row) {
    if (row > 0) expected += "\x1b[" + std::to_string(row + 1) + ";1H";
    for (int col = 0; col < kColumns; ++col) expected += "\xe2\x96\x92";  // U+2592
  }
  EXPECT_EQ(bytes, expected + "\x1b[1;1H") << "and back to the hidden cursor";
}

TEST(RendererTest, TheWorstFrameFitsTheOutputBuffer) {
  Renderer r;
  VideoPage page = blankPage(0x0105);
  for (int row = 0; row < kRows; ++row) {
    for (int col = 0; col < kColumns; ++col) {
      // Neighbouring cells differ in attribute, also from the end of one row to the start of the
      // next, so each cell costs a 9-byte colour sequence and a 3-byte character: 2000 x 12 =
      // 24000 bytes before the moves, against a capacity of 49152.
      page.cells[row][col] = Cell{0xDB, static_cast<uint8_t>((row * kColumns + col) % 2 ? 0xFF : 0x88)};
    }
  }
  page.cursorRow = 24;
  page.cursorColumn = 79;
  Output out;
  r.frame(page, out);
  EXPECT_FALSE(out.full);
  AnsiReplayer t;
  t.replay(out.data, out.size);
  EXPECT_EQ(t.unknown, 0);
  EXPECT_EQ(t.cells[24][79].codePoint, 0x2588u);
  // Cell 24 x 80 + 79 = 1999 is odd, so it has attribute 0xFF: bright white background, 100 + 7.
  EXPECT_EQ(t.cells[24][79].back, 107);
}

// Random changes on top of random changes: the diffs replayed one after the
// other must leave the terminal exactly as one full redraw of the last page,
// on a terminal of `rows` x `columns`.
void checkAgainstFullRedraw(bool monochrome, unsigned seed, int rows = kRows, int columns = kColumns) {
  std::mt19937 rng(seed);
  Renderer diff(monochrome);
  diff.setTerminalSize(rows, columns);
  // The page's own size keeps the larger test terminal, where a write
  // outside the page shows.
  auto terminal = [&] {
    AnsiReplayer t;
    if (rows != kRows || columns != kColumns) t.resize(rows, columns);
    t.replay(kEnterSequence);
    return t;
  };
  AnsiReplayer incremental = terminal();
  VideoPage page;
  const uint16_t shapes[] = {0x0607, 0x0105, 0x0C0D, 0x0309, 0x0FA0, 0x2800, 0x0007};
  for (int step = 0; step < 200; ++step) {
    int changes = static_cast<int>(rng() % (step % 10 == 0 ? 2000 : 40));
    for (int i = 0; i < changes; ++i) {
      Cell& c = page.cells[rng() % kRows][rng() % kColumns];
      c.character = static_cast<uint8_t>(rng() % 256);
      if (rng() % 3 == 0) c.attribute = static_cast<uint8_t>(rng() % 256);
    }
    if (rng() % 4 == 0) {
      page.cursorRow = static_cast<uint8_t>(rng() % 27);  // now and then off the screen
      page.cursorColumn = static_cast<uint8_t>(rng() % 81);
      page.cursorShape = shapes[rng() % 7];
    }
    if (rng() % 5 == 0) {  // a blank first or last row moves a window of 24 rows
      for (Cell& c : page.cells[rng() % 2 ? 0 : kRows - 1]) c = Cell{' ', page.cells[0][0].attribute};
    }
    // The same renderer, told to forget what the terminal shows: a full
    // redraw from the same window.
    Renderer fresh = diff;
    fresh.invalidate();
    Output out;
    diff.frame(page, out);
    ASSERT_FALSE(out.full);
    incremental.replay(out.data, out.size);

    AnsiReplayer whole = terminal();
    Output all;
    fresh.frame(page, all);
    whole.replay(all.data, all.size);
    ASSERT_EQ(diff.windowTop(), fresh.windowTop()) << "seed " << seed << " step " << step;
    ASSERT_TRUE(incremental.sameTerminal(whole)) << "seed " << seed << " step " << step;
    ASSERT_EQ(incremental.unknown, 0);
    // Shown or hidden, the terminal's cursor is where the page's is.
    const int windowRow = page.cursorRow - diff.windowTop();
    if (windowRow >= 0 && windowRow < std::min(rows, kRows) && page.cursorColumn < kColumns) {
      const int rowOffset = rows > kRows ? (rows - kRows) / 2 : 0;
      const int columnOffset = columns > kColumns ? (columns - kColumns) / 2 : 0;
      ASSERT_EQ(incremental.row, windowRow + rowOffset) << "seed " << seed << " step " << step;
      ASSERT_EQ(incremental.column, page.cursorColumn + columnOffset) << "seed " << seed << " step " << step;
    }
  }
}

TEST(RendererTest, DiffsMatchAFullRedrawInColour) { checkAgainstFullRedraw(false, 1234); }
TEST(RendererTest, DiffsMatchAFullRedrawInMonochrome) { checkAgainstFullRedraw(true, 99); }
TEST(RendererTest, DiffsMatchAFullRedrawOnOtherSizes) {
  // 24 x 80 has a moving window and no margins, 24 x 91 adds side margins, and 30 x 100 has
  // margins on all sides around the full page.
  checkAgainstFullRedraw(false, 7, 24, 80);
  checkAgainstFullRedraw(true, 8, 24, 91);
  checkAgainstFullRedraw(false, 9, 30, 100);
}

TEST(RendererTest, ColoursFollowTheAttributeNibbles) {
  // Each nibble is a PC colour, reordered for ANSI, with bit 3 selecting the bright range. 0x4E:
  // the background 4 is red, ANSI 1, so 41; the foreground E is bright 6, ANSI 3, so 93.
  struct Case {
    uint8_t attribute;
    int fore, back;
  } cases[] = {
      {0x1B, 96, 44},   // light cyan on blue: the menu's colour scheme
      {0x31, 34, 46},   // blue on cyan: its bar
      {0x07, 37, 40},   // light grey on black
      {0x4E, 93, 41},   // yellow on red
      {0x8F, 97, 100},  // blink shows as a bright background
      {0xF0, 30, 107},
      {0x26, 33, 42},   // brown (dark yellow) on green
  };
  for (const Case& c : cases) {
    Renderer r;
    VideoPage page = blankPage();
    page.cells[0][0] = Cell{'x', c.attribute};
    AnsiReplayer t;
    t.replay(render(r, page));
    EXPECT_EQ(t.cells[0][0].fore, c.fore) << int(c.attribute);
    EXPECT_EQ(t.cells[0][0].back, c.back) << int(c.attribute);
  }
}

TEST(RendererTest, MonochromeReadsAttributesAsTheMonochromeAdapter) {
  // The background matters only for black on white. 0x1B has foreground 3 with intensity, so it is
  // just bold; 0x31 has foreground 1, so it is underlined.
  struct Case {
    uint8_t attribute;
    bool bold, underline, reverse, shown;
  } cases[] = {
      {0x07, false, false, false, true}, {0x0F, true, false, false, true},  {0x70, false, false, true, true},
      {0x01, false, true, false, true},  {0x09, true, true, false, true},   {0x00, false, false, false, false},
      {0x1B, true, false, false, true},  {0x31, false, true, false, true},
  };
  for (const Case& c : cases) {
    Renderer r(true);
    VideoPage page = blankPage();
    page.cells[3][4] = Cell{'M', c.attribute};
    std::string bytes = render(r, page);
    AnsiReplayer t;
    t.replay(bytes);
    const test::ReplayCell& cell = t.cells[3][4];
    // 39 and 49 are the terminal's default colours.
    EXPECT_EQ(cell.fore, 39) << "no colours";
    EXPECT_EQ(cell.back, 49);
    EXPECT_EQ(cell.bold, c.bold) << int(c.attribute);
    EXPECT_EQ(cell.underline, c.underline) << int(c.attribute);
    EXPECT_EQ(cell.reverse, c.reverse) << int(c.attribute);
    // Black on black is sent as a space, so it stays unseen even though its pen is a plain reset.
    EXPECT_EQ(cell.codePoint, c.shown ? uint32_t{'M'} : uint32_t{' '}) << int(c.attribute);
  }
}

TEST(RendererTest, CursorShapesAsThePcShowsThem) {
  struct Case {
    uint16_t shape;
    uint8_t row;
    bool visible;
    int style;  // 1 block, 3 underline
  } cases[] = {
      {0x0607, 0, true, 3},  {0x0B0C, 0, true, 3}, {0x0C0D, 0, true, 3}, {0x0105, 0, true, 1},
      {0x0309, 0, true, 1},  {0x0007, 0, true, 1}, {0x0FA0, 0, false, 0}, {0x2800, 0, false, 0},
      {0x2607, 0, false, 0}, {0x0706, 0, false, 0}, {0xC607, 0, true, 3},  // bits 6-7 of the start do not count
      {0x0607, 25, false, 0},  // off the screen
  };
  for (const Case& c : cases) {
    Renderer r;
    VideoPage page = blankPage(c.shape);
    page.cursorRow = c.row;
    page.cursorColumn = 7;
    AnsiReplayer t;
    t.replay(render(r, page));
    EXPECT_EQ(t.cursorVisible, c.visible) << std::hex << c.shape;
    if (c.visible) {
      EXPECT_EQ(t.cursorStyle, c.style) << std::hex << c.shape;
      // Drawing leaves the terminal's cursor after the last cell sent, so this shows that it was
      // moved back to the page's position.
      EXPECT_EQ(t.column, 7);
    }
  }
}

TEST(RendererTest, CodePage437ShowsAsUnicode) {
  // The round trip works only if no two codes share a code point; with a duplicate, one of them
  // would come back as the other.
  for (int code = 0x80; code < 256; ++code) {
    EXPECT_EQ(cp437FromCodePoint(kCp437[code]), code) << "each upper character has its own code point";
  }
  Renderer r;
  VideoPage page = blankPage();
  // 0x18 and 0x19 are arrows on the PC but control codes to a terminal, so they must go out as
  // Unicode; 0x00 shows as a space.
  const uint8_t frame[] = {0xC9, 0xCD, 0xBB, 0xBA, 0xC8, 0xBC, 0xC7, 0xC4, 0xB6, 0x18, 0x19, 0x00};
  const uint32_t shown[] = {0x2554, 0x2550, 0x2557, 0x2551, 0x255A, 0x255D, 0x255F, 0x2500, 0x2562, 0x2191, 0x2193, ' '};
  for (int i = 0; i < 12; ++i) page.cells[1][i].character = frame[i];
  AnsiReplayer t;
  t.replay(render(r, page));
  for (int i = 0; i < 12; ++i) EXPECT_EQ(t.cells[1][i].codePoint, shown[i]) << i;
}

TEST(RendererTest, ReleaseLeavesTheFrameAndTheNextFrameIsWhole) {
  Renderer r;
  // The page hides its cursor, yet release() shows it at row 11: the shape is ignored there, only
  // the position counts.
  VideoPage page = blankPage(0x0FA0);
  page.cells[9][29] = Cell{'L', 0x1B};
  page.cursorRow = 11;
  AnsiReplayer t;
  t.replay(kEnterSequence);
  t.replay(render(r, page));
  Output out;
  r.release(page, out);
  std::string released(out.data, out.size);
  t.replay(released);
  EXPECT_EQ(t.cells[9][29].codePoint, uint32_t{'L'}) << "the last frame stays";
  EXPECT_TRUE(t.autowrap);
  EXPECT_TRUE(t.cursorVisible);
  EXPECT_EQ(t.row, 11);
  EXPECT_EQ(t.column, 0);
  EXPECT_TRUE(t.alternateScreen);
  // A child may have written over the screen, so the same page, unchanged, is redrawn from the
  // clear onwards.
  EXPECT_EQ(render(r, page).rfind("\x1b[0m\x1b[2J", 0), 0u);

  t.replay(kLeaveSequence);
  EXPECT_FALSE(t.alternateScreen);
  EXPECT_TRUE(t.cursorVisible);
  EXPECT_EQ(t.unknown, 0);
}

TEST(RendererTest, ATooSmallTerminalGetsAMessage) {
  Renderer r;
  Output out;
  r.tooSmall(20, 70, out);
  AnsiReplayer t;
  t.replay(out.data, out.size);
  // The arguments are rows, then columns, but the message names columns first: 20 and 70 read as
  // 70 x 20.
  EXPECT_EQ(t.rowText(0, 0, 40), "This screen needs 80 x 24 or more;      ");
  EXPECT_EQ(t.rowText(1, 0, 40), "the terminal has 70 x 20.               ");
  EXPECT_EQ(t.rowText(2, 0, 40), "Enlarge it, or press Esc to leave.      ");
  EXPECT_EQ(render(r, blankPage()).rfind("\x1b[0m\x1b[2J", 0), 0u) << "then a full redraw";
  // The exact minimum fits; one row or one column less does not, however large the other dimension
  // is.
  EXPECT_TRUE(Renderer::pageFits(24, 80));
  EXPECT_FALSE(Renderer::pageFits(23, 200));
  EXPECT_FALSE(Renderer::pageFits(60, 79));
}

// Where the 24 rows of a terminal of 24 show the page: the row left out is a
// blank one, the shown cursor never, and between two pages that both fit
// either way the window stays.
TEST(RendererTest, TwentyFourRowsLeaveOutABlankRow) {
  enum Row { blank, text, bar };
  struct Case {
    const char* name;
    Row first, last;
    int cursorRow;  // -1: hidden
    int before;     // the window top the page before left
    int top;
  } cases[] = {
      {"the menu: notice on row 24, row 0 blank", blank, text, -1, 0, 1},
      {"a heading on row 0", text, blank, -1, 1, 0},
      {"both blank: the window stays", blank, blank, -1, 1, 1},
      {"both blank, from the top", blank, blank, -1, 0, 0},
      {"neither blank: row 24 goes", text, text, -1, 1, 0},
      {"a bar across row 24 is not blank", blank, bar, -1, 0, 1},
      {"the cursor on row 24", text, text, 24, 0, 1},
      {"the cursor on row 0", blank, text, 0, 1, 0},
      {"the cursor elsewhere", blank, blank, 11, 1, 1},
  };
  for (const Case& c : cases) {
    Renderer r;
    r.setTerminalSize(24, 80);
    VideoPage before = blankPage();
    // Text on row 24 under a blank row 0 forces the window to 1; otherwise both rows are blank and
    // a new renderer stays at 0.
    if (c.before == 1) before.cells[24][5] = Cell{'x', 0x07};
    render(r, before);
    ASSERT_EQ(r.windowTop(), c.before) << c.name;

    VideoPage page = blankPage(c.cursorRow < 0 ? 0x0FA0 : 0x0607);
    // A hidden cursor is put on row 0 deliberately: if chooseTop() ignored the shape, it would
    // hold the window at 0 and the first case would fail.
    page.cursorRow = static_cast<uint8_t>(c.cursorRow < 0 ? 0 : c.cursorRow);
    page.cells[12][40] = Cell{'M', 0x07};
    for (auto [row, kind] : {std::pair{0, c.first}, std::pair{24, c.last}}) {
      if (kind == text) page.cells[row][14] = Cell{'T', 0x07};
      // The bar is a space in another attribute, so it is visible although the row has no
      // characters.
      if (kind == bar) page.cells[row][30] = Cell{' ', 0x70};
    }
    AnsiReplayer t;
    t.resize(24, 80);
    t.replay(kEnterSequence);
    t.replay(render(r, page));
    EXPECT_EQ(r.windowTop(), c.top) << c.name;
    // Row 12 is inside both windows, so the marker tells how far the picture really shifted:
    // terminal row 12 or 11.
    EXPECT_EQ(t.cells[12 - c.top][40].codePoint, uint32_t{'M'}) << c.name;
    if (c.cursorRow >= 0) {
      EXPECT_EQ(t.row, c.cursorRow - c.top) << c.name;
    }
    EXPECT_EQ(t.unknown, 0);
  }
}

TEST(RendererTest, ALargerTerminalShowsThePageCentredInItsColour) {
  struct Case {
    int rows, columns;
    int top, left;
  } cases[] = {{30, 100, 2, 10}, {29, 99, 2, 9}, {26, 81, 0, 0}, {25, 100, 0, 10}};
  for (const Case& c : cases) {
    Renderer r;
    r.setTerminalSize(c.rows, c.columns);
    VideoPage page = blankPage(0x0607);
    for (auto& row : page.cells) {
      for (Cell& cell : row) cell = Cell{' ', 0x1B};
    }
    page.cells[0][0].character = 'a';
    page.cells[24][79].character = 'z';
    page.cursorRow = 11;
    AnsiReplayer t;
    t.resize(c.rows, c.columns);
    t.replay(kEnterSequence);
    t.replay(render(r, page));
    EXPECT_EQ(t.cells[c.top][c.left].codePoint, uint32_t{'a'}) << c.rows << "x" << c.columns;
    EXPECT_EQ(t.cells[c.top + 24][c.left + 79].codePoint, uint32_t{'z'});
    EXPECT_EQ(t.row, c.top + 11);
    EXPECT_EQ(t.column, c.left);
    // The margins, every cell outside the page, in the page's colour.
    for (int row = 0; row < c.rows; ++row) {
      for (int column = 0; column < c.columns; ++column) {
        EXPECT_EQ(t.cells[row][column].back, 44) << row << "," << column;
      }
    }
    // The page cleared in another colour: the margins follow.
    for (auto& row : page.cells) {
      for (Cell& cell : row) cell.attribute = 0x07;
    }
    // The terminal is not reset between the frames, so the old margins vanish only because a new
    // top left attribute makes place() force a full redraw with its clear.
    t.replay(render(r, page));
    EXPECT_EQ(t.cells[c.rows - 1][c.columns - 1].back, 40) << c.rows << "x" << c.columns;
    EXPECT_EQ(t.cells[0][0].back, 40);
    EXPECT_EQ(t.unknown, 0);
  }
}

TEST(RendererTest, TakingAndHandingBackResetWhatAChildLeft) {
  AnsiReplayer t;
  t.replay("\x1b[5;20r\x1b[?6h\x1b[?1000;1006h\x1b[?2004h\x1b=\x1b[?1h");
  // This proves that the replayer took the modes in; without it the checks below could pass with
  // nothing to reset.
  ASSERT_TRUE(t.originMode && t.bracketedPaste && t.applicationKeypad && t.applicationCursorKeys);
  ASSERT_EQ(t.mouseModes.size(), 2u);
  for (const char* sequence : {kEnterSequence, kLeaveSequence}) {
    // Each sequence starts from its own copy of the altered terminal; otherwise the second would
    // find the modes already reset by the first.
    AnsiReplayer after = t;
    after.replay(sequence);
    EXPECT_EQ(after.scrollTop, 0) << sequence;
    EXPECT_EQ(after.scrollBottom, AnsiReplayer::kRows - 1);
    EXPECT_FALSE(after.originMode);
    EXPECT_TRUE(after.mouseModes.empty());
    EXPECT_FALSE(after.bracketedPaste);
    EXPECT_FALSE(after.applicationKeypad);
    EXPECT_FALSE(after.applicationCursorKeys);
    EXPECT_EQ(after.unknown, 0);
  }
}

}  // namespace
}  // namespace qvx::bios
