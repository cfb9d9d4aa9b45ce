// The painted front: the boxes of running a row, the diskette prompt, the
// error box, the Agent Kits box and the fatal screen, on the 80x25 page. The
// main menu's own screen is in main_menu.cpp.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "menu/front.h"
#include "menu/list_box.h"
#include "menu/main_menu.h"
#include "menu/screen/screen.h"
#include "menu/session.h"

namespace qvx::menu {

const char* const kKitItems[2] = {" Finale Toolchest ", " Pitchwel         "};

namespace {

void putCentred(int row, const std::string& line) {
  setCursor(row, (80 - static_cast<int>(line.size())) / 2);
  putText(line.c_str());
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

int kitKey(MenuSession& session, ListBox& list) {
  keepKitFrame();
  list.lastKey = getKey(session);
  return list.lastKey == kKeyEnter ? kReplyChoose : kReplyNotHandled;
}

class PaintedFront final : public MenuFront {
 public:
  int chooseItem(MenuSession& session, int selection) override { return chooseOnMenuScreen(session, selection); }

  void runStage(MenuSession& session, RunStage stage) override {
    switch (stage) {
      case RunStage::searching:
        clearScreen(session.screenAttr);
        drawBox(8, 27, 25, 3);
        setCursor(9, 29);
        putText("Searching for Program");
        setCursorShape(hiddenCursorShape);
        setCursor(12, 0);
        break;
      case RunStage::searched:
        clearScreen(session.screenAttr);
        break;
      case RunStage::loading:
        drawBox(8, 31, 19, 3);
        setCursor(9, 33);
        putText("Loading Program");
        setCursor(11, 0);
        break;
    }
  }

  bool askDiskettes(MenuSession& session, const std::string* nameA, const std::string* nameB) override {
    std::vector<std::string> lines = {"Insert"};
    int width = 32;
    if (nameA != nullptr) {
      lines.push_back(*nameA);
      lines.push_back(nameB != nullptr ? "in drive A: and" : "in drive A:");
      width = std::max(width, static_cast<int>(nameA->size()) + 4);
    }
    if (nameB != nullptr) {
      lines.push_back(*nameB);
      lines.push_back("in drive B:");
      width = std::max(width, static_cast<int>(nameB->size()) + 4);
    }
    lines.insert(lines.end(), {"", "Press Enter when ready . . .", "Esc returns to menu."});
    const int height = nameA != nullptr && nameB != nullptr ? 10 : 8;
    const int top = (25 - height) / 2;
    clearScreen(session.screenAttr);
    drawBox(top, (80 - width) / 2, width, height);
    for (size_t i = 0; i < lines.size(); ++i) putCentred(top + 1 + static_cast<int>(i), lines[i]);
    for (;;) {
      const int key = getKey(session);
      if (key == kKeyEsc) return false;
      if (key == kKeyEnter) return true;
    }
  }

  bool reportFailure(MenuSession& session, const std::string& program, const char* reason,
                     char hintDrive) override {
    clearScreen(session.screenAttr);
    drawBox(5, 14, 52, 5);
    setCursor(6, 16);
    // Cut to the box (columns 16 to 63), so that a long program text never
    // runs over its frame and the reason stays in sight.
    constexpr size_t kBoxText = 48;
    std::string shown = program;
    const size_t reasonLength = std::strlen(reason);
    if (shown.size() + reasonLength > kBoxText) shown = shown.substr(0, kBoxText - reasonLength - 3) + "...";
    putText((shown + reason).c_str());
    if (hintDrive != 0) {
      const std::string hint = std::string("Insert proper disk in drive ") + hintDrive + ": and press RETURN.";
      setCursor(7, 16);
      putText(hint.c_str());
    }
    setCursor(8, 16);
    putText(hintDrive != 0 ? "Press ESC" : "Press any key");
    putText(" to return to Menu.");
    const int key = getKey(session);
    return hintDrive != 0 && key != kKeyEsc;
  }

  int chooseKit(MenuSession& session) override {
    clearScreen(session.screenAttr);
    drawBox(8, 30, 20, 6);
    setCursor(9, 31);
    putText("    Agent Kits    ");
    setCursor(9, 31);
    brightenCells(18);
    drawDivider(10, 30, 18);
    ListBox list{2, 2, 18, 11, 31, 0, [](const ListBox&, int item) { putText(kKitItems[item]); },
                 [&session](ListBox& l, int) { return kitKey(session, l); }};
    const int choice = runList(session, list, 0);
    clearScreen(session.screenAttr);
    return choice;
  }

  void showFatal(MenuSession& session, const std::string& message) override {
    clearScreen(0x07);
    // A name too long for the screen would put the box off its left edge: the
    // line is cut to the 80 columns instead.
    const std::string line = message.substr(0, 76);
    const int n = static_cast<int>(line.size());
    const int c = (80 - n) / 2;
    drawBox(8, c - 2, n + 4, 4);
    setCursor(9, c);
    putText(line.c_str());
    setCursor(10, 33);
    putText("Press any key.");
    getKey(session);
  }
};

}  // namespace

MenuFront& paintedFront() {
  static PaintedFront front;
  return front;
}

MenuFront& frontOf(MenuSession& session) { return session.front != nullptr ? *session.front : paintedFront(); }

}  // namespace qvx::menu
