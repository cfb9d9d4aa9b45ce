// The menu definition: the file "QVXMNU.QVX" and the table built from it.
//
// The first line of the file is the menu's heading; every further line is a
// row of up to seven comma-separated fields (no quoting, no trimming; an
// empty field is absent). The built-in "Exit to DOS" row is always last.
//
// A file is code page 437, byte for byte, unless its bytes are UTF-8 with at
// least one character beyond ASCII (written with a Linux editor). Then the
// texts that are shown (the heading, the titles and the diskette names)
// become code page 437 cells, a character at a time, before anything is cut
// to its width; the fields that name files or are handed to programs (the
// program, its arguments, the check files) keep their UTF-8 bytes, since
// that is what the host's file names and programs take.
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
  // The file was read as UTF-8: the fields that are not shown hold UTF-8.
  bool utf8 = false;
};

// Why a menu file could not be taken.
enum class MenuFileError { none, noMemory, cannotOpen, emptyOrInvalid };

// What became of the file's lines, for a check of the file: where each row
// came from, and every line that the table leaves out or cuts.
struct MenuFileNotes {
  struct Note {
    int line;  // in the file, the heading being line 1
    std::string why;
  };
  std::vector<int> rowLines;  // the line of each row of the file
  std::vector<Note> notes;
};

// Reads the menu file at `path` (a DOS path) into `table`, built-in exit row
// included. Lines without any text are passed over; a line longer than
// kMaxLine characters keeps its first kMaxLine; rows beyond the table's room
// are passed over. On failure `table` is left empty and errno tells why
// (ENOMEM for no room for the table, the open's error, or 0). With `notes`,
// the file is read to its end and every line left out or cut is noted.
MenuFileError readMenuFile(const char* path, MenuTable& table, MenuFileNotes* notes = nullptr);
// The same from a file already open in text mode.
MenuFileError readMenuText(dos::DosFile& file, MenuTable& table, MenuFileNotes* notes = nullptr);

// One line of a text file without its line end: its first `limit`
// characters, cut at a zero byte as the C text it was read into would be.
// When the line is UTF-8 (as a file is taken to be), `limit` counts
// characters, never cutting one, and a byte order mark at its start falls
// away; its bytes are kept as they are. False at the end of the file.
bool readTextLine(dos::DosFile& file, std::string& line, size_t limit);

// A title as cells: as it is in the table. A field that keeps the file's
// bytes (a program) as cells, for showing it.
std::string fieldAsCells(const MenuTable& table, const std::string& field);
// A field as the menu file has it, for a reader of UTF-8: a UTF-8 file's
// bytes as they are, a code page 437 file's as the characters they show;
// control characters either way in a visible form (host/visible_text.h).
std::string writtenText(const MenuTable& table, const std::string& field);

// Splits one row line into its fields.
MenuRow parseRow(const std::string& line);

// The row number of item k (k below itemCount).
int itemRow(const MenuTable& table, int item);

// The exit code an exit row ends the menu with: the leading decimal number of
// its arguments as the standard text-to-integer conversion reads it, 0 when
// there is none.
int exitCodeOf(const MenuRow& row);

}  // namespace qvx::menu
