// The menu's run log, $XDG_STATE_HOME/qvx/menu.log (default
// ~/.local/state/qvx/menu.log), for support staff: a record for every program
// the menu starts or cannot start (when, from which menu file and item, what
// was started with which arguments, how it ended, how long it ran, and what
// it wrote to standard error, which the screen never shows), and for every
// fatal screen, with the places the menu file was looked for. It is read
// with cat and less, so control characters in it (a program's escape
// sequences, say) are written in a visible form.
//
// The log is kept below about 1 MiB (then it becomes menu.log.1, and the one
// before that goes), mode 0600. A log that cannot be written is passed over:
// it never stops the menu.
#pragma once

#include <cstddef>
#include <string>

#include "menu/locate.h"

namespace qvx::dos {
struct ChildRecord;
}

namespace qvx::menu {

struct MenuSession;
struct MenuTable;

constexpr size_t kRunLogLimit = size_t{1} << 20;

// A program that was started: `title` is its item's, as cells.
void logProgramRun(const MenuSession& session, const std::string& title, const dos::ChildRecord& record);
// A program that could not be started: its text as written in the menu file,
// the loader's error number, and where it was looked for when it was not
// found.
void logProgramNotStarted(const MenuSession& session, const std::string& title, const std::string& program,
                          int error, const Looked& looked);
// A message file that was not taken as it is (`what`: "refused", "not
// deleted") at `dosPath`, and why.
void logMessageFile(const MenuSession& session, const char* what, const std::string& dosPath,
                    const std::string& why);
// A fatal screen's line, and the places the menu file was looked for; false
// when the log could not be written.
bool logFatal(const MenuSession& session, const std::string& line, const Looked& looked);

// The log's host path, "" when there is no state directory.
std::string runLogPath();

// How a path of a search is shown: its host path where a drive holds it,
// else the DOS path.
std::string shownPath(const std::string& dosPath);

// The places of a search that found nothing, a line each, indented, each
// once, and a folder named as one; `folder` is set when there was one.
std::string lookedList(const Looked& looked, bool* folder = nullptr);

}  // namespace qvx::menu
