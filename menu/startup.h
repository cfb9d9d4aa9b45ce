// QVXMENU's start-up, the values it sets for the rest of the program, the
// fatal-error screen and the exit routine that runs at every end.
#pragma once

#include <cstdint>
#include <string>

namespace qvx::menu {

// The attribute screens are cleared with: 0x1B (light cyan on blue), or
// 0x07 with the monochrome scheme.
extern uint8_t screenAttr;
// The menu was started from A: on a machine with exactly one diskette drive.
extern bool singleDriveOnA;
// As named on the command line, or "QVXMNU.QVX".
extern std::string menuFileName;
// Where the menu file was found (drive, directory, final backslash).
extern std::string menuDirectory;

// Start-up up to and including loading the menu: fatal failures end the
// program here. `ownPath` is the program's own host path.
void startMenu(const char* fileName, const std::string& ownPath);

// Shows the fatal screen for `message` (each "$" the menu file name in upper
// case; " ERRNO: " and errno appended when it is not 0) and waits for a key.
void showFatalScreen(const char* message);
// The same, then the end of the program with exit code 1.
[[noreturn]] void fatalMessage(const char* message);

// The exit routine: blank screen in 0x07, cursor at the top left in the shape
// it had at start-up, the mailbox taken down, the terminal given back. Runs
// once, however the program ends.
void exitRoutine();
[[noreturn]] void endProgram(int exitCode);

}  // namespace qvx::menu
