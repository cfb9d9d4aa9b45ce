// A small terminal for tests; see ansi_replayer.h.
#include "platform/bios/ansi_replayer.h"

#include <cstdlib>
#include <vector>

namespace qvx::bios::test {
namespace {

// Splits the parameters at semicolons, with 0 for an empty one. The semicolon added at the end
// flushes the last number: "1;;3" gives 1, 0, 3, and an empty string gives a single 0, which sgr
// takes as a reset.
std::vector<int> numbers(const std::string& params) {
  std::vector<int> out;
  std::string n;
  for (char c : params + ";") {
    if (c == ';') {
      out.push_back(n.empty() ? 0 : std::atoi(n.c_str()));
      n.clear();
    } else {
      n += c;
    }
  }
  return out;
}

}  // namespace

// Sizes above the fixed cell array are cut to it. The scroll region becomes the full height again;
// the cells and the cursor are left as they are.
void AnsiReplayer::resize(int rows, int columns) {
  height = rows < kRows ? rows : kRows;
  width = columns < kColumns ? columns : kColumns;
  scrollTop = 0;
  scrollBottom = height - 1;
}

void AnsiReplayer::replay(const std::string& bytes) { replay(bytes.data(), bytes.size()); }

// Takes the bytes one at a time through three states: 0 for plain text, 1 after an escape, 2
// inside a control sequence. The state, the parameters and a half-read character are members, so a
// sequence may be split between two calls.
void AnsiReplayer::replay(const char* bytes, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    uint8_t b = static_cast<uint8_t>(bytes[i]);
    if (state_ == 1) {
      if (b == '[') {
        state_ = 2;
        params_.clear();
      } else {
        if (b == '=' || b == '>') {
          applicationKeypad = b == '=';
        } else {
          ++unknown;
        }
        state_ = 0;
      }
      continue;
    }
    if (state_ == 2) {
      // A byte from 0x40 to 0x7E ends the sequence. All others are collected, including a leading
      // question mark and the blank before q, which csi looks for.
      if (b >= 0x40 && b <= 0x7E) {
        csi(params_, static_cast<char>(b));
        state_ = 0;
      } else {
        params_ += static_cast<char>(b);
      }
      continue;
    }
    // Each continuation byte adds six bits, and the character is put when none is left to come. E2
    // 95 9F starts with 2, goes to 0x95 and ends as 0x255F.
    if (utf8Left_ > 0) {
      utf8_ = (utf8_ << 6) | (b & 0x3F);
      if (--utf8Left_ == 0) put(utf8_);
      continue;
    }
    if (b == 0x1B) {
      state_ = 1;
    } else if (b == 0x07) {
      ++bells;
    } else if (b == '\r') {  // what a child program writes in the normal mode
      column = 0;
    } else if (b == '\n') {
      lineFeed();
    } else if (b >= 0xE0) {
      utf8_ = b & 0x0F;
      utf8Left_ = 2;
    } else if (b >= 0xC0) {
      utf8_ = b & 0x1F;
      utf8Left_ = 1;
    } else if (b >= 0x20 && b < 0x7F) {
      put(b);
    } else {
      // Other control bytes, and a continuation byte with no lead byte before it, are counted
      // here, so a test can see that something was not understood.
      ++unknown;
    }
  }
}

// Writes the character with the pen's colours and styles, then steps on. In the last column the
// cursor stays without autowrap, so the next character overwrites this one. With autowrap it moves
// to the next line at once, which scrolls when the row is the region's last.
void AnsiReplayer::put(uint32_t cp) {
  if (row >= 0 && row < height && column >= 0 && column < width) {
    ReplayCell c = pen_;
    c.codePoint = cp;
    cells[row][column] = c;
  }
  if (column < width - 1) {
    ++column;
  } else if (autowrap) {
    column = 0;
    lineFeed();
  }
}

// At the bottom of the scroll region the region scrolls up by a line.
void AnsiReplayer::lineFeed() {
  // Only the region's last row scrolls. A cursor below the region moves down as far as the last
  // row of the screen and stays there.
  if (row == scrollBottom) {
    for (int r = scrollTop; r < scrollBottom; ++r) {
      for (int c = 0; c < kColumns; ++c) cells[r][c] = cells[r + 1][c];
    }
    // The new line takes the pen's colours but none of its styles.
    for (ReplayCell& c : cells[scrollBottom]) c = ReplayCell{' ', pen_.fore, pen_.back, false, false, false};
  } else if (row < height - 1) {
    ++row;
  }
}

