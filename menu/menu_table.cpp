// The menu file and the menu table; see menu_table.h.
#include "menu/menu_table.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/dos/file_reader.h"
#include "platform/host/memory.h"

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

bool readTextLine(dos::DosFile& file, std::string& line, size_t limit) {
  line.clear();
  bool any = false;
  bool cut = false;
  for (int c = file.getByte(); c >= 0; c = file.getByte()) {
    any = true;
    if (c == '\n') break;
    if (c == 0) cut = true;
    if (!cut && line.size() < limit) line += static_cast<char>(c);
  }
  // A lone CR before the line end (a file written with CR CR LF, or read
  // from a Linux copy) is not part of the text.
  while (!line.empty() && line.back() == '\r') line.pop_back();
  return any;
}

MenuFileError readMenuFile(const char* path, MenuTable& table) {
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
  return readMenuText(file, table);
}

MenuFileError readMenuText(dos::DosFile& file, MenuTable& table) {
  table = MenuTable{};
  table.rows.reserve(kMaxRows);
  std::string line;
  if (readTextLine(file, line, kMaxLine)) table.menuTitle = line.substr(0, kMaxTitle);
  // Once the table is full (its last place is the exit row's) the rest of
  // the file is not read: a huge file costs no more than a full one.
  while (table.rowCount < kMaxRows - 1 && readTextLine(file, line, kMaxLine)) {
    if (line.empty()) continue;
    table.rows.push_back(parseRow(line));
    ++table.rowCount;
    if (table.rows.back().title) ++table.itemCount;
  }
  file.close();
  if (table.itemCount == 0) {
    table = MenuTable{};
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
