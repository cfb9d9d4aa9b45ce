// The menu screen and its keys; see main_menu.h.
#include "menu/main_menu.h"

#include <algorithm>
#include <string>

#include "menu/front.h"
#include "menu/list_box.h"
#include "menu/menu_table.h"
#include "menu/requests.h"
#include "menu/run_item.h"
#include "menu/screen/screen.h"
#include "menu/session.h"
#include "platform/host/ascii.h"

namespace qvx::menu {

const char kMakerNotice[] = "  Copyright (C) 1991-1997 Quorvel Technologies, Inc.  ";
static_assert(sizeof kMakerNotice - 1 == 54);

namespace {

constexpr int kCtrlB = 2;
constexpr int kCtrlF = 6;

// Text cut to `width` characters.
void putClipped(const std::string& text, int width) {
  // A negative width becomes 0 first; cast to size_t as it stands, it would be huge and cut
  // nothing.
  std::string shown = text.substr(0, static_cast<size_t>(std::max(width, 0)));
  putText(shown.c_str());
}

void drawMenuItem(const MenuTable& table, int item, int width) {
  if (item >= table.itemCount) return;
  const MenuRow& row = table.rows[static_cast<size_t>(itemRow(table, item))];
  putClipped(*row.title, width);
}

// `letter` must already be upper case, as menuKey passes it, because only the title's side is
// folded here. Rows with no title or an empty one never match.
bool titleBegins(const MenuTable& table, int row, int letter) {
  const Field& title = table.rows[static_cast<size_t>(row)].title;
  return title && !title->empty() && host::asciiUpper((*title)[0]) == letter;
}

// The item number of a row with a title.
int itemOfRow(const MenuTable& table, int row) {
  // Rows without a title take no item number: with rows titled, untitled, titled, row 2 is item 1.
  int item = 0;
  for (int r = 0; r < row; ++r) {
    if (table.rows[static_cast<size_t>(r)].title) ++item;
  }
  return item;
}

// Moves the bar to the item whose title begins with `letter`: searched from
// after the bar when the bar's own title begins with it, else from the top.
void selectByLetter(const MenuTable& table, ListBox& list, int letter) {
  int start = 0;
  if (titleBegins(table, itemRow(table, list.currentItem), letter)) {
    // After the last item the search starts over at item 0, as there is no next item to ask
    // itemRow for.
    start = list.currentItem == table.itemCount - 1 ? 0 : list.currentItem + 1;
  }
  const int startRow = itemRow(table, start);
  auto scan = [&](int from, int to) {
    for (int r = from; r < to; ++r) {
      if (titleBegins(table, r, letter)) {
        list.currentItem = itemOfRow(table, r);
        return true;
      }
    }
    return false;
  };
  // The second pass covers the rows before the start. With Rates, Reports, Summary and the bar on
  // Reports, R starts at Summary, finds nothing from there down and wraps to Rates. Without a
  // match the bar stays put.
  if (!scan(startRow, table.rowCount) && start != 0) scan(0, startRow);
}

int firstExitItem(const MenuTable& table) {
  for (int k = 0; k < table.itemCount; ++k) {
    if (!table.rows[static_cast<size_t>(itemRow(table, k))].program) return k;
  }
  return table.itemCount - 1;  // the built-in "Exit to DOS"
}

void drawMenuScreen(const MenuSession& session, int top, int left, int width, int visible) {
  const MenuTable& table = session.table;
  clearScreen(session.screenAttr);
  drawBox(20, 16, 48, 4);
  setCursor(21, 18);
  putText("Up=Prior  Down=Next   Home=First  End=Last  ");
  setCursor(22, 18);
  putText("ESC=Exit to DOS   ENTER=Run Selected Program");
  setCursor(24, 14);
  putText(kMakerNotice);
  // The 4 extra rows are two borders, the heading and the divider; the 4 extra columns are a
  // border and a blank on each side. Four items at width 11 make a box of 15 by 8.
  drawBox(top, left, width + 4, visible + 4);
  drawDivider(top + 2, left, width + 2);
  int titleLength = static_cast<int>(table.menuTitle.size());
  setCursor(top + 1, left + 2 + (width - titleLength) / 2);
  putText(table.menuTitle.c_str());
  setCursor(top + 1, left + 2);
  brightenCells(width);
}

}  // namespace

int menuKey(MenuSession& session, ListBox& list, int) {
  int key = getKey(session);
  if (key >= 'a' && key <= 'z') key -= 'a' - 'A';
  // Kept before any return, since runMenu reads it after the list ends to tell a scheme switch
  // from a choice.
  list.lastKey = key;
  if (key >= 'A' && key <= 'Z') {
    selectByLetter(session.table, list, key);
    return kReplyRedraw;
  }
  if (key == kKeyEnter) return kReplyChoose;
  if (key == kCtrlB || key == kCtrlF) {
    // Either key flips the scheme. Leaving the list makes runMenu draw the whole screen again in
    // the new attribute.
    session.monoScheme = !session.monoScheme;
    session.screenAttr = session.monoScheme ? 0x07 : 0x1B;
    return kReplyLeave;
  }
  return kReplyNotHandled;
}

int chooseOnMenuScreen(MenuSession& session, int selection) {
  const MenuTable& table = session.table;
  int width = 9;
  width = std::max(width, static_cast<int>(table.menuTitle.size()));
  for (const MenuRow& row : table.rows) {
    if (row.title) width = std::max(width, static_cast<int>(row.title->size()));
  }
  width = std::min(width, kWidestBox);
  const int visible = std::min(12, table.itemCount);
  const int top = (19 - visible) / 2;
  const int left = (76 - width) / 2;
  for (;;) {
    drawMenuScreen(session, top, left, width, visible);
    ListBox list{static_cast<int16_t>(table.itemCount),
                 static_cast<uint8_t>(visible),
                 static_cast<uint8_t>(width),
                 static_cast<uint8_t>(top + 3),
                 static_cast<uint8_t>(left + 2),
                 0,
                 [&](const ListBox&, int item) { drawMenuItem(table, item, width); },
                 [&](ListBox& l, int item) { return menuKey(session, l, item); }};
    flushKeys();
    const int chosen = runList(session, list, selection);
    // A new scheme: the screen again in it, the bar on the first item.
    if (list.lastKey != kCtrlB && list.lastKey != kCtrlF) return chosen;
    selection = 0;
  }
}

int runMenu(MenuSession& session) {
  const MenuTable& table = session.table;
  MenuFront& front = frontOf(session);
  int selection = 0;
  for (;;) {
    // No answer can come any more (the input has ended): the menu ends as
    // its first exit item ends it, rather than ask again for ever.
    if (front.answersEnded()) return exitCodeOf(table.rows[static_cast<size_t>(itemRow(table, firstExitItem(table)))]);
    int chosen = front.chooseItem(session, selection);
    if (chosen < 0) chosen = firstExitItem(table);
    selection = chosen;
    int outcome = runItem(session, itemRow(table, chosen), nullptr);
    if (outcome != kBackToMenu) return outcome;
    outcome = takeRequest(session);
    if (outcome != kBackToMenu) return outcome;
  }
}

}  // namespace qvx::menu
