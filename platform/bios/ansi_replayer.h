// A small terminal for tests: replays the bytes the renderer sends and keeps
// the screen they leave, so a diff update can be checked against a full
// redraw. It knows exactly the sequences the renderer may send, and the
// modes a child program may leave behind (scroll region, origin mode, mouse
// reporting, bracketed paste, keypad and cursor-key modes), with the effect
// the first two have on where text lands; anything else is counted in
// `unknown`, so a stray byte fails the test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

namespace qvx::bios::test {

struct ReplayCell {
  uint32_t codePoint = ' ';
  int fore = 39;  // SGR colour numbers (39/49: the terminal's default)
  int back = 49;
  bool bold = false;
  bool underline = false;
  bool reverse = false;
  bool operator==(const ReplayCell&) const = default;
};

class AnsiReplayer {
 public:
  static constexpr int kRows = 30;  // larger than the page: writes outside it show
  static constexpr int kColumns = 100;

  // The terminal's size, at most kRows x kColumns (a pseudo-terminal's).
  void resize(int rows, int columns);
  void replay(const std::string& bytes);
  void replay(const char* bytes, size_t size);

  ReplayCell cells[kRows][kColumns];
  int row = 0;
  int column = 0;
  bool cursorVisible = true;
  int cursorStyle = 0;
  bool alternateScreen = false;
  bool autowrap = true;
  int height = kRows;
  int width = kColumns;
  int scrollTop = 0;  // the scroll region, rows counted from 0
  int scrollBottom = kRows - 1;
  bool originMode = false;
  std::set<int> mouseModes;  // the mouse reporting modes set (1000, 1006, ...)
  bool bracketedPaste = false;
  bool applicationKeypad = false;
  bool applicationCursorKeys = false;
  int bells = 0;
  int unknown = 0;

  // The page's part of the screen and the cursor, for comparing two replays.
  bool sameScreen(const AnsiReplayer& other) const;
  // The same over the whole terminal (height x width).
  bool sameTerminal(const AnsiReplayer& other) const;
  // The text of a row of the page (UTF-8).
  std::string rowText(int r, int from = 0, int count = 80) const;

 private:
  void put(uint32_t cp);
  void csi(const std::string& params, char final);
  void privateMode(int mode, bool set);
  void sgr(const std::string& params);
  void lineFeed();
  ReplayCell pen_;
  int state_ = 0;  // 0 text, 1 after Esc, 2 in a CSI
  std::string params_;
  uint32_t utf8_ = 0;
  int utf8Left_ = 0;
};

}  // namespace qvx::bios::test
