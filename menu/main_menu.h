// The menu screen: the help box, the maker's notice, the boxed item list
// with its heading, and the keys of the main menu.
#pragma once

namespace qvx::menu {

struct ListBox;
struct MenuSession;

// The text at the foot of the menu screen: 54 characters.
extern const char kMakerNotice[];

// The main menu loop: draws the menu, runs the chosen item and any request
// it leaves, and draws the menu again. Returns the exit code once an exit
// item is chosen.
int runMenu(MenuSession& session);

// The main menu's key handler.
int menuKey(MenuSession& session, ListBox& list, int item);

}  // namespace qvx::menu
