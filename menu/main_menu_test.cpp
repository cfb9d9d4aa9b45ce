// The menu screen as the agent sees it at each key: the boxes and texts, the
// bar and its colours, scrolling and the arrows, first letters, the scheme
// keys and the beeps.
#include <gtest/gtest.h>

#include "menu/main_menu.h"
#include "menu/menu_table.h"
#include "platform/bios/speaker.h"
#include "menu/menu_fixture_test.h"

namespace qvx::menu::menutest {
namespace {

using MenuScreen = MenuTest;

// A menu of exit items only, so choosing one ends the loop at once.
std::string exitItems(const std::vector<std::string>& titles, const std::string& heading = "Menu") {
  std::string text = heading + "\n";
  for (size_t i = 0; i < titles.size(); ++i) text += titles[i] + ",," + std::to_string(10 + i) + "\n";
  return text;
}

std::vector<std::string> numbered(int count) {
  std::vector<std::string> titles;
  for (int i = 0; i < count; ++i) titles.push_back("Item " + std::to_string(i));
  return titles;
}

// The screen row of the bar (cells in 0x31 at the list's column).
int barRow(const bios::VideoPage& page, int column) {
  for (int r = 0; r < 25; ++r) {
    if (page.cells[r][column].attribute == 0x31) return r;
  }
  return -1;
}

TEST_F(MenuScreen, ThreeItemsMakeAFourRowBoxAndTheBarWrapsAround) {
  loadMenu(exitItems({"Alpha", "Beta", "Gamma"}));
  script({kUp, kDown, kEnter});
  EXPECT_EQ(runMenu(session), 10) << "Enter on Alpha";
  ASSERT_EQ(console.seen.size(), 3u);
  const bios::VideoPage& page = console.seen[0];
  // w = 11 ("Exit to DOS"), V = 4: the box is 15 x 8 from row 7, column 32.
  EXPECT_EQ(text(page, 7, 32, 15), "\xC9" + std::string(13, '\xCD') + "\xBB") << dump(page);
  EXPECT_EQ(text(page, 8, 32, 15), "\xBA    Menu     \xBA");
  EXPECT_TRUE(allAttr(page, 8, 34, 11, 0x1B | 0x08)) << "the heading row is bright";
  EXPECT_EQ(text(page, 9, 32, 15), "\xC7" + std::string(13, '\xC4') + "\xB6");
  EXPECT_EQ(text(page, 10, 32, 15), "\xBA Alpha       \xBA");
  EXPECT_EQ(text(page, 13, 32, 15), "\xBA Exit to DOS \xBA");
  EXPECT_EQ(text(page, 14, 32, 15), "\xC8" + std::string(13, '\xCD') + "\xBC");
  EXPECT_TRUE(allAttr(page, 10, 34, 11, 0x31)) << "the bar on the first item";
  EXPECT_EQ(attr(page, 10, 33), 0x1B);
  EXPECT_EQ(attr(page, 10, 45), 0x1B);
  EXPECT_TRUE(allAttr(page, 11, 34, 11, 0x1B));
  EXPECT_EQ(text(page, 10, 33, 1), " ") << "no arrows when everything shows";
  EXPECT_EQ(text(page, 20, 16, 48), "\xC9" + std::string(46, '\xCD') + "\xBB");
  EXPECT_EQ(text(page, 21, 18, 44), "Up=Prior  Down=Next   Home=First  End=Last  ");
  EXPECT_EQ(text(page, 22, 18, 44), "ESC=Exit to DOS   ENTER=Run Selected Program");
  EXPECT_EQ(text(page, 24, 14, 54), kMakerNotice);
  EXPECT_EQ(barRow(console.seen[1], 34), 13) << "Up on the first item: Exit to DOS";
  EXPECT_EQ(barRow(console.seen[2], 34), 10) << "Down on Exit to DOS: the first item";
  EXPECT_EQ(bios::speakerState().tones, 0);
}

TEST_F(MenuScreen, TwentyItemsScrollTwelveRowsWithArrows) {
  loadMenu(exitItems(numbered(19)));  // and Exit to DOS: 20 items
  std::vector<std::string> presses = {kUp};
  for (int i = 0; i < 11; ++i) presses.push_back(kDown);
  for (const char* k : {kDown, kEnd, kHome, kPgDn, kPgDn, kPgUp, kEnter}) presses.push_back(k);
  script(presses);
  EXPECT_EQ(runMenu(session), 17) << "Enter on item 7 after PgUp";
  // V = 12: top row 3 (box), items from row 6; w = 11, left 32, items at 34.
  const auto& seen = console.seen;
  ASSERT_EQ(seen.size(), 19u);
  EXPECT_EQ(text(seen[0], 17, 33, 1), "\x19") << "a down arrow at the bottom left" << dump(seen[0]);
  EXPECT_EQ(text(seen[0], 6, 33, 1), " ");
  EXPECT_EQ(bios::speakerState().tones, 1) << "Up on the first item beeps";
  EXPECT_EQ(barRow(seen[1], 34), 6) << "and stays";
  EXPECT_EQ(barRow(seen[12], 34), 17) << "the twelfth row";
  EXPECT_EQ(text(seen[12], 17, 34, 7), "Item 11");
  EXPECT_EQ(barRow(seen[13], 34), 17) << "Down scrolls by one";
  EXPECT_EQ(text(seen[13], 17, 34, 7), "Item 12");
  EXPECT_EQ(text(seen[13], 6, 34, 6), "Item 1");
  EXPECT_EQ(text(seen[13], 6, 33, 1), "\x18");
  // End: items 8 to 19, an up arrow, no down arrow.
  EXPECT_EQ(text(seen[14], 6, 34, 6), "Item 8");
  EXPECT_EQ(text(seen[14], 17, 34, 11), "Exit to DOS");
  EXPECT_EQ(barRow(seen[14], 34), 17);
  EXPECT_EQ(text(seen[14], 6, 33, 1), "\x18");
  EXPECT_EQ(text(seen[14], 17, 33, 1), " ");
  // Home; PgDn twice: item 12 among items 8..19, then the last item.
  EXPECT_EQ(barRow(seen[15], 34), 6);
  EXPECT_EQ(text(seen[15], 6, 34, 7), "Item 0 ");
  EXPECT_EQ(text(seen[16], 6, 34, 7), "Item 8 ");
  EXPECT_EQ(barRow(seen[16], 34), 10) << "PgDn from 0: item 12";
  EXPECT_EQ(text(seen[16], 10, 34, 7), "Item 12");
  EXPECT_EQ(barRow(seen[17], 34), 17) << "PgDn near the end: the last item";
  EXPECT_EQ(text(seen[17], 17, 34, 11), "Exit to DOS");
  EXPECT_EQ(barRow(seen[18], 34), 13) << "PgUp: item 7, the list back at the top";
  EXPECT_EQ(text(seen[18], 6, 34, 7), "Item 0 ");
  EXPECT_EQ(bios::speakerState().tones, 1);
}

TEST_F(MenuScreen, FirstLettersMoveTheBarWithoutABeep) {
  loadMenu(exitItems({"Rates", "Reports", "Summary"}));
  script({"r", "r", "s", "x", "R", kEnter});
  EXPECT_EQ(runMenu(session), 10) << "Rates";
  const auto& seen = console.seen;
  ASSERT_EQ(seen.size(), 6u);
  EXPECT_EQ(barRow(seen[1], 34), 11) << "r: the second R";
  EXPECT_EQ(barRow(seen[2], 34), 10) << "r again: back to the first";
  EXPECT_EQ(barRow(seen[3], 34), 12) << "s";
  EXPECT_EQ(barRow(seen[4], 34), 12) << "x begins no title";
  EXPECT_EQ(barRow(seen[5], 34), 10) << "R from Summary: searched from the top";
  EXPECT_EQ(bios::speakerState().tones, 0);
}

TEST_F(MenuScreen, CtrlBAndCtrlFSwitchTheSchemeAndPutTheBarOnTheFirstItem) {
  loadMenu(exitItems({"Alpha", "Beta"}));
  script({kDown, "\x02", kDown, "\x06", kEnter});
  EXPECT_EQ(runMenu(session), 10);
  // Three items: the box from row 8, its heading on row 9, the items from 11.
  const auto& seen = console.seen;
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_TRUE(allAttr(seen[1], 12, 34, 11, 0x31));
  EXPECT_TRUE(allAttr(seen[2], 11, 34, 11, 0x70)) << "monochrome: a reverse bar on item 0" << dump(seen[2]);
  EXPECT_TRUE(allAttr(seen[2], 12, 34, 11, 0x07));
  EXPECT_EQ(attr(seen[2], 0, 0), 0x07);
  EXPECT_EQ(attr(seen[2], 9, 34), 0x0F) << "the heading bright in 0x07";
  EXPECT_TRUE(allAttr(seen[4], 11, 34, 11, 0x31)) << "Ctrl-F: colour again, bar on item 0";
  EXPECT_EQ(attr(seen[4], 0, 0), 0x1B);
  EXPECT_FALSE(session.monoScheme);
}

TEST_F(MenuScreen, TheWidestTitleSetsTheBox) {
  std::string forty(40, 'W');
  loadMenu(exitItems({forty, "Short"}));
  script({kEnter});
  runMenu(session);
  const bios::VideoPage& page = console.seen[0];
  // V = 3: the box from row 8, 44 wide from column 18.
  EXPECT_EQ(text(page, 8, 18, 1), "\xC9") << dump(page);
  EXPECT_EQ(text(page, 8, 61, 1), "\xBB");
  EXPECT_EQ(text(page, 11, 20, 40), forty);
}

TEST_F(MenuScreen, KeysWithoutAMeaningBeepAndEscTakesTheFirstExitItem) {
  loadMenu("Menu\nRun,nothing-here.exe\nLeave early,,7\nLater,,8\n");
  script({"5", "\x1b[15~", kEsc});
  EXPECT_EQ(runMenu(session), 7) << "the file's own exit item comes before Exit to DOS";
  EXPECT_EQ(bios::speakerState().tones, 2);
}

}  // namespace
}  // namespace qvx::menu::menutest
