// The menu screen: the help box, the maker's notice, the boxed item list
// with its heading, the keys of the main menu, and the Agent Kits box.
#pragma once

namespace qvx::menu {

// The text at the foot of the menu screen: 54 characters.
extern const char kMakerNotice[];

// The main menu loop: draws the menu, runs the chosen item and any request
// it leaves, and draws the menu again. Returns the exit code once an exit
// item is chosen.
int runMenu();

// The main menu's key handler.
int menuKey(int userValue, int item);

// The Agent Kits box: 0 (" Finale Toolchest "), 1 (" Pitchwel "), or -1
// for Esc.
int kitChoice();

}  // namespace qvx::menu
