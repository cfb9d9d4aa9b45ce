// The menu's screen, keyboard and speaker primitives. Every one works through
// the BIOS services of platform/bios, one cell at a time; none writes the
// page directly, and none clears or scrolls except clearScreen.
//
// Rows are 0 to 24 and columns 0 to 79; arguments go to the BIOS as its
// registers take them (bytes), so a position computed off the screen stays
// off it and is not drawn.
#pragma once

#include <cstdint>

namespace qvx::menu {

// The shape with which the lists and the search box hide the cursor.
constexpr uint16_t hiddenCursorShape = 0x0FA0;
// The shape while text is written (bit 5 of the start line: cursor off).
constexpr uint16_t kWritingCursorShape = 0x2800;

// Key codes: the character code of a key that has one, else 0x80 plus its
// scan code.
enum : int {
  kKeyEnter = 13,
  kKeyEsc = 27,
  kKeyHome = 199,
  kKeyUp = 200,
  kKeyPgUp = 201,
  kKeyEnd = 207,
  kKeyDown = 208,
  kKeyPgDn = 209,
  kKeyInsert = 210,
};

void clearScreen(uint8_t attribute);
void putChar(uint8_t character);
void putText(const char* text);
void blankCells(int count);
void setCursor(int row, int column);

struct CursorPosition {
  int row;
  int column;
  uint16_t shape;
};
CursorPosition getCursor();

uint16_t setCursorShape(uint16_t shape);
void brightenCells(int count);
void paintCells(int count, uint8_t attribute);
void drawBox(int top, int left, int width, int height);
// The line under a box's heading, joined to the double frame: 0xC7, `inner`
// times 0xC4, 0xB6 from `column`.
void drawDivider(int row, int column, int inner);

// Waits for a key and returns its code. Insert is never returned: it flips
// `insertMode` (off at start) and shows the cursor shape for the mode and the
// scheme (`monoScheme`), unless the cursor is hidden.
int getKey(bool& insertMode, bool monoScheme);
void flushKeys();

void tone(unsigned frequency, unsigned hundredths);
void beep();
void waitTicks(unsigned ticks);

}  // namespace qvx::menu
