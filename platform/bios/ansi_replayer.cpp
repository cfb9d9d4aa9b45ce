// A small terminal for tests; see ansi_replayer.h.
#include "platform/bios/ansi_replayer.h"

#include <cstdlib>
#include <vector>

namespace qvx::bios::test {
namespace {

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

void AnsiReplayer::replay(const std::string& bytes) { replay(bytes.data(), bytes.size()); }

void AnsiReplayer::replay(const char* bytes, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    uint8_t b = static_cast<uint8_t>(bytes[i]);
    if (state_ == 1) {
      if (b == '[') {
        state_ = 2;
        params_.clear();
      } else {
        ++unknown;
        state_ = 0;
      }
      continue;
    }
    if (state_ == 2) {
      if (b >= 0x40 && b <= 0x7E) {
        csi(params_, static_cast<char>(b));
        state_ = 0;
      } else {
        params_ += static_cast<char>(b);
      }
      continue;
    }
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
      if (row < kRows - 1) ++row;
    } else if (b >= 0xE0) {
      utf8_ = b & 0x0F;
      utf8Left_ = 2;
    } else if (b >= 0xC0) {
      utf8_ = b & 0x1F;
      utf8Left_ = 1;
    } else if (b >= 0x20 && b < 0x7F) {
      put(b);
    } else {
      ++unknown;
    }
  }
}

void AnsiReplayer::put(uint32_t cp) {
  if (row >= 0 && row < kRows && column >= 0 && column < kColumns) {
    ReplayCell c = pen_;
    c.codePoint = cp;
    cells[row][column] = c;
  }
  if (column < kColumns - 1) {
    ++column;
  } else if (autowrap && row < kRows - 1) {
    column = 0;
    ++row;
  }
}

void AnsiReplayer::csi(const std::string& params, char final) {
  if (params == "?25" && (final == 'h' || final == 'l')) {
    cursorVisible = final == 'h';
  } else if (params == "?7" && (final == 'h' || final == 'l')) {
    autowrap = final == 'h';
  } else if (params == "?1049" && (final == 'h' || final == 'l')) {
    alternateScreen = final == 'h';
  } else if (final == 'H') {
    std::vector<int> n = numbers(params);
    row = (n.size() > 0 && n[0] > 0 ? n[0] : 1) - 1;
    column = (n.size() > 1 && n[1] > 0 ? n[1] : 1) - 1;
  } else if (final == 'J' && params == "2") {
    for (auto& r : cells) {
      for (ReplayCell& c : r) c = ReplayCell{' ', pen_.fore, pen_.back, false, false, false};
    }
  } else if (final == 'm') {
    sgr(params);
  } else if (final == 'q' && !params.empty() && params.back() == ' ') {
    cursorStyle = std::atoi(params.c_str());
  } else {
    ++unknown;
  }
}

void AnsiReplayer::sgr(const std::string& params) {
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

bool AnsiReplayer::sameScreen(const AnsiReplayer& other) const {
  for (int r = 0; r < 25; ++r) {
    for (int c = 0; c < 80; ++c) {
      if (!(cells[r][c] == other.cells[r][c])) return false;
    }
  }
  if (cursorVisible != other.cursorVisible) return false;
  return !cursorVisible || (row == other.row && column == other.column && cursorStyle == other.cursorStyle);
}

std::string AnsiReplayer::rowText(int r, int from, int count) const {
  std::string out;
  for (int c = from; c < from + count && c < kColumns; ++c) {
    uint32_t cp = cells[r][c].codePoint;
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

}  // namespace qvx::bios::test
