// A small terminal for tests: replays the bytes the renderer sends and keeps
// the screen they leave, so a diff update can be checked against a full
// redraw. It knows exactly the sequences the renderer may send; anything
// else is counted in `unknown`, so a stray byte fails the test.
#pragma once

#include <cstddef>
#include <cstdint>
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

  void replay(const std::string& bytes);
  void replay(const char* bytes, size_t size);

  ReplayCell cells[kRows][kColumns];
  int row = 0;
  int column = 0;
  bool cursorVisible = true;
  int cursorStyle = 0;
  bool alternateScreen = false;
  bool autowrap = true;
  int bells = 0;
  int unknown = 0;

  // The page's part of the screen and the cursor, for comparing two replays.
  bool sameScreen(const AnsiReplayer& other) const;
  // The text of a row of the page (UTF-8).
  std::string rowText(int r, int from = 0, int count = 80) const;

 private:
  void put(uint32_t cp);
  void csi(const std::string& params, char final);
  void sgr(const std::string& params);
  ReplayCell pen_;
  int state_ = 0;  // 0 text, 1 after Esc, 2 in a CSI
  std::string params_;
  uint32_t utf8_ = 0;
  int utf8Left_ = 0;
};

}  // namespace qvx::bios::test
