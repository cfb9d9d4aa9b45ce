// Requests from started programs; see requests.h.
#include "menu/requests.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "menu/front.h"
#include "menu/locate.h"
#include "menu/menu_table.h"
#include "menu/run_item.h"
#include "menu/run_log.h"
#include "menu/session.h"
#include "platform/dos/entries.h"
#include "platform/dos/file_reader.h"
#include "platform/dos/file_trust.h"
#include "platform/dos/mailbox.h"

namespace qvx::menu {
namespace {

constexpr size_t kMessageLine = 79;

// The first line of "MENUMSG.QVX", which is deleted once read; false when
// there is no such file or it cannot be opened. Another user's file, or one
// that others may write, puts their words in the menu's mouth: it is not
// taken, and the run log says so once. One that could not be deleted is
// taken once, not again after every program while it stays as it was.
bool takeMessageFile(MenuSession& session, std::string& request) {
  std::string dir;
  if (!locateFile(session.home, "MENUMSG.QVX", "IECABW", dir)) return false;
  std::string path = dir + "MENUMSG.QVX";
  dos::DosFile file;
  if (!file.open(path.c_str(), true)) return false;
  const dos::FileVersion version = dos::versionOf(file);
  if (version == session.messageFileKept) return false;
  if (const char* why = dos::distrustOf(path.c_str(), file, true)) {
    if (!version.sameFile(session.messageFileRefused)) logMessageFile(session, "refused", path, why);
    session.messageFileRefused = version;
    return false;
  }
  readTextLine(file, request, kMessageLine);
  file.close();
  if (!dos::deleteFile(path.c_str())) {
    logMessageFile(session, "not deleted", path,
                   std::string(std::strerror(errno)) + "; its request was taken, and is not taken again");
    session.messageFileKept = version;
  }
  return true;
}

}  // namespace

int kitChoice(MenuSession& session) { return frontOf(session).chooseKit(session); }

int findRowByProgram(const MenuTable& table, const std::string& text) {
  if (text.empty()) return -1;
  for (int r = 0; r < table.rowCount; ++r) {
    const Field& program = table.rows[static_cast<size_t>(r)].program;
    if (program && program->find(text) != std::string::npos) return r;
  }
  return -1;
}

void rewriteKitRequest(MenuSession& session, std::string& request) {
  if (request.compare(0, 9, "wrapx.exe") != 0 || findRowByProgram(session.table, "pwl.exe") < 0) return;
  std::string argument;
  size_t comma = request.find(',');
  if (comma != std::string::npos) {
    argument = request.substr(comma + 1);
    size_t end = argument.find_first_of("\r\n");
    if (end != std::string::npos) argument.erase(end);
  }
  if (findRowByProgram(session.table, "wrapx") < 0) {
    request = "pwl.exe," + argument;
    return;
  }
  switch (kitChoice(session)) {
    case 0:
      request = "wrapx.exe," + argument;
      break;
    case 1:
      request = "pwl.exe," + argument;
      break;
    default:
      request.clear();
      break;
  }
}

bool mailboxRequest(const uint8_t* mailbox, std::string& request) {
  request = dos::mailboxText(mailbox, dos::kMailboxSize);
  if (request == "QVXMENU") {
    request.clear();
    return false;
  }
  return true;
}

int takeRequest(MenuSession& session) {
  uint8_t mailbox[dos::kMailboxSize] = {};
  std::string request;
  if (dos::readMailbox(mailbox) && mailboxRequest(mailbox, request)) {
    dos::resetMailbox();
  } else if (!takeMessageFile(session, request)) {
    return kBackToMenu;
  }
  if (request.empty()) return kBackToMenu;
  rewriteKitRequest(session, request);
  if (request.empty()) return kBackToMenu;
  size_t comma = request.find(',');
  std::string name = request.substr(0, comma);
  int row = findRowByProgram(session.table, name);
  if (row < 0) return kBackToMenu;
  if (comma == std::string::npos) return runItem(session, row, nullptr);
  std::string argument = request.substr(comma + 1);
  return runItem(session, row, argument.c_str());
}

}  // namespace qvx::menu
