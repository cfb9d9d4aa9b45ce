// One run of the menu: its table, where it lives, the colour scheme, the menu
// file, and what the exit routine needs. main.cpp owns the one session and
// hands it by reference to start-up, the menu loop, running rows and
// requests; each test builds a fresh one.
#pragma once

#include <cstdint>
#include <string>

#include "menu/locate.h"
#include "menu/menu_table.h"
#include "menu/screen/screen.h"
#include "platform/dos/file_trust.h"

namespace qvx::menu {

class MenuFront;

struct MenuSession {
  MenuTable table;
  MenuHome home;
  // What the agent sees and answers: the painted screen when none is named
  // (front.h).
  MenuFront* front = nullptr;

  // The monochrome scheme: set at start-up from the equipment list, switched
  // by Ctrl-B and Ctrl-F.
  bool monoScheme = false;
  // The attribute screens are cleared with: 0x1B (light cyan on blue), or
  // 0x07 with the monochrome scheme.
  uint8_t screenAttr = 0x07;
  // Flipped by the Insert key; off at start.
  bool insertMode = false;
  // The bar's attribute and the screen attribute it was worked out for, kept
  // from one list to the next; invalid at first, so the first list works it
  // out.
  int barScreenAttr = 0xFFFF;
  uint8_t barAttr = 0;

  // The menu was started from A: on a machine with exactly one diskette drive.
  bool singleDriveOnA = false;
  // As named on the command line, or "QVXMNU.QVX".
  std::string menuFileName = "QVXMNU.QVX";
  // Where the menu file was found: its DOS path and its host path, and the
  // step of the search that found it (0: named by its path, or in a
  // configuration directory).
  std::string menuFilePath;
  std::string menuFileHostPath;
  char menuFileFoundBy = 0;

  // The message file whose request was taken but which could not be
  // deleted, so it is not taken again while it is unchanged; and the last
  // one refused, so the run log says so once.
  dos::FileVersion messageFileKept;
  dos::FileVersion messageFileRefused;

  // The cursor shape at start-up, put back at the end.
  uint16_t savedCursorShape = 0x0607;
  // The exit routine runs once, however the program ends.
  bool exitRoutineDone = false;
  // What the exit routine says on the shell's standard error once the
  // screen is given back (why a fatal screen ended the menu).
  std::string lastWord;
};

// getKey with the session's Insert mode and scheme.
inline int getKey(MenuSession& session) { return getKey(session.insertMode, session.monoScheme); }

}  // namespace qvx::menu
