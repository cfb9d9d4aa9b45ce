// What the agent sees and answers, apart from what the menu does: the menu
// loop, running rows, the diskette checks and requests decide; a front shows
// the outcome and brings back the agent's answer. Two fronts: the painted
// 80x25 screen, and lines (for screen readers, braille displays and
// terminals that cannot place text).
//
// Every text handed to a front is code page 437, as the menu table holds it.
#pragma once

#include <string>

namespace qvx::menu {

struct MenuSession;

// Where a row's run is, for what the screen shows meanwhile.
enum class RunStage {
  searching,  // its program is being looked for
  searched,   // the search is over
  loading,    // the program starts now (the child inherits this screen)
};

// The two items of the Agent Kits box.
extern const char* const kKitItems[2];

class MenuFront {
 public:
  virtual ~MenuFront() = default;

  // The item the agent chooses, offered with `selection` first; -1 to leave
  // as Esc does (the first exit item runs).
  virtual int chooseItem(MenuSession& session, int selection) = 0;
  // No answer can come any more (the input has ended): the menu then ends
  // rather than ask again.
  virtual bool answersEnded() const { return false; }

  virtual void runStage(MenuSession& session, RunStage stage) = 0;
  // Asks for the diskettes named (nullptr: that drive is not asked for);
  // true when the agent says they are in, false to return to the menu.
  virtual bool askDiskettes(MenuSession& session, const std::string* nameA, const std::string* nameB) = 0;
  // A row that could not be run: `program` as written, then `reason`
  // (" not found."). With a `hintDrive` (a diskette install) the agent may
  // put the proper diskette in that drive and ask for another search: true.
  virtual bool reportFailure(MenuSession& session, const std::string& program, const char* reason,
                             char hintDrive) = 0;
  // The Agent Kits choice: 0, 1, or -1 for neither.
  virtual int chooseKit(MenuSession& session) = 0;
  // A fatal error's line, shown until the agent has seen it.
  virtual void showFatal(MenuSession& session, const std::string& line) = 0;
};

// The painted screen, the front of every session that names none.
MenuFront& paintedFront();
// The session's front.
MenuFront& frontOf(MenuSession& session);

}  // namespace qvx::menu
