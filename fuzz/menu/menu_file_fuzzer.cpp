// Fuzzing the menu file reader: any bytes make a table within its room, with
// the exit row last and every field a text without a zero byte or a line
// end, or no table at all.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "menu/menu_table.h"
#include "platform/dos/file_reader.h"

using namespace qvx::menu;

namespace {

void check(const Field& f) {
  if (!f) return;
  if (f->empty() || f->size() > kMaxLine) std::abort();
  for (char c : *f) {
    if (c == '\0' || c == '\n' || c == ',') std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qvx::dos::DosFile file;
  file.openMemory(data, size, true);
  MenuTable table;
  MenuFileError e = readMenuText(file, table);
  file.close();
  if (e != MenuFileError::none) {
    if (!table.rows.empty()) std::abort();
    return 0;
  }
  if (table.rowCount > kMaxRows || table.rowCount != static_cast<int>(table.rows.size())) std::abort();
  if (table.menuTitle.size() > kMaxTitle || table.itemCount < 2) std::abort();
  if (!table.rows.back().title || *table.rows.back().title != "Exit to DOS" || table.rows.back().program) std::abort();
  for (const MenuRow& row : table.rows) {
    for (const Field* f : {&row.title, &row.program, &row.arguments, &row.checkFileA, &row.promptA, &row.checkFileB,
                           &row.promptB})
      check(*f);
  }
  return 0;
}
