// The menu in lines; see line_front.h.
#include "menu/line_front.h"

#include <string_view>

#include "menu/menu_table.h"
#include "menu/session.h"
#include "platform/bios/line_console.h"

namespace qvx::menu {
namespace {

// Blanks around a text fall away: a title's leading blanks centre it in the
// painted box, but read aloud they are only a pause.
std::string withoutBlanks(std::string_view text) {
  // Both ends are inclusive, hence the + 1: in "  Agent menu  " the text runs from 2 to 11, which
  // is 10 characters. A text of blanks alone has no first character and gives an empty string.
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return "";
  return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

// Compares the whole answer, so it relies on ask() having dropped the blanks: " Q" leaves, "quit"
// does not.
bool leaves(const std::string& answer) { return answer == "q" || answer == "Q"; }

// The item an answer numbers (from 1), or 0.
int itemNumber(const std::string& answer, size_t count) {
  // Four digits at most keep n within 9999, so the sum cannot overflow. "0" and "99999" both give
  // 0, while "02" is item 2.
  if (answer.empty() || answer.size() > 4) return 0;
  int n = 0;
  for (char c : answer) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  return n >= 1 && static_cast<size_t>(n) <= count ? n : 0;
}

// "1 or 2", "1 to 5".
std::string numbers(size_t count) {
  return std::string("1") + (count == 2 ? " or " : " to ") + std::to_string(count);
}

}  // namespace

// On false `answer` is left untouched, so callers test the result before looking at it. ended_ is
// never cleared; answersEnded() passes it on to the menu.
bool LineFront::ask(const std::string& prompt, std::string& answer) {
  lines_.writePrompt(prompt);
  std::string typed;
  if (!lines_.readAnswer(typed)) {
    ended_ = true;
    // The question's line is ended, so that what comes next starts a line
    // of its own.
    lines_.writeLine("");
    return false;
  }
  answer = withoutBlanks(typed);
  return true;
}

int LineFront::chooseNumbered(const std::string& heading, const std::vector<std::string>& items,
                              const std::string& prompt) {
  // The outer loop prints the list, the inner one only asks. An empty answer breaks to the outer
  // loop; a wrong one repeats just the prompt.
  for (;;) {
    if (listedBefore_) lines_.writeLine("");
    listedBefore_ = true;
    if (!heading.empty()) lines_.writeLine(heading);
    for (size_t i = 0; i < items.size(); ++i) lines_.writeLine(std::to_string(i + 1) + ". " + items[i]);
    for (;;) {
      std::string answer;
      if (!ask(prompt, answer) || leaves(answer)) return -1;
      if (answer.empty()) break;  // the list again
      if (const int n = itemNumber(answer, items.size()); n > 0) return n - 1;
      constexpr size_t kShown = 40;
      // Cut only for the message, after the number test: a 50-character answer shows its first 37
      // and three dots, 40 in all.
      if (answer.size() > kShown) answer = answer.substr(0, kShown - 3) + "...";
      lines_.writeLine(answer + " is not an item number.");
    }
  }
}

// The offered selection is ignored, as a list has no highlighted entry. The result counts items,
// not table rows: itemRow steps over the continuation rows, which have no title.
int LineFront::chooseItem(MenuSession& session, int) {
  const MenuTable& table = session.table;
  std::vector<std::string> titles;
  for (int k = 0; k < table.itemCount; ++k) {
    titles.push_back(withoutBlanks(*table.rows[static_cast<size_t>(itemRow(table, k))].title));
  }
  return chooseNumbered(withoutBlanks(table.menuTitle), titles,
                        "Choose " + numbers(titles.size()) + ", or q to leave: ");
}

bool LineFront::askDiskettes(MenuSession&, const std::string* nameA, const std::string* nameB) {
  std::string line = "Insert ";
  if (nameA != nullptr) line += withoutBlanks(*nameA) + " in drive A:";
  if (nameA != nullptr && nameB != nullptr) line += " and ";
  if (nameB != nullptr) line += withoutBlanks(*nameB) + " in drive B:";
  lines_.writeLine(line + ".");
  std::string answer;
  // Any answer but q counts as Enter; the end of input counts as q.
  return ask("Press Enter when ready, or type q to return to the menu: ", answer) && !leaves(answer);
}

bool LineFront::reportFailure(MenuSession&, const std::string& program, const char* reason, char hintDrive) {
  lines_.writeLine(program + reason);
  std::string answer;
  if (hintDrive != 0) {
    const std::string prompt = std::string("Insert proper disk in drive ") + hintDrive +
                               ": and press Enter, or type q to return to the menu: ";
    return ask(prompt, answer) && !leaves(answer);
  }
  // Without a drive to hint at, the answer changes nothing: the question only holds the message
  // until it is read, and no new search is asked for.
  ask("Press Enter to return to the menu.", answer);
  return false;
}

int LineFront::chooseKit(MenuSession&) {
  return chooseNumbered("Agent Kits", {withoutBlanks(kKitItems[0]), withoutBlanks(kKitItems[1])},
                        "Choose " + numbers(2) + ", or q for neither: ");
}

void LineFront::showFatal(MenuSession&, const std::string& line) {
  lines_.writeLine(line);
  std::string answer;
  // The result is not needed: an answer and the end of input both let the menu end.
  ask("Press Enter to end.", answer);
}

}  // namespace qvx::menu
