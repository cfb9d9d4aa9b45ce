// The scrolling selection list: a descriptor with two callbacks, a bar moved
// with the cursor keys, scroll arrows in the column left of the items. The
// main menu and the Agent Kits box both run on it.
#pragma once

#include <cstdint>
#include <functional>

namespace qvx::menu {

struct MenuSession;

// Replies of a list's key handler.
enum : int {
  kReplyNotHandled = 0,  // 0 or 1: the list's own navigation takes lastKey
  kReplyChoose = 4,
  kReplyRedraw = 8,
  kReplyLeave = 16,  // leave with -1, the bar left painted
};

struct ListBox {
  int16_t itemCount;
  uint8_t visibleRows;
  uint8_t barWidth;
  uint8_t topRow;
  uint8_t leftColumn;  // the column left of it shows the scroll arrows
  int16_t userValue;
  // Writes item `item` at the cursor, which the list has put on the item's
  // row at leftColumn.
  std::function<void(const ListBox& list, int item)> drawItem;
  // Reads a key (into lastKey) and replies; may move the bar by changing
  // currentItem.
  std::function<int(ListBox& list, int item)> handleKey;

  // The item under the bar while the list runs.
  int currentItem = 0;
  // The last key the key handler read.
  int lastKey = 0;
};

// Runs the list with the bar on `start` in the session's scheme; returns the
// chosen item, or -1. currentItem is as it was afterwards; lastKey keeps the
// last key read.
int runList(MenuSession& session, ListBox& box, int start);

// The bar's attribute for a screen attribute: the nibbles swapped, blink and
// intensity cleared; 0x70 with the monochrome scheme unless the screen is
// 0x70 itself.
uint8_t barAttrFor(uint8_t attribute, bool monochrome);

}  // namespace qvx::menu