void AnsiReplayer::privateMode(int mode, bool set) {
  switch (mode) {
    case 1:
      applicationCursorKeys = set;
      break;
    case 6:  // origin mode: rows count from the scroll region's top
      originMode = set;
      // Switching the mode either way also moves the cursor: to the region's top when set, to the
      // top of the screen when reset.
      row = set ? scrollTop : 0;
      column = 0;
      break;
    case 7:
      autowrap = set;
      break;
    case 25:
      cursorVisible = set;
      break;
    case 9:
    case 1000:
    case 1001:
    case 1002:
    case 1003:
    case 1005:
    case 1006:
    case 1015:
      if (set) {
        // Kept as a set, since several mouse modes can be on together and each is switched off by
        // its own number.
        mouseModes.insert(mode);
      } else {
        mouseModes.erase(mode);
      }
      break;
    case 1049:
      alternateScreen = set;
      break;
    case 2004:
      bracketedPaste = set;
      break;
    default:
      ++unknown;
  }
}

void AnsiReplayer::csi(const std::string& params, char final) {
  if (!params.empty() && params[0] == '?' && (final == 'h' || final == 'l')) {
    for (int mode : numbers(params.substr(1))) privateMode(mode, final == 'h');
  } else if (final == 'H') {
    std::vector<int> n = numbers(params);
    // Positions count from 1, and a missing or zero one means 1: "5;10" is row 4, column 9 here,
    // and no parameters give the top left.
    row = (n.size() > 0 && n[0] > 0 ? n[0] : 1) - 1;
    column = (n.size() > 1 && n[1] > 0 ? n[1] : 1) - 1;
    // In origin mode the row counts from the region's top and is held at its bottom. With a region
    // of rows 3 to 10, "5" gives 4 + 3 = 7, and "20" gives 10.
    if (originMode) row = row + scrollTop < scrollBottom ? row + scrollTop : scrollBottom;
    if (row >= height) row = height - 1;
    if (column >= width) column = width - 1;
  } else if (final == 'r') {
    std::vector<int> n = numbers(params);
    int top = (n.size() > 0 && n[0] > 0 ? n[0] : 1) - 1;
    int bottom = (n.size() > 1 && n[1] > 0 ? n[1] : height) - 1;
    if (bottom >= height) bottom = height - 1;
    // A region needs at least two rows; any other request changes nothing. An accepted one also
    // sends the cursor home.
    if (top < bottom) {
      scrollTop = top;
      scrollBottom = bottom;
      row = originMode ? top : 0;
      column = 0;
    }
  } else if (final == 'J' && params == "2") {
    for (auto& r : cells) {
      for (ReplayCell& c : r) c = ReplayCell{' ', pen_.fore, pen_.back, false, false, false};
    }
  } else if (final == 'm') {
    sgr(params);
  } else if (final == 'q' && !params.empty() && params.back() == ' ') {
    // atoi stops at the blank, so "2 q" sets style 2.
    cursorStyle = std::atoi(params.c_str());
  } else {
    ++unknown;
  }
}

void AnsiReplayer::sgr(const std::string& params) {
  // The numbers work in order on the same pen: "0;1;31" clears it, then adds bold and colour 31.
  // Colours are stored as the numbers received, so 31 and 91 stay different.
  for (int n : numbers(params)) {
    if (n == 0) {
      pen_ = ReplayCell{};
    } else if (n == 1) {
      pen_.bold = true;
    } else if (n == 4) {
      pen_.underline = true;
    } else if (n == 7) {
      pen_.reverse = true;
    } else if ((n >= 30 && n <= 37) || (n >= 90 && n <= 97)) {
      pen_.fore = n;
    } else if ((n >= 40 && n <= 47) || (n >= 100 && n <= 107)) {
      pen_.back = n;
    } else {
      ++unknown;
    }
  }
}

namespace {

bool sameCells(const AnsiReplayer& a, const AnsiReplayer& b, int rows, int columns) {
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      if (!(a.cells[r][c] == b.cells[r][c])) return false;
    }
  }
  if (a.cursorVisible != b.cursorVisible) return false;
  // Where a hidden cursor stands, and its style, cannot be seen, so they count only when the
  // cursor is shown. Both sides have the same visibility by now.
  return !a.cursorVisible || (a.row == b.row && a.column == b.column && a.cursorStyle == b.cursorStyle);
}

}  // namespace

// Compares the menu's 25 by 80 cells whatever size either terminal has been given, while
// sameTerminal wants equal sizes and compares just that area.
bool AnsiReplayer::sameScreen(const AnsiReplayer& other) const { return sameCells(*this, other, 25, 80); }

bool AnsiReplayer::sameTerminal(const AnsiReplayer& other) const {
  return height == other.height && width == other.width && sameCells(*this, other, height, width);
}

std::string AnsiReplayer::rowText(int r, int from, int count) const {
  std::string out;
  // A count that runs past the last column is cut there, so the text may be shorter than asked
  // for.
  for (int c = from; c < from + count && c < kColumns; ++c) {
    uint32_t cp = cells[r][c].codePoint;
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      // Three bytes cover the code points up to 0xFFFF, the range that replay decodes: 0x255F goes
      // back to E2 95 9F.
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

}  // namespace qvx::bios::test
