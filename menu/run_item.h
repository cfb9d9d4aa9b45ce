// Running a menu row: diskette prompts, finding the program, changing to its
// drive and directory, starting it and waiting, the continuation rows after
// it, the error box and the diskette retry.
#pragma once

#include <string>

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
};

// Asks for diskettes, finds the program, changes drive and directory.
PrepareResult prepareProgram(MenuSession& session, const MenuRow& row, std::string& path);

}  // namespace qvx::menu
