// The scrolling selection list; see list_box.h.
#include "menu/list_box.h"

#include <algorithm>

#include "menu/screen/screen.h"
#include "menu/session.h"

namespace qvx::menu {
namespace {

// Runs a scrolling list until the user chooses, leaves or presses Esc. Each pass of runList first
// fits the window around the bar, then repaints what changed, then calls the list's key handler,
// whose reply either ends the loop, asks for a redraw or hands the key to the built-in navigation.
// The loop remembers the bar row and window last put on screen, so that the old bar can be wiped
// where it really stands.
void paintRow(const ListBox& box, int item, int top, uint8_t attribute) {
  setCursor(box.topRow + item - top, box.leftColumn);
  paintCells(box.barWidth, attribute);
}

}  // namespace

uint8_t barAttrFor(uint8_t attribute, bool monochrome) {
  // Without the exception for 0x70 the bar would look like the screen around it; that value falls
  // through and becomes 0x07. A colour example: 0x1E swaps to 0xE1, and the mask leaves 0x61.
  if (monochrome && attribute != 0x70) return 0x70;
  return static_cast<uint8_t>(((attribute * 16) | (attribute / 16)) & 0x77);
}

int runList(MenuSession& session, ListBox& box, int start) {
  const int n = box.itemCount;
  const int v = box.visibleRows;
  const int savedCurrent = box.currentItem;
  int sel = start;
  int top = 0;
  int shownSel = -1;  // none yet
  int shownTop = 0;
  bool drawAll = true;
  int result = -1;
  bool leaveBar = false;
  for (;;) {
    setCursorShape(hiddenCursorShape);
    // Moves the window no further than needed to hold sel: with v = 10, top 0 and sel 12 give top
    // 3, while top 5 and sel 2 give top 2.
    top = std::max(sel - v + 1, std::min(top, sel));
    if (session.screenAttr != session.barScreenAttr) {
      session.barScreenAttr = session.screenAttr;
      session.barAttr = barAttrFor(session.screenAttr, session.monoScheme);
    }
    if (drawAll || sel != shownSel || top != shownTop) {
      // The old bar is wiped by shownTop, since the screen still has the previous window.
      if (shownSel >= 0) paintRow(box, shownSel, shownTop, static_cast<uint8_t>(session.barScreenAttr));
      paintRow(box, sel, top, session.barAttr);
    }
    if (drawAll || top != shownTop) {
      setCursor(box.topRow, box.leftColumn - 1);
      putChar(top > 0 ? 0x18 : ' ');
      setCursor(box.topRow + v - 1, box.leftColumn - 1);
      putChar(top + v < n ? 0x19 : ' ');
      for (int r = 0; r < v; ++r) {
        setCursor(box.topRow + r, box.leftColumn);
        blankCells(box.barWidth);
        if (top + r < n) box.drawItem(box, top + r);
      }
    }
    setCursor(box.topRow + sel - top, box.leftColumn);
    shownSel = sel;
    shownTop = top;
    box.currentItem = sel;
    drawAll = false;

    int reply = box.handleKey(box, sel);
    // Taken over before the reply is looked at, so a choice returns the item the handler moved to.
    if (box.currentItem != sel) {
      sel = box.currentItem;
      drawAll = true;
    }
    if (reply == kReplyChoose) {
      result = sel;
      break;
    }
    if (reply == kReplyLeave) {
      leaveBar = true;
      break;
    }
    if (reply == kReplyRedraw) {
      drawAll = true;
      continue;
    }
    if (reply != 0 && reply != 1) continue;

    bool beeps = false;
    switch (box.lastKey) {
      case kKeyEsc:
        result = -1;
        break;
      case kKeyHome:
        if (sel == 0) beeps = true; else sel = 0;
        break;
      case kKeyEnd:
        if (sel == n - 1) {
          beeps = true;
        } else {
          sel = n - 1;
          top = std::max(n - v, 0);
        }
        break;
      case kKeyUp:
        // The bar wraps round only when the whole list fits in the window.
        if (sel == 0 && v < n) beeps = true; else sel = sel == 0 ? n - 1 : sel - 1;
        break;
      case kKeyDown:
        if (sel == n - 1 && v < n) beeps = true; else sel = sel == n - 1 ? 0 : sel + 1;
        break;
      case kKeyPgUp:
        if (sel == 0) {
          beeps = true;
        } else {
          top = std::max(top - v, 0);
          sel = sel >= v ? sel - v : 0;
        }
        break;
      case kKeyPgDn:
        if (sel == n - 1) {
          beeps = true;
        } else if (sel < n - v) {
          // With n = 30 and v = 10, sel 5 and top 0 become 15 and 10, so the bar keeps its row.
          sel += v;
          top = std::min(top + v, n - v);
        } else {
          sel = n - 1;
          top = std::max(n - v, 0);
        }
        break;
      default:
        beeps = true;
        break;
    }
    // The break inside the switch left only the switch.
    if (box.lastKey == kKeyEsc) break;
    if (beeps) beep();
  }
  // Uses shownSel, as sel may have moved since the last paint.
  if (!leaveBar) paintRow(box, shownSel, shownTop, session.screenAttr);
  box.currentItem = savedCurrent;
  return result;
}

}  // namespace qvx::menu
