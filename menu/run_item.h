// Running a menu row: diskette prompts, finding the program, changing to its
// drive and directory, starting it and waiting, the continuation rows after
// it, the error box and the diskette retry.
#pragma once

#include <string>

#include "menu/menu_table.h"

namespace qvx::menu {

// What runItem returns when the agent is back at the menu; any other value
// is the exit code of the exit row that was chosen.
constexpr int kBackToMenu = -1;

// Runs row `row` and the continuation rows after it; `extra` is a request's
// argument text (nullptr: none).
int runItem(int row, const char* extra);

// Asks for diskettes, finds the program, changes drive and directory.
// 1: `path` holds the program's path; 0: not found (or nothing to run);
// -1: Esc at a diskette prompt.
int prepareProgram(const MenuRow& row, std::string& path);

}  // namespace qvx::menu
