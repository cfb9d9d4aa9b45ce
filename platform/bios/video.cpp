// Video page model and video services; see video.h.
#include "platform/bios/video.h"

#include "platform/bios/equipment.h"

namespace qvx::bios {
namespace {

// Holds one page in memory that the services below share and change in place, with no locking.
// Reading and writing cells start from the cursor stored in it, so the position has to be set
// first, and neither moves it. Scrolling takes its own window and leaves the cursor alone.
VideoPage page;

bool onScreen(int row, int column) { return row >= 0 && row < kRows && column >= 0 && column < kColumns; }

// Walks `count` cells from the cursor in reading order, as the BIOS writes a
// repeated character into consecutive video memory.
template <typename Write>
void forCells(uint16_t count, Write write) {
  int row = page.cursorRow;
  int column = page.cursorColumn;
  if (!onScreen(row, column)) return;
  // Running out of rows ends a long count early: from row 24, column 79, a count of 60000 writes
  // one cell.
  for (unsigned n = 0; n < count && row < kRows; ++n) {
    write(page.cells[row][column]);
    if (++column == kColumns) {
      column = 0;
      ++row;
    }
  }
}

}  // namespace

VideoPage& videoPage() { return page; }

void resetVideoPage() {
  page = VideoPage{};
  page.cursorShape = initialVideoModeMonochrome() ? kMonoCursorShape : kColourCursorShape;
}

void scrollUp(uint8_t lines, uint8_t attribute, uint8_t top, uint8_t left, uint8_t bottom, uint8_t right) {
  int last = bottom < kRows ? bottom : kRows - 1;
  int end = right < kColumns ? right : kColumns - 1;
  if (top > last || left > end) return;
  int height = last - top + 1;
  // A shift of the full height puts every source row past the window, so all of it is blanked.
  int shift = (lines == 0 || lines >= height) ? height : lines;
  // Top to bottom, since each source row lies below its target and must be copied before it is
  // overwritten.
  for (int row = top; row <= last; ++row) {
    int from = row + shift;
    for (int column = left; column <= end; ++column) {
      page.cells[row][column] = from <= last ? page.cells[from][column] : Cell{' ', attribute};
    }
  }
}

void setCursorPosition(uint8_t row, uint8_t column) {
  page.cursorRow = row;
  page.cursorColumn = column;
}

void setCursorShape(uint16_t shape) { page.cursorShape = shape; }

CursorState readCursor() { return CursorState{page.cursorRow, page.cursorColumn, page.cursorShape}; }

Cell readCell() {
  if (!onScreen(page.cursorRow, page.cursorColumn)) return Cell{};
  return page.cells[page.cursorRow][page.cursorColumn];
}

void writeCell(uint8_t character, uint8_t attribute, uint16_t count) {
  forCells(count, [&](Cell& c) { c = Cell{character, attribute}; });
}

void writeCharacter(uint8_t character, uint16_t count) {
  forCells(count, [&](Cell& c) { c.character = character; });
}

bool shapeHidden(uint16_t shape) {
  unsigned start = (shape >> 8) & 0xFF;
  // 0x0FA0 leaves end 0 against start 15, so it is hidden.
  unsigned end = shape & 0x1F;
  return (start & 0x20) != 0 || (start & 0x1F) > end;
}

}  // namespace qvx::bios
