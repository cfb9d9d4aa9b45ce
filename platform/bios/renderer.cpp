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
  std::snprintf(text, sizeof text, "\x1b[%d;%dH", row - top_ + rowOffset_ + 1, column + columnOffset_ + 1);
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
  const bool onScreen = rowShown(page.cursorRow) && page.cursorColumn < kColumns;
  if (!onScreen || shapeHidden(page.cursorShape)) {
    if (cursorVisible_ != 0) out.append("\x1b[?25l");
    cursorVisible_ = 0;
    // Hidden, it is still where the page has it (on the highlighted item):
    // screen readers and braille displays follow the terminal's cursor.
    if (onScreen) moveTo(page.cursorRow, page.cursorColumn, out);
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

void Renderer::setTerminalSize(int rows, int columns) {
  if (rows == terminalRows_ && columns == terminalColumns_) return;
  terminalRows_ = rows;
  terminalColumns_ = columns;
  valid_ = false;
}

namespace {

// A row that shows nothing: blanks only, in one attribute throughout.
bool blankRow(const Cell (&row)[kColumns]) {
  for (const Cell& c : row) {
    if ((c.character != ' ' && c.character != 0x00 && c.character != 0xFF) || c.attribute != row[0].attribute)
      return false;
  }
  return true;
}

}  // namespace

// On 24 rows one row of the page is left out: row 24 (the window shows rows
// 0 to 23) or row 0 (rows 1 to 24). The rule:
// 1. The cursor, when shown, is never left out.
// 2. Otherwise a blank row is left out rather than one that shows something.
//    The menu's screens keep row 0 blank (its menu box starts at row 3 at
//    the highest, its help box and the maker's notice take rows 20 to 24;
//    the other boxes and prompts sit in rows 5 to 16), so each shows whole.
// 3. When both are blank the window stays where it is, so going from one
//    screen to the next never shifts the picture by a row; when neither is,
//    row 24 goes (a page's headings start at the top).
int Renderer::chooseTop(const VideoPage& page) const {
  if (!shapeHidden(page.cursorShape) && page.cursorColumn < kColumns) {
    if (page.cursorRow == 0) return 0;
    if (page.cursorRow == kRows - 1) return 1;
  }
  const bool firstBlank = blankRow(page.cells[0]);
  const bool lastBlank = blankRow(page.cells[kRows - 1]);
  if (firstBlank && lastBlank) return top_;
  return firstBlank ? 1 : 0;
}

bool Renderer::place(const VideoPage& page) {
  int top = 0, shown = kRows, rowOffset = 0;
  if (terminalRows_ >= kRows) {
    rowOffset = (terminalRows_ - kRows) / 2;
  } else {
    shown = kMinimumRows;
    top = chooseTop(page);
  }
  const int columnOffset = terminalColumns_ > kColumns ? (terminalColumns_ - kColumns) / 2 : 0;
  const bool margins = terminalRows_ > shown || terminalColumns_ > kColumns;
  const int margin = margins ? page.cells[0][0].attribute : -1;
  const bool moved = top != top_ || shown != shownRows_ || rowOffset != rowOffset_ ||
                     columnOffset != columnOffset_ || margin != marginAttribute_;
  top_ = top;
  shownRows_ = shown;
  rowOffset_ = rowOffset;
  columnOffset_ = columnOffset;
  marginAttribute_ = margin;
  return moved;
}

void Renderer::frame(const VideoPage& page, Output& out) {
  size_t start = out.size;
  if (place(page)) valid_ = false;
  if (!valid_) {
    out.append("\x1b[0m");
    pen_ = -1;
    // The whole terminal cleared in the margins' colour (a terminal clears
    // with the current background), then the page over it.
    if (marginAttribute_ >= 0) setPen(static_cast<uint8_t>(marginAttribute_), out);
    out.append("\x1b[2J");
    row_ = column_ = -1;
    cursorVisible_ = cursorStyle_ = -1;
  }
  for (int row = top_; row < top_ + shownRows_; ++row) {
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
  if (rowShown(page.cursorRow) && page.cursorColumn < kColumns) {
    row_ = column_ = -1;
    moveTo(page.cursorRow, page.cursorColumn, out);
  }
  out.append("\x1b[?25h");
  valid_ = false;
}

void Renderer::tooSmall(int rows, int columns, Output& out) {
  // Short lines, so that most of it shows even on a narrow terminal.
  char text[200];
  std::snprintf(text, sizeof text,
                "\x1b[0m\x1b[2J\x1b[?25l\x1b[1;1HThis screen needs %d x %d or more;"
                "\x1b[2;1Hthe terminal has %d x %d."
                "\x1b[3;1HEnlarge it, or press Esc to leave.",
                kColumns, kMinimumRows, columns, rows);
  out.append(text);
  valid_ = false;
}

}  // namespace qvx::bios
