// Fuzzing the menu file reader: any bytes make a table within its room, with
// the exit row last and every field a text without a zero byte or a line
// end, or no table at all; a check's notes name a line for every row.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "menu/menu_table.h"
#include "platform/dos/file_reader.h"

using namespace qvx::menu;

namespace {

// A field of at most `limit` characters (bytes, or UTF-8 characters).
void check(const Field& f, bool utf8, size_t limit) {
  if (!f) return;
  size_t characters = 0;
  for (char c : *f) characters += !utf8 || (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  if (f->empty() || characters > limit) std::abort();
  for (char c : *f) {
    if (c == '\0' || c == '\n' || c == ',') std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qvx::dos::DosFile file;
  file.openMemory(data, size, true);
  MenuTable table;
  MenuFileNotes notes;
  const bool checking = size % 2 == 1;
  MenuFileError e = readMenuText(file, table, checking ? &notes : nullptr);
  file.close();
  if (e != MenuFileError::none) {
    if (!table.rows.empty()) std::abort();
    return 0;
  }
  if (table.rowCount > kMaxRows || table.rowCount != static_cast<int>(table.rows.size())) std::abort();
  if (table.menuTitle.size() > kMaxTitle || table.itemCount < 2) std::abort();
  if (!table.rows.back().title || *table.rows.back().title != "Exit to DOS" || table.rows.back().program) std::abort();
  if (checking && notes.rowLines.size() != static_cast<size_t>(table.rowCount - 1)) std::abort();
  for (const MenuRow& row : table.rows) {
    // The shown fields are cells; a stand-in may take three for a character.
    for (const Field* f : {&row.title, &row.promptA, &row.promptB}) check(*f, false, table.utf8 ? 3 * kMaxLine : kMaxLine);
    for (const Field* f : {&row.program, &row.arguments, &row.checkFileA, &row.checkFileB}) check(*f, table.utf8, kMaxLine);
  }
  return 0;
}
