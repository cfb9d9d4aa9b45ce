// Running a menu row; see run_item.h.
#include "menu/run_item.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "menu/locate.h"
#include "menu/run_log.h"
#include "menu/screen/screen.h"
#include "menu/session.h"
#include "platform/bios/console.h"
#include "platform/bios/equipment.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/drives.h"
#include "platform/dos/find.h"
#include "platform/dos/mailbox.h"
#include "platform/dos/process.h"

namespace qvx::menu {
namespace {

void putCentred(int row, const std::string& line) {
  setCursor(row, (80 - static_cast<int>(line.size())) / 2);
  putText(line.c_str());
}

// The diskette prompt for a row: true when the diskettes are in (or taken on
// the agent's word), false for Esc.
bool diskettePrompt(MenuSession& session, const MenuRow& row) {
  // A drive whose diskette has no check file can only be taken on the
  // agent's word: after one Enter it asks no more, so a row with a check
  // file for the other drive does not prompt until Esc.
  bool confirmedA = false, confirmedB = false;
  for (;;) {
    auto needs = [&](const Field& prompt, const Field& check, char letter, bool confirmed) {
      if (!prompt) return false;
      if (!check) return !confirmed;
      return session.singleDriveOnA || !diskReady(letter) || !dos::fileFound(check->c_str());
    };
    const bool needA = needs(row.promptA, row.checkFileA, 'A', confirmedA);
    const bool needB = needs(row.promptB, row.checkFileB, 'B', confirmedB);
    if (!needA && !needB) return true;

    std::vector<std::string> lines = {"Insert"};
    int width = 32;
    if (needA) {
      lines.push_back(*row.promptA);
      lines.push_back(needB ? "in drive A: and" : "in drive A:");
      width = std::max(width, static_cast<int>(row.promptA->size()) + 4);
    }
    if (needB) {
      lines.push_back(*row.promptB);
      lines.push_back("in drive B:");
      width = std::max(width, static_cast<int>(row.promptB->size()) + 4);
    }
    lines.insert(lines.end(), {"", "Press Enter when ready . . .", "Esc returns to menu."});
    const int height = needA && needB ? 10 : 8;
    const int top = (25 - height) / 2;
    clearScreen(session.screenAttr);
    drawBox(top, (80 - width) / 2, width, height);
    for (size_t i = 0; i < lines.size(); ++i) putCentred(top + 1 + static_cast<int>(i), lines[i]);

    const bool acceptAtOnce = session.singleDriveOnA || (!row.checkFileA && !row.checkFileB);
    for (;;) {
      int key = getKey(session);
      if (key == kKeyEsc) return false;
      if (key != kKeyEnter) continue;
      if (acceptAtOnce) return true;
      confirmedA = confirmedA || (needA && !row.checkFileA);
      confirmedB = confirmedB || (needB && !row.checkFileB);
      break;  // look at the drives again
    }
  }
}

// Makes the program's drive and directory current; false (errno set) when
// they cannot be, and the program is not to run in the directory the menu
// happens to be in. `path` becomes a full path first, so a program written
// with a directory below the current one ("TOOLS\PROG.EXE") is still found
// once that directory is current.
bool changeToProgram(std::string& path) {
  (void)normalizePath(path);  // a path too long to normalise is left as it was
  dos::PathParts s = dos::splitPath(path);
  if (!s.drive.empty() && !dos::setCurrentDrive(dos::pathDrive(s.drive))) return false;
  if (s.directory.empty()) return true;
  std::string dir(s.directory);
  if (dir.size() > 1) dir.pop_back();
  return dos::changeDirectory(dir.c_str());
}

// The box for a row that could not be run; true when the agent asks to try
// again (a diskette box, any key but Esc).
bool errorBox(MenuSession& session, const MenuRow& row, int error) {
  clearScreen(session.screenAttr);
  drawBox(5, 14, 52, 5);
  setCursor(6, 16);
  const char* reason = error == dos::kLoadNoMemory        ? " - Not enough memory to execute."
                       : error == dos::kLoadNotFound      ? " not found."
                       : error == dos::kLoadNotExecutable ? " is not a valid executable file."
                                                          : " - Error in execution.";
  // Cut to the box (columns 16 to 63), so that a long program text never
  // runs over its frame and the reason stays in sight.
  constexpr size_t kBoxText = 48;
  std::string program = fieldAsCells(session.table, row.program.value_or(""));
  const size_t reasonLength = std::strlen(reason);
  if (program.size() + reasonLength > kBoxText) program = program.substr(0, kBoxText - reasonLength - 3) + "...";
  std::string line = program + reason;
  putText(line.c_str());
  bool diskette = false;
  if (error == dos::kLoadNotFound && session.home.homeKind == 1) {
    char letter = session.home.homeDir[0] == 'A' && bios::disketteDrives(bios::equipmentList()) != 1 ? 'B' : 'A';
    std::string hint = std::string("Insert proper disk in drive ") + letter + ": and press RETURN.";
    setCursor(7, 16);
    putText(hint.c_str());
    diskette = true;
  }
  setCursor(8, 16);
  putText(diskette ? "Press ESC" : "Press any key");
  putText(" to return to Menu.");
  int key = getKey(session);
  return diskette && key != kKeyEsc;
}

bool startProgram(const MenuSession& session, int row, const std::string& path, const std::string& commandLine,
                  int& error) {
  int status = 0;
  dos::ChildRecord record;
  bios::releaseScreenForChild();
  bool ran = dos::runProgram(path, commandLine, status, &record);
  error = ran ? 0 : errno;
  dos::rewriteMailboxBlock();
  bios::reclaimScreenAfterChild();
  const std::string title = itemTitleOf(session.table, row);
  if (ran) {
    logProgramRun(session, title, record);
  } else {
    logProgramNotStarted(session, title, session.table.rows[static_cast<size_t>(row)].program.value_or(""), error, {});
  }
  return ran;
}

}  // namespace

std::string itemTitleOf(const MenuTable& table, int row) {
  for (int r = row; r >= 0; --r) {
    const Field& title = table.rows[static_cast<size_t>(r)].title;
    if (title) return *title;
  }
  return "";
}

std::string disketteProgramPath(const MenuRow& row) {
  const std::string text = row.program.value_or("");
  const dos::PathParts program = dos::splitPath(text);
  return std::string(program.drive) + std::string(program.directory.empty() ? ".\\" : program.directory) +
         std::string(program.name);
}

bool findProgram(const MenuSession& session, const MenuRow& row, std::string& path, Looked* looked) {
  if (!row.program) return false;
  const dos::PathParts program = dos::splitPath(*row.program);
  if (!program.directory.empty() && session.home.homeKind == 2) {
    if (looked != nullptr) looked->push_back(*row.program);
    if (dos::fileFound(row.program->c_str())) {
      path = *row.program;
      return true;
    }
  }
  std::string found;
  if (!locateFile(session.home, std::string(program.name), "WECABP", found, looked)) return false;
  path = found + std::string(program.name);
  return true;
}

PrepareResult prepareProgram(MenuSession& session, const MenuRow& row, std::string& path, Looked* looked) {
  PrepareResult result = PrepareResult::notFound;
  if (row.promptA || row.promptB) {
    result = diskettePrompt(session, row) ? PrepareResult::ready : PrepareResult::escaped;
    if (result == PrepareResult::ready && row.program) path = disketteProgramPath(row);
  }
  if (!row.program) return result;
  if (result == PrepareResult::notFound && findProgram(session, row, path, looked)) result = PrepareResult::ready;
  if (result == PrepareResult::ready && !changeToProgram(path)) result = PrepareResult::cannotChange;
  return result;
}

int runItem(MenuSession& session, int rowNumber, const char* extraText) {
  const MenuTable& table = session.table;
  const MenuRow& first = table.rows[static_cast<size_t>(rowNumber)];
  std::string path;
  if (!first.program) {
    if (prepareProgram(session, first, path) == PrepareResult::escaped) return kBackToMenu;
    return exitCodeOf(first);
  }

  const int savedDrive = dos::currentDrive();
  const char savedLetter = static_cast<char>('A' + savedDrive);
  std::string savedDirectory = std::string(1, savedLetter) + ":\\";
  std::string cwd;
  if (diskReady(savedLetter) && dos::currentDirectory(savedDrive, cwd)) savedDirectory += cwd;

  std::optional<std::string> extra;
  if (extraText != nullptr) extra = extraText;
  int current = rowNumber;
  for (;;) {
    // The run stops at the first row that cannot be located or started.
    bool failed = false;
    int error = 0;
    for (;;) {
      const MenuRow& row = table.rows[static_cast<size_t>(current)];
      clearScreen(session.screenAttr);
      drawBox(8, 27, 25, 3);
      setCursor(9, 29);
      putText("Searching for Program");
      setCursorShape(hiddenCursorShape);
      setCursor(12, 0);

      std::optional<std::string> firstArg, secondArg;
      if (row.arguments) {
        firstArg = row.arguments;
        secondArg = extra;
      } else {
        firstArg = extra;
        extra.reset();
      }
      // A continuation row without a program has nothing to run: it is
      // passed over and the run goes on.
      if (row.program) {
        Looked looked;
        PrepareResult prepared = prepareProgram(session, row, path, &looked);
        const int changeError = errno;  // why a cannotChange, before the screen is touched
        clearScreen(session.screenAttr);
        switch (prepared) {
          case PrepareResult::ready: {
            drawBox(8, 31, 19, 3);
            setCursor(9, 33);
            putText("Loading Program");
            setCursor(11, 0);
            std::string commandLine = firstArg.value_or("");
            if (secondArg) commandLine += " " + *secondArg;
            failed = !startProgram(session, current, path, commandLine, error);
            break;
          }
          case PrepareResult::notFound:
          case PrepareResult::cannotChange:
            failed = true;
            error = prepared == PrepareResult::notFound ? dos::kLoadNotFound : changeError;
            logProgramNotStarted(session, itemTitleOf(table, current), *row.program, error, looked);
            break;
          case PrepareResult::escaped:
            break;  // the row is passed over; the run goes on
        }
      }
      const bool more = current + 1 < table.rowCount && !table.rows[static_cast<size_t>(current) + 1].title;
      if (failed || !more) break;
      ++current;
    }

    // The directory may have gone with the program: the menu then goes on
    // where it is (a drive whose directory went away is at its root).
    (void)dos::setCurrentDrive(savedDrive);
    if (diskReady(savedLetter)) (void)dos::changeDirectory(savedDirectory.c_str());

    if (!failed || error == 0) return kBackToMenu;
    if (!errorBox(session, table.rows[static_cast<size_t>(current)], error)) return kBackToMenu;
    clearScreen(session.screenAttr);
  }
}

}  // namespace qvx::menu
