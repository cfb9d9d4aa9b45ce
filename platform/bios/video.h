// Video page 0 as a model, and the BIOS video services that read and write it.
//
// The page is 25 rows of 80 cells, each a code page 437 character and a PC
// text attribute byte, with a cursor position and shape. The services take
// their arguments as the BIOS takes them in registers (bytes and words), so
// a caller's arithmetic that runs off the screen lands on positions that are
// off the screen, and those are ignored: never written, read as a blank.
// Nothing here draws; a console shows the page (console.h).
#pragma once

#include <cstdint>

namespace qvx::bios {

constexpr int kRows = 25;
constexpr int kColumns = 80;

struct Cell {
  uint8_t character = ' ';
  uint8_t attribute = 0x07;
  bool operator==(const Cell&) const = default;
};

struct VideoPage {
  Cell cells[kRows][kColumns];
  uint8_t cursorRow = 0;
  uint8_t cursorColumn = 0;
  uint16_t cursorShape = 0x0607;  // start scan line high, end scan line low
};

// The BIOS's own shapes at power-on: an underline of the bottom two lines.
constexpr uint16_t kColourCursorShape = 0x0607;
constexpr uint16_t kMonoCursorShape = 0x0B0C;

VideoPage& videoPage();
// Blank page in attribute 0x07, cursor at the top left in the power-on shape
// of the initial video mode (equipment list).
void resetVideoPage();

// Scroll window up (lines 0 blanks the window) and fill the lines it frees
// with blanks in `attribute`. The window is clipped to the screen, as the
// BIOS clips it; an empty window changes nothing.
void scrollUp(uint8_t lines, uint8_t attribute, uint8_t top, uint8_t left, uint8_t bottom, uint8_t right);

void setCursorPosition(uint8_t row, uint8_t column);
void setCursorShape(uint16_t shape);

struct CursorState {
  uint8_t row;
  uint8_t column;
  uint16_t shape;
};
CursorState readCursor();

// Character and attribute at the cursor.
Cell readCell();
// Write `count` cells from the cursor (character and attribute, or the
// character only) without moving the cursor. Like the BIOS, a count runs on
// into the following rows and stops at the end of the page.
void writeCell(uint8_t character, uint8_t attribute, uint16_t count);
void writeCharacter(uint8_t character, uint16_t count);

// True for the shapes the display adapter does not show: bit 5 of the start
// line set, or a start line below the end line (each taken from its low 5
// bits, as the adapter reads them), so 0x2800 and 0x0FA0 hide the cursor.
bool shapeHidden(uint16_t shape);

}  // namespace qvx::bios
