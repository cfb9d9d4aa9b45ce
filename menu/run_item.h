// Running a menu row: diskette prompts, finding the program, changing to its
// drive and directory, starting it and waiting, the continuation rows after
// it, the error box and the diskette retry.
#pragma once

#include <string>

#include "menu/locate.h"
#include "menu/menu_table.h"

namespace qvx::menu {

struct MenuSession;

// What runItem returns when the agent is back at the menu; any other value
// is the exit code of the exit row that was chosen.
constexpr int kBackToMenu = -1;

// Runs row `row` and the continuation rows after it; `extra` is a request's
// argument text (nullptr: none).
int runItem(MenuSession& session, int row, const char* extra);

// What prepareProgram came to.
enum class PrepareResult {
  ready,     // `path` holds the program's path; its drive and directory are current
  notFound,  // the program was not found, or the row has nothing to run
  escaped,   // Esc at a diskette prompt
  cannotChange,  // found, but its drive or directory cannot be made current (errno says why)
};

// Asks for diskettes, finds the program, changes drive and directory.
// `looked` gets the places the program was looked for.
PrepareResult prepareProgram(MenuSession& session, const MenuRow& row, std::string& path, Looked* looked = nullptr);

// How findProgram came to a row's program.
enum class FoundProgram {
  notFound,
  asWritten,  // where the menu file says, in the directory it names
  byName,     // by its file name along the steps "WECABP"
};

// Where the menu takes a row's program from at Enter when it names no
// diskette: the program as written when it names a directory that holds it
// (on a hard-disk install), else along the steps "WECABP". `path` gets it
// as a full path, since the program is started after its directory is made
// current; `looked` gets the places looked at.
FoundProgram findProgram(const MenuSession& session, const MenuRow& row, std::string& path,
                         Looked* looked = nullptr);

// The full path a diskette row's program is started under, once the
// diskette is in: exactly where the menu file says (the drive's current
// directory when it names none).
std::string disketteProgramPath(const MenuRow& row);

// The title of the item that row `row` belongs to: its own, or that of the
// nearest row with a title above it; "" when there is none.
std::string itemTitleOf(const MenuTable& table, int row);

}  // namespace qvx::menu
