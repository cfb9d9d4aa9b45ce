// QVXMENU --check [MENUFILE], for the people who deploy menu files: reads
// the menu file exactly as the menu would (the same search, the same rules)
// and says where it was found, what each row runs (the file the menu's own
// search and start take), what will fail, and every line the menu passes
// over or cuts. No screen is used.
#pragma once

#include <cstdio>
#include <string>

namespace qvx::menu {

// 0 when the file was found, every program is found and can be run, and
// nothing is passed over, cut or warned of (a program found elsewhere than
// written, a title alone, a drive that stands for no folder); 1 otherwise.
// `ownPath` is the program's own host path.
int checkMenu(const char* fileName, const std::string& ownPath, FILE* out);

}  // namespace qvx::menu
