// QVXMENU's start-up, fatal screen and exit routine; see startup.h.
#include "menu/startup.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "menu/front.h"
#include "menu/locate.h"
#include "menu/menu_table.h"
#include "menu/run_log.h"
#include "menu/screen/screen.h"
#include "menu/session.h"
#include "platform/bios/console.h"
#include "platform/bios/equipment.h"
#include "platform/dos/drives.h"
#include "platform/dos/file_reader.h"
#include "platform/dos/file_trust.h"
#include "platform/dos/mailbox.h"
#include "platform/dos/process.h"
#include "platform/host/ascii.h"
#include "platform/host/state_dir.h"
#include "platform/host/visible_text.h"

namespace qvx::menu {
namespace {

// Reads the menu file, or ends the program on the fatal screen.
void loadMenu(MenuSession& session) {
  switch (readMenuFile(session.menuFilePath.c_str(), session.table)) {
    case MenuFileError::none:
      return;
    case MenuFileError::noMemory:
      fatalMessage(session, "Not Enough Memory for Menu");
    case MenuFileError::cannotOpen:
      fatalMessage(session, "Error opening menu file $");
    case MenuFileError::emptyOrInvalid:
      fatalMessage(session, "Menu file $ is empty or invalid.");
  }
}

}  // namespace

std::string fatalLine(const MenuSession& session, const char* message, int error) {
  std::string line;
  const std::string name = host::asciiUpper(session.menuFileName);
  for (const char* p = message; *p != '\0'; ++p) {
    if (*p == '$') {
      line += name;
    } else {
      line += *p;
    }
  }
  if (error != 0) line += " ERRNO: " + std::to_string(error);
  return line;
}

void showFatalScreen(MenuSession& session, const char* message, const Looked& looked) {
  const std::string line = fatalLine(session, message, errno);
  // The screen goes with the program; the shell keeps a word of it.
  const std::string log = runLogPath();
  session.lastWord = "QVXMENU: " + host::visibleLine(line);
  if (logFatal(session, line, looked)) {
    session.lastWord += " (run log: " + host::visibleLine(log) + ")";
  } else if (!log.empty()) {
    session.lastWord += " (not in the run log: " + host::visibleLine(log) + " could not be written)";
  }
  session.lastWord += "\n";
  frontOf(session).showFatal(session, line);
}

void fatalMessage(MenuSession& session, const char* message, const Looked& looked) {
  showFatalScreen(session, message, looked);
  endProgram(session, 1);
}

void exitRoutine(MenuSession& session) {
  if (session.exitRoutineDone) return;
  session.exitRoutineDone = true;
  clearScreen(0x07);
  setCursor(0, 0);
  setCursorShape(session.savedCursorShape);
  dos::removeMailbox();
  bios::endScreen();
  if (!session.lastWord.empty()) dos::writeFormerStandardError(session.lastWord);
}

void endProgram(MenuSession& session, int exitCode) {
  exitRoutine(session);
  std::exit(exitCode);
}

bool findMenuFile(MenuSession& session, const char* fileName, const std::string& ownPath, Looked& looked) {
  session.home = findHomeDir("BASENAME.EXE", ownPath.c_str());
  session.menuFileName = fileName != nullptr ? fileName : "QVXMNU.QVX";
  return locateMenuFile(session.home, session.menuFileName, session.menuFilePath, &looked, &session.menuFileFoundBy);
}

std::string refusalMessage(const std::string& why) { return "Menu file $ is " + why + "."; }

std::string menuFileRefusal(const MenuSession& session) {
  if (session.menuFileFoundBy != 'I' && session.menuFileFoundBy != 'W') return "";
  dos::DosFile file;
  if (!file.open(session.menuFilePath.c_str(), true)) return "";  // said when it is read
  const char* why = dos::distrustOf(session.menuFilePath.c_str(), file, false);
  return why != nullptr ? why : "";
}

void startMenu(MenuSession& session, const char* fileName, const std::string& ownPath, void (*atExit)()) {
  // A state directory that is refused is said while standard error is still
  // the terminal's; the run log then goes unwritten.
  (void)host::stateDirectoryUsable(false);
  dos::pointStandardErrorAtNul();
  dos::ignoreInterruptKey();
  const uint16_t equipment = bios::equipmentList();
  session.monoScheme = (equipment & bios::kEquipVideoMask) == bios::kEquipVideoMono80;
  session.savedCursorShape = getCursor().shape;
  session.screenAttr = 0x07;
  // Without a mailbox the menu still runs; started programs then find no
  // menu to leave a request with.
  dos::installMailbox();
  std::atexit(atExit);
  clearScreen(0x07);
  if (!session.monoScheme) session.screenAttr = 0x1B;
  session.singleDriveOnA = dos::currentDrive() == 0 && bios::disketteDrives(equipment) == 1;
  errno = 0;
  Looked looked;
  if (!findMenuFile(session, fileName, ownPath, looked)) {
    errno = ENOENT;
    fatalMessage(session, "Cannot find menu file $.", looked);
  }
  if (!dos::resolvePath(session.menuFilePath.c_str(), session.menuFileHostPath)) session.menuFileHostPath.clear();
  // For the programs it starts (a completion that offers this menu's
  // programs, say).
  if (!session.menuFileHostPath.empty()) setenv(kMenuFileVariable, session.menuFileHostPath.c_str(), 1);
  if (const std::string why = menuFileRefusal(session); !why.empty()) {
    errno = 0;
    fatalMessage(session, refusalMessage(why).c_str());
  }
  loadMenu(session);
}

}  // namespace qvx::menu
