// Fuzzing the request reader: the first 64 bytes are a mailbox, the rest a
// menu file. The request never runs past the mailbox, and the "wrapx.exe"
// rule and the row search hold for any table (the Agent Kits box answers
// from a headless keyboard that types the next input byte).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "menu/menu_table.h"
#include "menu/requests.h"
#include "menu/session.h"
#include "platform/bios/console.h"
#include "platform/dos/file_reader.h"
#include "platform/dos/mailbox.h"
#include "platform/host/clock.h"

using namespace qvx::menu;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < qvx::dos::kMailboxSize) return 0;
  static qvx::bios::HeadlessConsole console;
  static qvx::host::FakeClock clock;
  qvx::bios::setConsole(&console);
  qvx::host::setClock(&clock);

  std::string request;
  bool any = mailboxRequest(data, request);
  if (request.size() > qvx::dos::kMailboxSize || request.find('\0') != std::string::npos) std::abort();
  if (!any && !request.empty()) std::abort();

  MenuSession session;
  static qvx::dos::DosFile file;
  file.openMemory(data + qvx::dos::kMailboxSize, size - qvx::dos::kMailboxSize, true);
  readMenuText(file, session.table);
  file.close();
  console.type(reinterpret_cast<const char*>(data), 4);
  std::string before = request;
  rewriteKitRequest(session, request);
  if (before.rfind("wrapx.exe", 0) != 0 && request != before) std::abort();
  const MenuTable& table = session.table;
  int row = findRowByProgram(table, request.substr(0, request.find(',')));
  if (row >= table.rowCount || (row >= 0 && !table.rows[static_cast<size_t>(row)].program)) std::abort();
  while (console.pending() > 0) console.readKey();
  return 0;
}
