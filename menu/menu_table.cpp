// The menu file and the menu table; see menu_table.h.
#include "menu/menu_table.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/bios/cp437.h"
#include "platform/dos/file_reader.h"
#include "platform/host/memory.h"
#include "platform/host/visible_text.h"

namespace qvx::menu {

namespace {

MenuRow exitToDos() {
  MenuRow row;
  row.title = "Exit to DOS";
  row.arguments = "0";
  return row;
}

}  // namespace

MenuRow parseRow(const std::string& line) {
  Field* fields[7];
  MenuRow row;
  fields[0] = &row.title;
  fields[1] = &row.program;
  fields[2] = &row.arguments;
  fields[3] = &row.checkFileA;
  fields[4] = &row.promptA;
  fields[5] = &row.checkFileB;
  fields[6] = &row.promptB;
  size_t start = 0;
  for (int f = 0; f < 7 && start <= line.size(); ++f) {
    size_t comma = line.find(',', start);
    size_t end = comma == std::string::npos ? line.size() : comma;
    if (end > start) *fields[f] = line.substr(start, end - start);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return row;
}

namespace {

// A line of the file as read, before the encoding is known.
struct RawLine {
  int number = 0;         // counted from 1
  std::string bytes;      // before a zero byte, at most the limit asked for
  bool zeroByte = false;  // the text ended at a zero byte
  bool longer = false;    // it went on past the limit
};

// Room for kMaxLine characters of UTF-8 (at most 4 bytes each).
constexpr size_t kRawLimit = kMaxLine * 4;

bool readRawLine(dos::DosFile& file, RawLine& line, size_t limit) {
  line.bytes.clear();
  line.zeroByte = line.longer = false;
  bool any = false;
  for (int c = file.getByte(); c >= 0; c = file.getByte()) {
    any = true;
    if (c == '\n') break;
    if (c == 0) line.zeroByte = true;
    if (line.zeroByte) continue;
    if (line.bytes.size() < limit) {
      line.bytes += static_cast<char>(c);
    } else if (c != '\r') {
      line.longer = true;
    }
  }
  // A lone CR before the line end (a file written with CR CR LF, or read
  // from a Linux copy) is not part of the text.
  while (!line.bytes.empty() && line.bytes.back() == '\r') line.bytes.pop_back();
  return any;
}

bool isAscii(std::string_view bytes) {
  for (char c : bytes) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// `bytes` without a UTF-8 sequence that the read limit cut short at its end.
std::string_view withoutCutSequence(std::string_view bytes) {
  for (size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
    const auto c = static_cast<unsigned char>(bytes[bytes.size() - back]);
    if ((c & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    const size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    return length > back ? bytes.substr(0, bytes.size() - back) : bytes;
  }
  return bytes;
}

// Whether the lines are UTF-8 text (see isUtf8Text) taken together.
bool linesAreUtf8(const std::vector<RawLine>& lines) {
  bool multiByte = false;
  for (const RawLine& line : lines) {
    std::string_view text = line.longer ? withoutCutSequence(line.bytes) : std::string_view(line.bytes);
    if (isAscii(text)) continue;
    if (!bios::isUtf8Text(text)) return false;
    multiByte = true;
  }
  return multiByte;
}

// The first `limit` characters of UTF-8 bytes; `cut` tells whether any went.
std::string firstCharacters(const std::string& bytes, size_t limit, bool& cut) {
  size_t count = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if ((static_cast<unsigned char>(bytes[i]) & 0xC0) == 0x80) continue;  // inside a character
    if (count++ == limit) {
      cut = true;
      return bytes.substr(0, i);
    }
  }
  return bytes;
}

// A line's text cut to `limit` characters in its encoding.
std::string lineText(const RawLine& line, size_t limit, bool utf8, bool& cut) {
  cut = line.longer;
  if (utf8) return firstCharacters(line.bytes, limit, cut);
  if (line.bytes.size() > limit) cut = true;
  return line.bytes.substr(0, limit);
}

// A field that is shown, as cells. One of nothing but marks that fall away
// stays a field (a title stays a title).
void toCells(Field& field) {
  if (!field) return;
  field = bios::utf8ToCp437(*field);
  if (field->empty()) field = "?";
}

// Whether text follows the seventh comma of a row line (it is not read).
bool textAfterSeventhComma(const std::string& line) {
  size_t at = 0;
  for (int comma = 0; comma < 7; ++comma) {
    at = line.find(',', at);
    if (at == std::string::npos) return false;
    ++at;
  }
  return at < line.size();
}

}  // namespace

bool readTextLine(dos::DosFile& file, std::string& line, size_t limit) {
  RawLine raw;
  bool any = readRawLine(file, raw, limit * 4);
  const bool utf8 = linesAreUtf8({raw});
  bool cut = false;
  line = lineText(raw, limit, utf8, cut);
  if (utf8 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
  return any;
}

std::string fieldAsCells(const MenuTable& table, const std::string& field) {
  return table.utf8 ? bios::utf8ToCp437(field) : field;
}

std::string writtenText(const MenuTable& table, const std::string& field) {
  return table.utf8 ? host::visibleLine(field) : bios::cp437ToUtf8Text(field);
}

MenuFileError readMenuFile(const char* path, MenuTable& table, MenuFileNotes* notes) {
  table = MenuTable{};
  // The room for the whole table is asked for first, as a plain allocation
  // that can fail (and be made to fail in tests) without taking the program
  // down.
  void* room = host::allocateZeroed(sizeof(MenuRow) * kMaxRows);
  if (room == nullptr) {
    errno = ENOMEM;
    return MenuFileError::noMemory;
  }
  std::free(room);
  dos::DosFile file;
  errno = 0;
  if (!file.open(path, true)) return MenuFileError::cannotOpen;
  return readMenuText(file, table, notes);
}

MenuFileError readMenuText(dos::DosFile& file, MenuTable& table, MenuFileNotes* notes) {
  table = MenuTable{};
  table.rows.reserve(kMaxRows);
  auto note = [notes](int line, std::string why) {
    if (notes != nullptr) notes->notes.push_back({line, std::move(why)});
  };
  // The heading and the row lines the table takes, in their bytes, until the
  // encoding is known.
  std::vector<RawLine> lines;
  RawLine line;
  line.number = 1;
  if (readRawLine(file, line, kRawLimit)) lines.push_back(line);
  // Once the table is full (its last place is the exit row's) the rest of
  // the file is not read: a huge file costs no more than a full one. A check
  // reads on, to name every line left out.
  int rows = 0;
  for (int number = 2; notes != nullptr || rows < kMaxRows - 1; ++number) {
    line.number = number;
    if (!readRawLine(file, line, kRawLimit)) break;
    if (line.bytes.empty()) {
      note(number, line.zeroByte ? "no text before a zero byte: passed over" : "an empty line: passed over");
    } else if (rows == kMaxRows - 1) {
      note(number, "past the " + std::to_string(kMaxRows - 1) + "rd row: passed over");
    } else {
      lines.push_back(line);
      ++rows;
    }
  }
  file.close();

  table.utf8 = linesAreUtf8(lines);
  for (const RawLine& raw : lines) {
    bool cut = false;
    std::string text = lineText(raw, kMaxLine, table.utf8, cut);
    if (raw.number == 1) {
      // Cut by cells, once each character is one.
      std::string heading = fieldAsCells(table, text);
      if (heading.size() > kMaxTitle) {
        note(1, "the heading is cut to its first " + std::to_string(kMaxTitle) + " characters");
      }
      table.menuTitle = heading.substr(0, kMaxTitle);
      continue;
    }
    if (cut) note(raw.number, "the line is cut to its first " + std::to_string(kMaxLine) + " characters");
    if (raw.zeroByte) note(raw.number, "the line's text ends at a zero byte; the rest is not read");
    if (textAfterSeventhComma(text)) note(raw.number, "the text after the seventh comma is not read");
    table.rows.push_back(parseRow(text));
    MenuRow& row = table.rows.back();
    if (table.utf8) {
      toCells(row.title);
      toCells(row.promptA);
      toCells(row.promptB);
    }
    ++table.rowCount;
    if (row.title) ++table.itemCount;
    if (notes != nullptr) notes->rowLines.push_back(raw.number);
  }
  if (notes != nullptr) {
    std::stable_sort(notes->notes.begin(), notes->notes.end(),
                     [](const MenuFileNotes::Note& a, const MenuFileNotes::Note& b) { return a.line < b.line; });
  }
  if (table.itemCount == 0) {
    const bool utf8 = table.utf8;
    table = MenuTable{};
    table.utf8 = utf8;
    errno = 0;
    return MenuFileError::emptyOrInvalid;
  }
  table.rows.push_back(exitToDos());
  ++table.rowCount;
  ++table.itemCount;
  table.rows.shrink_to_fit();
  return MenuFileError::none;
}

int itemRow(const MenuTable& table, int item) {
  int seen = -1;
  for (int r = 0; r < table.rowCount; ++r) {
    if (table.rows[static_cast<size_t>(r)].title && ++seen == item) return r;
  }
  return table.rowCount - 1;  // not reached for an item below itemCount
}

int exitCodeOf(const MenuRow& row) {
  if (!row.arguments) return 0;
  const char* p = row.arguments->c_str();
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  long value = 0;
  for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
    if (value < INT_MAX) value = value * 10 + (*p - '0');
  }
  if (value > INT_MAX) value = INT_MAX;  // beyond int the conversion's result is undefined: clamp
  return static_cast<int>(negative ? -value : value);
}

}  // namespace qvx::menu
