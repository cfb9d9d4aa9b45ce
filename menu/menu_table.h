// The menu definition: the file "QVXMNU.QVX" and the table built from it.
//
// The first line of the file is the menu's heading; every further line is a
// row of up to seven comma-separated fields (no quoting, no trimming; an
// empty field is absent). The built-in "Exit to DOS" row is always last.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qvx::dos {
class DosFile;
}

namespace qvx::menu {

using Field = std::optional<std::string>;

struct MenuRow {
  Field title;       // absent: a continuation row, run after the row above
  Field program;     // absent: an exit row
  Field arguments;   // command-line text; in an exit row its exit code
  Field checkFileA;  // a file on the diskette that promptA names
  Field promptA;     // the diskette that must be in A: first
  Field checkFileB;
  Field promptB;
};

constexpr int kMaxRows = 64;  // the built-in exit row included
constexpr size_t kMaxTitle = 30;
constexpr size_t kMaxLine = 550;

struct MenuTable {
  std::vector<MenuRow> rows;
  int rowCount = 0;
  int itemCount = 0;  // rows with a title, the exit row included
  std::string menuTitle;
};

// Why a menu file could not be taken.
enum class MenuFileError { none, noMemory, cannotOpen, emptyOrInvalid };

// Reads the menu file at `path` (a DOS path) into `table`, built-in exit row
// included. Lines without any text are passed over; a line longer than
// kMaxLine characters keeps its first kMaxLine; rows beyond the table's room
// are passed over. On failure `table` is left empty and errno tells why
// (ENOMEM for no room for the table, the open's error, or 0).
MenuFileError readMenuFile(const char* path, MenuTable& table);
// The same from a file already open in text mode.
MenuFileError readMenuText(dos::DosFile& file, MenuTable& table);

// One line of a text file without its line end: its first `limit`
// characters, cut at a zero byte as the C text it was read into would be.
// False at the end of the file.
bool readTextLine(dos::DosFile& file, std::string& line, size_t limit);

// Splits one row line into its fields.
MenuRow parseRow(const std::string& line);

// The row number of item k (k below itemCount).
int itemRow(const MenuTable& table, int item);

// The exit code an exit row ends the menu with: the leading decimal number of
// its arguments as the standard text-to-integer conversion reads it, 0 when
// there is none.
int exitCodeOf(const MenuRow& row);

}  // namespace qvx::menu
