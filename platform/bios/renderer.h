// Shows the video page on an ANSI terminal. Pure: it keeps the last frame it
// produced and turns the next page into the bytes that bring the terminal from
// one to the other, so the bytes can be checked without a terminal.
//
// - Only the cells that changed since the last frame are sent; the first
//   frame, and the first after invalidate(), clears and sends every cell.
// - Colours: foreground and background from the attribute's nibbles in the 16
//   ANSI colours, intensity as the bright foreground, blink as the bright
//   background (as the PC shows it with blinking turned off).
// - Monochrome (the initial video mode says so: NO_COLOR or TERM=dumb): the
//   attribute is read as a monochrome adapter reads it and shown without
//   colour: reverse for a black-on-white attribute, underline for foreground
//   1, bold for intensity, nothing for black on black.
// - Characters are code page 437, sent as UTF-8.
// - The cursor is hidden for the shapes the PC hides (shapeHidden) and when it
//   is off the screen; otherwise it blinks as a block, or as an underline for
//   a shape of at most two scan lines (the BIOS's own 0x0607 and 0x0B0C).
//   Shown or hidden, every frame ends with the terminal's cursor where the
//   page's is, when that is on the screen.
// - Placement on the terminal: a larger terminal shows the page centred (rows
//   offset by (H - 25) / 2, columns by (W - 80) / 2, rounded down), the rest
//   in the colour of the page's top left cell, the colour it was cleared
//   with. A terminal of 24 rows shows 24 rows of the page (see
//   windowTop). Anything smaller is too small (pageFits).
// Autowrap must be off (the enter sequence turns it off) so the last cell of
// a row never scrolls.
#pragma once

#include <cstddef>

#include "platform/bios/video.h"

namespace qvx::bios {

// Bytes for a terminal, collected so each frame goes out in one write.
struct Output {
  static constexpr size_t kCapacity = 48 * 1024;  // a full frame of worst cells fits
  char data[kCapacity];
  size_t size = 0;
  bool full = false;  // something did not fit and was left out

  void clear() {
    size = 0;
    full = false;
  }
  void append(const char* bytes, size_t n);
  void append(const char* text);
};

// Modes a program may leave set that change where a frame lands or what the
// keys and the mouse send: the scroll region and origin mode; mouse
// reporting (X10, normal, highlight, button and any-motion tracking, and the
// UTF-8, SGR and urxvt encodings); bracketed paste; the application keypad
// and application cursor keys. Taking the terminal and handing it back both
// reset them, so what a child program left garbles no frame and does not
// outlast the menu.
#define QVX_RESET_TERMINAL_MODES                                                                                   \
  "\x1b[r\x1b[?6l\x1b[?9l\x1b[?1000l\x1b[?1001l\x1b[?1002l\x1b[?1003l\x1b[?1005l\x1b[?1006l\x1b[?1015l"         \
  "\x1b[?2004l\x1b>\x1b[?1l"

// Taking and handing back the terminal: the alternate screen with autowrap
// off, and the terminal's own state (attributes, cursor, main screen).
inline constexpr char kEnterSequence[] = "\x1b[?1049h" QVX_RESET_TERMINAL_MODES "\x1b[?7l";
inline constexpr char kLeaveSequence[] = "\x1b[0m\x1b[?25h\x1b[0 q" QVX_RESET_TERMINAL_MODES "\x1b[?7h\x1b[?1049l";
#undef QVX_RESET_TERMINAL_MODES

// The fewest rows that still show every screen of the page whole.
constexpr int kMinimumRows = kRows - 1;

class Renderer {
 public:
  explicit Renderer(bool monochrome = false) : monochrome_(monochrome) {}

  // A terminal of `rows` x `columns` can show the page.
  static bool pageFits(int rows, int columns) { return rows >= kMinimumRows && columns >= kColumns; }

  // The next frame redraws everything (the terminal's contents are unknown).
  void invalidate() { valid_ = false; }
  // The terminal's size (80 x 25 until told): the page is placed on it, and
  // a new size redraws everything.
  void setTerminalSize(int rows, int columns);
  // Appends the bytes that make the terminal show `page`.
  void frame(const VideoPage& page, Output& out);
  // The terminal's normal mode for a child program: plain attributes,
  // autowrap on, the cursor shown where the page has it; the last frame stays.
  void release(const VideoPage& page, Output& out);
  // A clear message for a terminal too small for the page: the size it
  // needs, the size it has, and that Esc leaves.
  void tooSmall(int rows, int columns, Output& out);
  // The first page row the terminal shows.
  int windowTop() const { return top_; }

 private:
  // Where the next frame goes; true when that differs from the last frame.
  bool place(const VideoPage& page);
  int chooseTop(const VideoPage& page) const;
  bool rowShown(int row) const { return row >= top_ && row < top_ + shownRows_; }
  int penFor(uint8_t attribute) const;
  void setPen(uint8_t attribute, Output& out);
  void moveTo(int row, int column, Output& out);
  void drawCell(int row, int column, Cell cell, Output& out);
  void placeCursor(const VideoPage& page, Output& out);

  bool monochrome_;
  bool valid_ = false;
  int terminalRows_ = kRows;
  int terminalColumns_ = kColumns;
  // The placement of the last frame: the page rows shown, from `top_`, at
  // the terminal's row `rowOffset_` and column `columnOffset_`; the margins'
  // attribute (-1 when the page fills the terminal).
  int top_ = 0;
  int shownRows_ = kRows;
  int rowOffset_ = 0;
  int columnOffset_ = 0;
  int marginAttribute_ = -1;
  VideoPage shown_;
  // What the terminal is known to have; -1 when unknown.
  int pen_ = -1;
  int row_ = -1;
  int column_ = -1;
  int cursorVisible_ = -1;
  int cursorStyle_ = -1;
};

}  // namespace qvx::bios
