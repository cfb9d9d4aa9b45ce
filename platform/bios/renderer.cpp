// The video page on an ANSI terminal; see renderer.h.
#include "platform/bios/renderer.h"

#include <cstdio>
#include <cstring>

#include "platform/bios/cp437.h"

namespace qvx::bios {
namespace {

// PC colour order (blue 1, green 2, cyan 3, red 4, ...) to ANSI order.
const int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Pen bits of the monochrome reading of an attribute.
enum : int {
  kMonoPen = 0x100,
  kBold = 1,
  kUnderline = 2,
  kReverse = 4,
  kInvisible = 8,
};

// Blinking block and blinking underline (DECSCUSR): the PC's cursor blinks.
constexpr int kStyleBlock = 1;
constexpr int kStyleUnderline = 3;

}  // namespace

void Output::append(const char* bytes, size_t n) {
  if (n > kCapacity - size) {
    full = true;
    return;
  }
  std::memcpy(data + size, bytes, n);
  size += n;
}

void Output::append(const char* text) { append(text, std::strlen(text)); }

int Renderer::penFor(uint8_t attribute) const {
  if (!monochrome_) return attribute;
  int fore = attribute & 7;
  int back = (attribute >> 4) & 7;
  if (back == 7 && fore == 0) return kMonoPen | kReverse;
  if (fore == 0) return kMonoPen | kInvisible;
  int pen = kMonoPen;
  if (fore == 1) pen |= kUnderline;
  if (attribute & 0x08) pen |= kBold;
  return pen;
}

void Renderer::setPen(uint8_t attribute, Output& out) {
  int pen = penFor(attribute);
  if (pen == pen_) return;
  pen_ = pen;
  char text[32];
  if (!monochrome_) {
    int fore = (attribute & 0x08 ? 90 : 30) + kAnsiColour[attribute & 7];
    int back = (attribute & 0x80 ? 100 : 40) + kAnsiColour[(attribute >> 4) & 7];
    std::snprintf(text, sizeof text, "\x1b[%d;%dm", fore, back);
  } else {
    std::snprintf(text, sizeof text, "\x1b[0%s%s%sm", pen & kBold ? ";1" : "", pen & kUnderline ? ";4" : "",
                  pen & kReverse ? ";7" : "");
  }
  out.append(text);
}

void Renderer::moveTo(int row, int column, Output& out) {
  if (row == row_ && column == column_) return;
  char text[32];
  std::snprintf(text, sizeof text, "\x1b[%d;%dH", row + 1, column + 1);
  out.append(text);
  row_ = row;
  column_ = column;
}

void Renderer::drawCell(int row, int column, Cell cell, Output& out) {
  moveTo(row, column, out);
  setPen(cell.attribute, out);
  char bytes[3];
  uint8_t shown = (pen_ & kMonoPen) && (pen_ & kInvisible) ? ' ' : cell.character;
  out.append(bytes, cp437ToUtf8(shown, bytes));
  // With autowrap off the terminal's cursor stays on the last column.
  column_ = column + 1 < kColumns ? column + 1 : -1;
}

void Renderer::placeCursor(const VideoPage& page, Output& out) {
  bool visible = !shapeHidden(page.cursorShape) && page.cursorRow < kRows && page.cursorColumn < kColumns;
  if (!visible) {
    if (cursorVisible_ != 0) out.append("\x1b[?25l");
    cursorVisible_ = 0;
    return;
  }
  moveTo(page.cursorRow, page.cursorColumn, out);
  unsigned start = (page.cursorShape >> 8) & 0x1F;
  unsigned end = page.cursorShape & 0x1F;
  int style = end - start + 1 <= 2 ? kStyleUnderline : kStyleBlock;
  if (style != cursorStyle_) {
    char text[16];
    std::snprintf(text, sizeof text, "\x1b[%d q", style);
    out.append(text);
    cursorStyle_ = style;
  }
  if (cursorVisible_ != 1) out.append("\x1b[?25h");
  cursorVisible_ = 1;
}

void Renderer::frame(const VideoPage& page, Output& out) {
  size_t start = out.size;
  if (!valid_) {
    out.append("\x1b[0m\x1b[2J");
    pen_ = -1;
    row_ = column_ = -1;
    cursorVisible_ = cursorStyle_ = -1;
  }
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      Cell cell = page.cells[row][column];
      if (valid_ && cell == shown_.cells[row][column]) continue;
      drawCell(row, column, cell, out);
    }
  }
  placeCursor(page, out);
  shown_ = page;
  valid_ = !out.full;
  if (out.full) out.size = start;  // never half a frame; the next one is whole
}

void Renderer::release(const VideoPage& page, Output& out) {
  out.append("\x1b[0m\x1b[?7h\x1b[0 q");
  if (page.cursorRow < kRows && page.cursorColumn < kColumns) {
    row_ = column_ = -1;
    moveTo(page.cursorRow, page.cursorColumn, out);
  }
  out.append("\x1b[?25h");
  valid_ = false;
}

void Renderer::tooSmall(int rows, int columns, Output& out) {
  char text[160];
  std::snprintf(text, sizeof text,
                "\x1b[0m\x1b[2J\x1b[?25l\x1b[1;1HThis screen needs %d x %d; the terminal has %d x %d."
                "\x1b[2;1HPlease enlarge it.",
                kColumns, kRows, columns, rows);
  out.append(text);
  valid_ = false;
}

}  // namespace qvx::bios
