// QVXMENU's start-up, which sets up the session for the rest of the program,
// the fatal-error screen and the exit routine that runs at every end.
#pragma once

#include <string>

#include "menu/locate.h"

namespace qvx::menu {

struct MenuSession;

// Start-up up to and including loading the menu: fatal failures end the
// program here. `ownPath` is the program's own host path; `atExit` is
// registered to run at the program's end at the point where start-up has
// something to put back (it is to call exitRoutine with this session).
void startMenu(MenuSession& session, const char* fileName, const std::string& ownPath, void (*atExit)());

// The menu's home (from `ownPath`), its menu file's name (QVXMNU.QVX when
// `fileName` is nullptr) and where that file is, into `session`; false, with
// every place looked at, when it is nowhere. The one search of the menu and
// of its check.
bool findMenuFile(MenuSession& session, const char* fileName, const std::string& ownPath, Looked& looked);

// Why the menu file that findMenuFile found is not to be used ("writable by
// others", "writable by its group"); "" when it may be. One found through
// "QVX" or in the current directory lies where others may have put it, and
// is refused when others than its owner and root may write it; a site's
// file that only its administrator may write is used.
std::string menuFileRefusal(const MenuSession& session);
// The fatal screen's message for a menu file refused for `why`.
std::string refusalMessage(const std::string& why);

// The variable that tells the programs the menu starts which menu file is in
// use (its host path).
constexpr const char* kMenuFileVariable = "QVXMENUFILE";

// The fatal screen's line for `message`: each "$" the menu file name in
// upper case, " ERRNO: " and `error` appended when it is not 0.
std::string fatalLine(const MenuSession& session, const char* message, int error);
// Shows the fatal screen for `message` (its fatalLine, with errno) and waits
// for a key.
// The line goes to the run log too, with the places in `looked`.
void showFatalScreen(MenuSession& session, const char* message, const Looked& looked = {});
// The same, then the end of the program with exit code 1.
[[noreturn]] void fatalMessage(MenuSession& session, const char* message, const Looked& looked = {});

// The exit routine: blank screen in 0x07, cursor at the top left in the shape
// it had at start-up, the mailbox taken down, the terminal given back. Runs
// once, however the program ends.
void exitRoutine(MenuSession& session);
[[noreturn]] void endProgram(MenuSession& session, int exitCode);

}  // namespace qvx::menu
