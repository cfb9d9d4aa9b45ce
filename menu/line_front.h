// The menu in lines, for people who do not look at a painted screen (a
// screen reader, a braille display) and for terminals that cannot place
// text. The same menu as on the screen, told a line at a time:
//
//   Agent menu
//   1. Convert Vantor illustrations
//   2. Prospects
//   3. Exit to DOS
//   Choose 1 to 3, or q to leave:
//
// An answer is a line: an item's number runs it; q (or the end of input)
// leaves as Esc does; an empty line shows the list again; anything else is
// said to be no item number and asked again. The diskette prompt, the reason
// a program could not run and the Agent Kits choice are lines and questions
// of the same kind. Every question ends its line, the answer following it.
#pragma once

#include <string>
#include <vector>

#include "menu/front.h"

namespace qvx::bios {
class LineConsole;
}

namespace qvx::menu {

class LineFront final : public MenuFront {
 public:
  explicit LineFront(bios::LineConsole& lines) : lines_(lines) {}

  int chooseItem(MenuSession& session, int selection) override;
  bool answersEnded() const override { return ended_; }
  // Nothing to show while a row runs: the program's own output follows.
  void runStage(MenuSession&, RunStage) override {}
  bool askDiskettes(MenuSession& session, const std::string* nameA, const std::string* nameB) override;
  bool reportFailure(MenuSession& session, const std::string& program, const char* reason, char hintDrive) override;
  int chooseKit(MenuSession& session) override;
  void showFatal(MenuSession& session, const std::string& line) override;

 private:
  // The answer to `prompt`, blanks around it dropped; false once the input
  // has ended.
  bool ask(const std::string& prompt, std::string& answer);
  // `heading` and `items` numbered from 1, then `prompt` until an answer
  // names an item (its index) or leaves (-1).
  int chooseNumbered(const std::string& heading, const std::vector<std::string>& items, const std::string& prompt);

  bios::LineConsole& lines_;
  bool ended_ = false;
  // A list was shown before: the next one is set apart by an empty line
  // from what came in between (a program's output).
  bool listedBefore_ = false;
};

}  // namespace qvx::menu
