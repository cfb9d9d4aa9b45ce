// The menu screen and its keys; see main_menu.h.
#include "menu/main_menu.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "menu/list_box.h"
#include "menu/menu_table.h"
#include "menu/requests.h"
#include "menu/run_item.h"
#include "menu/screen/screen.h"
#include "menu/startup.h"

namespace qvx::menu {

const char kMakerNotice[] = "  Copyright (C) 1991-1997 Quorvel Technologies, Inc.  ";
static_assert(sizeof kMakerNotice - 1 == 54);

namespace {

constexpr int kCtrlB = 2;
constexpr int kCtrlF = 6;
// Titles wider than this would push the box off the 80 columns.
constexpr int kWidestBox = 76;

int boxWidth = 0;

void divider(int row, int column, int inner) {
  setCursor(row, column);
  putChar(0xC7);
  for (int i = 0; i < inner; ++i) putChar(0xC4);
  putChar(0xB6);
}

// Text cut to `width` characters.
void putClipped(const std::string& text, int width) {
  std::string shown = text.substr(0, static_cast<size_t>(std::max(width, 0)));
  putText(shown.c_str());
}

void drawMenuItem(int, int item) {
  if (item >= menuTable.itemCount) return;
  const MenuRow& row = menuTable.rows[static_cast<size_t>(itemRow(item))];
  putClipped(*row.title, boxWidth);
}

char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

bool titleBegins(int row, int letter) {
  const Field& title = menuTable.rows[static_cast<size_t>(row)].title;
  return title && !title->empty() && upper((*title)[0]) == letter;
}

// The item number of a row with a title.
int itemOfRow(int row) {
  int item = 0;
  for (int r = 0; r < row; ++r) {
    if (menuTable.rows[static_cast<size_t>(r)].title) ++item;
  }
  return item;
}

// Moves the bar to the item whose title begins with `letter`: searched from
// after the bar when the bar's own title begins with it, else from the top.
void selectByLetter(int letter) {
  int start = 0;
  if (titleBegins(itemRow(currentItem), letter)) {
    start = currentItem == menuTable.itemCount - 1 ? 0 : currentItem + 1;
  }
  const int startRow = itemRow(start);
  auto scan = [&](int from, int to) {
    for (int r = from; r < to; ++r) {
      if (titleBegins(r, letter)) {
        currentItem = itemOfRow(r);
        return true;
      }
    }
    return false;
  };
  if (!scan(startRow, menuTable.rowCount) && start != 0) scan(0, startRow);
}

int firstExitItem() {
  for (int k = 0; k < menuTable.itemCount; ++k) {
    if (!menuTable.rows[static_cast<size_t>(itemRow(k))].program) return k;
  }
  return menuTable.itemCount - 1;  // the built-in "Exit to DOS"
}

void drawMenuScreen(int top, int left, int width, int visible) {
  clearScreen(screenAttr);
  drawBox(20, 16, 48, 4);
  setCursor(21, 18);
  putText("Up=Prior  Down=Next   Home=First  End=Last  ");
  setCursor(22, 18);
  putText("ESC=Exit to DOS   ENTER=Run Selected Program");
  setCursor(24, 14);
  putText(kMakerNotice);
  drawBox(top, left, width + 4, visible + 4);
  divider(top + 2, left, width + 2);
  int titleLength = static_cast<int>(menuTable.menuTitle.size());
  setCursor(top + 1, left + 2 + (width - titleLength) / 2);
  putText(menuTable.menuTitle.c_str());
  setCursor(top + 1, left + 2);
  brightenCells(width);
}

// The list's arrow column is the frame's left column here: the list blanks
// its two cells whenever it draws, so the frame is put back before each key.
void keepKitFrame() {
  CursorPosition at = getCursor();
  for (int row = 11; row <= 12; ++row) {
    setCursor(row, 30);
    putChar(0xBA);
  }
  setCursor(at.row, at.column);
}

int kitKey(int, int) {
  keepKitFrame();
  lastKey = getKey();
  return lastKey == kKeyEnter ? kReplyChoose : kReplyNotHandled;
}

void drawKitItem(int, int item) { putText(item == 0 ? " Finale Toolchest " : " Pitchwel         "); }

}  // namespace

int menuKey(int, int) {
  int key = getKey();
  if (key >= 'a' && key <= 'z') key -= 'a' - 'A';
  lastKey = key;
  if (key >= 'A' && key <= 'Z') {
    selectByLetter(key);
    return kReplyRedraw;
  }
  if (key == kKeyEnter) return kReplyChoose;
  if (key == kCtrlB || key == kCtrlF) {
    monoScheme = !monoScheme;
    screenAttr = monoScheme ? 0x07 : 0x1B;
    return kReplyLeave;
  }
  return kReplyNotHandled;
}

int runMenu() {
  int width = 9;
  width = std::max(width, static_cast<int>(menuTable.menuTitle.size()));
  for (const MenuRow& row : menuTable.rows) {
    if (row.title) width = std::max(width, static_cast<int>(row.title->size()));
  }
  width = std::min(width, kWidestBox);
  boxWidth = width;
  const int visible = std::min(12, menuTable.itemCount);
  const int top = (19 - visible) / 2;
  const int left = (76 - width) / 2;
  int selection = 0;
  for (;;) {
    drawMenuScreen(top, left, width, visible);
    ListBox list{static_cast<int16_t>(menuTable.itemCount),
                 static_cast<uint8_t>(visible),
                 static_cast<uint8_t>(width),
                 static_cast<uint8_t>(top + 3),
                 static_cast<uint8_t>(left + 2),
                 0,
                 drawMenuItem,
                 menuKey};
    flushKeys();
    int chosen = runList(list, selection);
    if (lastKey == kCtrlB || lastKey == kCtrlF) {
      selection = 0;
      continue;
    }
    if (chosen < 0) chosen = firstExitItem();
    selection = chosen;
    int outcome = runItem(itemRow(chosen), nullptr);
    if (outcome != kBackToMenu) return outcome;
    outcome = takeRequest();
    if (outcome != kBackToMenu) return outcome;
  }
}

int kitChoice() {
  clearScreen(screenAttr);
  drawBox(8, 30, 20, 6);
  setCursor(9, 31);
  putText("    Agent Kits    ");
  setCursor(9, 31);
  brightenCells(18);
  divider(10, 30, 18);
  ListBox list{2, 2, 18, 11, 31, 0, drawKitItem, kitKey};
  int choice = runList(list, 0);
  clearScreen(screenAttr);
  return choice;
}

}  // namespace qvx::menu
