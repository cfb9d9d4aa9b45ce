// QVXMENU's start-up, fatal screen and exit routine; see startup.h.
#include "menu/startup.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "menu/locate.h"
#include "menu/menu_table.h"
#include "menu/screen/screen.h"
#include "platform/bios/console.h"
#include "platform/bios/equipment.h"
#include "platform/dos/drives.h"
#include "platform/dos/mailbox.h"
#include "platform/dos/process.h"

namespace qvx::menu {

uint8_t screenAttr = 0x07;
bool singleDriveOnA = false;
std::string menuFileName = "QVXMNU.QVX";
std::string menuDirectory;

namespace {

uint16_t savedCursorShape = 0x0607;
bool exitRoutineDone = false;

void exitAtEnd() { exitRoutine(); }

std::string upperCase(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// Reads the menu file, or ends the program on the fatal screen.
void loadMenu() {
  std::string path = menuDirectory + menuFileName;
  switch (readMenuFile(path.c_str(), menuTable)) {
    case MenuFileError::none:
      return;
    case MenuFileError::noMemory:
      fatalMessage("Not Enough Memory for Menu");
    case MenuFileError::cannotOpen:
      fatalMessage("Error opening menu file $");
    case MenuFileError::emptyOrInvalid:
      fatalMessage("Menu file $ is empty or invalid.");
  }
}

}  // namespace

void showFatalScreen(const char* message) {
  const int error = errno;
  clearScreen(0x07);
  std::string line;
  const std::string name = upperCase(menuFileName);
  for (const char* p = message; *p != '\0'; ++p) {
    if (*p == '$') {
      line += name;
    } else {
      line += *p;
    }
  }
  if (error != 0) line += " ERRNO: " + std::to_string(error);
  // A name too long for the screen would put the box off its left edge: the
  // line is cut to the 80 columns instead.
  if (line.size() > 76) line.resize(76);
  const int n = static_cast<int>(line.size());
  const int c = (80 - n) / 2;
  drawBox(8, c - 2, n + 4, 4);
  setCursor(9, c);
  putText(line.c_str());
  setCursor(10, 33);
  putText("Press any key.");
  getKey();
}

void fatalMessage(const char* message) {
  showFatalScreen(message);
  endProgram(1);
}

void exitRoutine() {
  if (exitRoutineDone) return;
  exitRoutineDone = true;
  clearScreen(0x07);
  setCursor(0, 0);
  setCursorShape(savedCursorShape);
  dos::removeMailbox();
  bios::endScreen();
}

void endProgram(int exitCode) {
  exitRoutine();
  std::exit(exitCode);
}

void startMenu(const char* fileName, const std::string& ownPath) {
  dos::pointStandardErrorAtNul();
  dos::ignoreInterruptKey();
  const uint16_t equipment = equipmentList();
  monoScheme = (equipment & bios::kEquipVideoMask) == bios::kEquipVideoMono80;
  savedCursorShape = getCursor().shape;
  screenAttr = 0x07;
  // Without a mailbox the menu still runs; started programs then find no
  // menu to leave a request with.
  dos::installMailbox();
  std::atexit(exitAtEnd);
  clearScreen(0x07);
  findHomeDir("BASENAME.EXE", ownPath.c_str());
  if (!monoScheme) screenAttr = 0x1B;
  singleDriveOnA = dos::currentDrive() == 0 && bios::disketteDrives(equipment) == 1;
  menuFileName = fileName != nullptr ? fileName : "QVXMNU.QVX";
  char dir[kPathSize];
  errno = 0;
  if (!locateFile(menuFileName.c_str(), "IECABW", dir)) {
    errno = ENOENT;
    fatalMessage("Cannot find menu file $.");
  }
  menuDirectory = dir;
  loadMenu();
}

}  // namespace qvx::menu
