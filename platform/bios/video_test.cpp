// The video services on the page model: scrolling to blank, writing with a
// count, positions off the screen, the hidden cursor shapes.
#include "platform/bios/video.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/test_support.h"

namespace qvx::bios {
namespace {

// Drives the services through the cursor and compares the resulting cells directly in the shared
// page. That page outlives each test, so the fixture resets it first, and tests that write without
// placing the cursor rely on starting at the top left.
class VideoTest : public ::testing::Test {
 protected:
  void SetUp() override { resetVideoPage(); }
  Cell at(int row, int column) { return videoPage().cells[row][column]; }
};

TEST_F(VideoTest, ScrollingZeroLinesBlanksTheWindowInTheAttribute) {
  // 2000 is 25 rows of 80, so the whole page is filled before the scroll.
  writeCell('x', 0x4E, 2000);
  scrollUp(0, 0x1B, 0, 0, 24, 79);
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kColumns; ++c) ASSERT_EQ(at(r, c), (Cell{' ', 0x1B}));
  }
  CursorState cur = readCursor();
  EXPECT_EQ(cur.row, 0);
  EXPECT_EQ(cur.column, 0);
}

TEST_F(VideoTest, ScrollingAWindowMovesOnlyItsCells) {
  for (int r = 0; r < kRows; ++r) {
    setCursorPosition(static_cast<uint8_t>(r), 0);
    // Each row gets its own letter, so a letter tells which row a cell came from: 'd' in row 2 was
    // moved up from row 3.
    writeCell(static_cast<uint8_t>('a' + r), 0x07, 80);
  }
  scrollUp(1, 0x70, 2, 10, 4, 12);
  EXPECT_EQ(at(2, 10).character, 'd');
  EXPECT_EQ(at(3, 12).character, 'e');
  EXPECT_EQ(at(4, 11), (Cell{' ', 0x70}));
  EXPECT_EQ(at(2, 9).character, 'c');
  EXPECT_EQ(at(2, 13).character, 'c');
  EXPECT_EQ(at(5, 10).character, 'f');

  // A window beyond the screen is clipped to it; an empty one does nothing.
  scrollUp(0, 0x17, 24, 78, 200, 200);
  EXPECT_EQ(at(24, 79), (Cell{' ', 0x17}));
  // Bottom 4 lies above top 5, so the window is empty and row 5 keeps its letter.
  scrollUp(0, 0x17, 5, 5, 4, 4);
  EXPECT_EQ(at(5, 5).character, 'f');
}

TEST_F(VideoTest, WritesWithACountRunOnAndStopAtThePageEnd) {
  setCursorPosition(0, 78);
  writeCell('A', 0x1B, 3);
  EXPECT_EQ(at(0, 78), (Cell{'A', 0x1B}));
  EXPECT_EQ(at(0, 79), (Cell{'A', 0x1B}));
  EXPECT_EQ(at(1, 0), (Cell{'A', 0x1B}));
  EXPECT_EQ(at(1, 1), Cell{});
  EXPECT_EQ(readCursor().column, 78) << "the cursor does not move";

  setCursorPosition(1, 0);
  writeCharacter('b', 2);
  EXPECT_EQ(at(1, 0), (Cell{'b', 0x1B})) << "the attribute is kept";
  EXPECT_EQ(at(1, 1), (Cell{'b', 0x07}));

  setCursorPosition(24, 79);
  writeCell('z', 0x70, 60000);
  EXPECT_EQ(at(24, 79), (Cell{'z', 0x70}));

  writeCell('q', 0x70, 0);
  EXPECT_EQ(at(24, 79).character, 'z') << "a count of 0 writes nothing";
}

TEST_F(VideoTest, PositionsOffTheScreenAreNeverWritten) {
  VideoPage before = videoPage();
  // The column needs its own check: as a flat index, row 0, column 80 would be row 1, column 0.
  const uint8_t spots[][2] = {{0, 80}, {25, 0}, {255, 255}, {24, 200}};
  for (const auto& s : spots) {
    setCursorPosition(s[0], s[1]);
    writeCell('#', 0x4F, 5);
    writeCharacter('#', 1);
    EXPECT_EQ(readCell(), Cell{});
    EXPECT_EQ(readCursor().row, s[0]);
    EXPECT_EQ(readCursor().column, s[1]);
  }
  // Only the cells are compared, because the cursor has changed.
  EXPECT_EQ(std::memcmp(before.cells, videoPage().cells, sizeof before.cells), 0);
}

TEST_F(VideoTest, TheShapesThePcHides) {
  struct Case {
    uint16_t shape;
    bool hidden;
  } cases[] = {
      {0x0FA0, true},  {0x2800, true},  {0x2000, true}, {0x0607, false}, {0x0105, false},
      {0x0C0D, false}, {0x0309, false}, {0x0706, true}, {0x0707, false}, {0x4607, false},
  };
  for (const Case& c : cases) EXPECT_EQ(shapeHidden(c.shape), c.hidden) << std::hex << c.shape;
}

TEST_F(VideoTest, ThePowerOnShapeFollowsTheVideoMode) {
  {
    test::ScopedEnv noColor("NO_COLOR", "1");
    // The shape is chosen during the reset, so it has to be repeated after the environment
    // changes.
    resetVideoPage();
    EXPECT_EQ(readCursor().shape, kMonoCursorShape);
  }
  test::ScopedEnv noColor("NO_COLOR", nullptr);
  test::ScopedEnv term("TERM", "xterm");
  resetVideoPage();
  EXPECT_EQ(readCursor().shape, kColourCursorShape);
}

}  // namespace
}  // namespace qvx::bios
