// The menu screen: the help box, the maker's notice, the boxed item list
// with its heading, and the keys of the main menu.
#pragma once

namespace qvx::menu {

struct ListBox;
struct MenuSession;

// The text at the foot of the menu screen: 54 characters.
extern const char kMakerNotice[];

// The widest the item list's box is made: titles wider than this would push
// it off the 80 columns, so they are cut to it.
constexpr int kWidestBox = 76;

// The main menu loop: offers the menu in the session's front, runs the
// chosen item and any request it leaves, and offers the menu again. Returns
// the exit code once an exit item is chosen.
int runMenu(MenuSession& session);

// The painted main menu: draws the menu screen and runs its list with the
// bar on `selection`; the item chosen, or -1 for Esc.
int chooseOnMenuScreen(MenuSession& session, int selection);

// The main menu's key handler.
int menuKey(MenuSession& session, ListBox& list, int item);

}  // namespace qvx::menu
