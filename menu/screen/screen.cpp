// The menu's screen, keyboard and speaker primitives; see screen.h.
#include "menu/screen/screen.h"

#include "platform/bios/console.h"
#include "platform/bios/speaker.h"
#include "platform/bios/video.h"

namespace qvx::menu {
namespace {

uint8_t reg8(int value) { return static_cast<uint8_t>(value); }

// One column to the right. The column is a byte, as in the BIOS: 255 steps
// on to 0, so a line that starts left of the screen (a negative column, 253
// for -3) shows the part of it that falls on the screen.
void stepRight() {
  bios::CursorState c = bios::readCursor();
  bios::setCursorPosition(c.row, static_cast<uint8_t>(c.column + 1));
}

// For `count` cells from the cursor: the character kept, a new attribute.
template <typename NewAttribute>
void recolourCells(int count, NewAttribute attributeFor) {
  for (int i = 0; i < count; ++i) {
    bios::Cell cell = bios::readCell();
    bios::writeCell(cell.character, attributeFor(cell.attribute), 1);
    stepRight();
  }
}

// 0x80 plus the scan code for a key without a character.
int keyCode(bios::Keystroke key) {
  int character = key & 0xFF;
  return character != 0 ? character : 0x80 + (key >> 8);
}

}  // namespace

void clearScreen(uint8_t attribute) { bios::scrollUp(0, attribute, 0, 0, 24, 79); }

void putChar(uint8_t character) {
  bios::writeCharacter(character, 1);
  stepRight();
}

void putText(const char* text) {
  uint16_t saved = bios::readCursor().shape;
  bios::setCursorShape(kWritingCursorShape);
  for (const char* p = text; *p != '\0'; ++p) putChar(static_cast<uint8_t>(*p));
  bios::setCursorShape(saved);
}

void blankCells(int count) {
  if (count <= 0) return;
  bios::writeCharacter(' ', static_cast<uint16_t>(count > 0xFFFF ? 0xFFFF : count));
}

void setCursor(int row, int column) { bios::setCursorPosition(reg8(row), reg8(column)); }

CursorPosition getCursor() {
  bios::CursorState c = bios::readCursor();
  return CursorPosition{c.row, c.column, c.shape};
}

uint16_t setCursorShape(uint16_t shape) {
  uint16_t previous = bios::readCursor().shape;
  bios::setCursorShape(shape);
  return previous;
}

void brightenCells(int count) {
  recolourCells(count, [](uint8_t attribute) { return static_cast<uint8_t>(attribute | 0x08); });
}

void paintCells(int count, uint8_t attribute) {
  recolourCells(count, [attribute](uint8_t) { return attribute; });
}

void drawBox(int top, int left, int width, int height) {
  int right = left + width - 1;
  int bottom = top + height - 1;
  auto line = [&](int row, uint8_t first, uint8_t last) {
    setCursor(row, left);
    putChar(first);
    for (int i = 0; i < width - 2; ++i) putChar(0xCD);
    putChar(last);
  };
  line(top, 0xC9, 0xBB);
  for (int row = top + 1; row <= bottom - 1; ++row) {
    setCursor(row, left);
    putChar(0xBA);
    setCursor(row, right);
    putChar(0xBA);
  }
  line(bottom, 0xC8, 0xBC);
}

void drawDivider(int row, int column, int inner) {
  setCursor(row, column);
  putChar(0xC7);
  for (int i = 0; i < inner; ++i) putChar(0xC4);
  putChar(0xB6);
}

int getKey(bool& insertMode, bool monoScheme) {
  uint16_t noted = bios::readCursor().shape;
  for (;;) {
    int code = keyCode(bios::readKey());
    if (code != kKeyInsert) return code;
    insertMode = !insertMode;
    uint16_t shape = insertMode ? (monoScheme ? 0x0C0D : 0x0607) : (monoScheme ? 0x0309 : 0x0105);
    if (noted != hiddenCursorShape) bios::setCursorShape(shape);
  }
}

void flushKeys() {
  while (bios::keyStatus()) bios::readKey();
}

void tone(unsigned frequency, unsigned hundredths) {
  unsigned long ticks = (static_cast<unsigned long>(hundredths) * 182 + 500) / 1000;
  // Below 19 Hz the divisor does not fit the timer's 16 bits: 0 loads 65536,
  // the lowest tone it makes.
  unsigned divisor = frequency >= 19 ? 1193180u / frequency : 0;
  bios::portOut(0x43, 0xB6);
  bios::portOut(0x42, static_cast<uint8_t>(divisor & 0xFF));
  bios::portOut(0x42, static_cast<uint8_t>(divisor >> 8));
  bios::portOut(0x61, static_cast<uint8_t>(bios::portIn(0x61) | 0x03));
  waitTicks(static_cast<unsigned>(ticks));
  bios::portOut(0x61, static_cast<uint8_t>(bios::portIn(0x61) & ~0x03));
}

void beep() {
  tone(880, 15);
  flushKeys();
}

void waitTicks(unsigned ticks) { bios::waitTimerTicks(ticks); }

}  // namespace qvx::menu
