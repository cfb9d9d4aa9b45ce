// Running a menu row; see run_item.h.
#include "menu/run_item.h"

#include <cerrno>
#include <optional>

#include "menu/front.h"
#include "menu/locate.h"
#include "menu/run_log.h"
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
    if (!frontOf(session).askDiskettes(session, needA ? &*row.promptA : nullptr, needB ? &*row.promptB : nullptr))
      return false;
    if (session.singleDriveOnA || (!row.checkFileA && !row.checkFileB)) return true;
    confirmedA = confirmedA || (needA && !row.checkFileA);
    confirmedB = confirmedB || (needB && !row.checkFileB);
    // Then the drives are looked at again.
  }
}

// `path` from the root of its drive: a relative one would be taken from the
// program's directory once that is current, and name another file.
std::string fullPath(const std::string& path) {
  std::string full = path;
  return normalizePath(full) != Normalized::tooLong ? full : path;
}

// Makes the program's drive and directory current; false (errno set) when
// they cannot be, and the program is not to run in the directory the menu
// happens to be in. `path` is a full one (fullPath), so the program is
// still found once its directory is current.
bool changeToProgram(const std::string& path) {
  dos::PathParts s = dos::splitPath(path);
  if (!s.drive.empty() && !dos::setCurrentDrive(dos::pathDrive(s.drive))) return false;
  if (s.directory.empty()) return true;
  std::string dir(s.directory);
  if (dir.size() > 1) dir.pop_back();
  return dos::changeDirectory(dir.c_str());
}

// Tells why a row could not be run; true when the agent asks to try again
// (on a diskette install, after putting the proper diskette in).
bool errorBox(MenuSession& session, const MenuRow& row, int error) {
  const char* reason = error == dos::kLoadNoMemory        ? " - Not enough memory to execute."
                       : error == dos::kLoadNotFound      ? " not found."
                       : error == dos::kLoadNotExecutable ? " is not a valid executable file."
                                                          : " - Error in execution.";
  char hintDrive = 0;
  if (error == dos::kLoadNotFound && session.home.homeKind == HomeKind::diskette) {
    hintDrive = session.home.homeDir[0] == 'A' && bios::disketteDrives(bios::equipmentList()) != 1 ? 'B' : 'A';
  }
  return frontOf(session).reportFailure(session, fieldAsCells(session.table, row.program.value_or("")), reason,
                                        hintDrive);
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
  return fullPath(std::string(program.drive) + std::string(program.directory.empty() ? ".\\" : program.directory) +
                  std::string(program.name));
}

FoundProgram findProgram(const MenuSession& session, const MenuRow& row, std::string& path, Looked* looked) {
  if (!row.program) return FoundProgram::notFound;
  const dos::PathParts program = dos::splitPath(*row.program);
  if (!program.directory.empty() && session.home.homeKind == HomeKind::hardDisk) {
    if (looked != nullptr) looked->push_back(*row.program);
    if (dos::fileFound(row.program->c_str())) {
      path = fullPath(*row.program);
      return FoundProgram::asWritten;
    }
  }
  std::string found;
  if (!locateFile(session.home, std::string(program.name), "WECABP", found, looked)) return FoundProgram::notFound;
  path = found + std::string(program.name);
  return FoundProgram::byName;
}

PrepareResult prepareProgram(MenuSession& session, const MenuRow& row, std::string& path, Looked* looked) {
  PrepareResult result = PrepareResult::notFound;
  if (row.promptA || row.promptB) {
    result = diskettePrompt(session, row) ? PrepareResult::ready : PrepareResult::escaped;
    if (result == PrepareResult::ready && row.program) path = disketteProgramPath(row);
  }
  if (!row.program) return result;
  if (result == PrepareResult::notFound && findProgram(session, row, path, looked) != FoundProgram::notFound) {
    result = PrepareResult::ready;
  }
  if (result == PrepareResult::ready && !changeToProgram(path)) result = PrepareResult::cannotChange;
  return result;
}

int runItem(MenuSession& session, int rowNumber, const char* extraText) {
  const MenuTable& table = session.table;
  MenuFront& front = frontOf(session);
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
      front.runStage(session, RunStage::searching);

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
        front.runStage(session, RunStage::searched);
        switch (prepared) {
          case PrepareResult::ready: {
            front.runStage(session, RunStage::loading);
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
  }
}

}  // namespace qvx::menu
