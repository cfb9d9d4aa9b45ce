// The check of a menu file; see check.h.
#include "menu/check.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "menu/locate.h"
#include "menu/main_menu.h"
#include "menu/menu_table.h"
#include "menu/run_item.h"
#include "menu/run_log.h"
#include "menu/session.h"
#include "menu/startup.h"
#include "platform/bios/cp437.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/drives.h"
#include "platform/dos/find.h"
#include "platform/dos/process.h"
#include "platform/host/visible_text.h"

namespace qvx::menu {
namespace {

// Cells as the UTF-8 a terminal shows, quoted.
std::string quotedCells(const std::string& cells) { return "\"" + bios::cp437ToUtf8Text(cells) + "\""; }

// Prints the report on a menu table that has already been read and keeps four tallies as it goes.
// Call run() before clean(): until then every tally is zero and clean() is true. Within a row, the
// diskette lines come before the program's, and the drive warnings come last.
class Checker {
 public:
  Checker(MenuSession& session, MenuFileNotes& notes, FILE* out) : session_(session), notes_(notes), out_(out) {}

  // Prints every row and note in the order of the file's lines.
  void run() {
    std::fprintf(out_, "line 1: heading %s\n", quotedCells(session_.table.menuTitle).c_str());
    // Carried across the rows and never set back, so each note prints once. This merge relies on
    // the notes standing in line order.
    size_t note = 0;
    const int fileRows = session_.table.rowCount - 1;  // the built-in exit row is not the file's
    for (int r = 0; r <= fileRows; ++r) {
      const int line = r < fileRows ? notes_.rowLines[static_cast<size_t>(r)] : 1 << 30;
      for (; note < notes_.notes.size() && notes_.notes[note].line <= line; ++note) {
        // The heading's own line is printed above; its note follows it.
        std::fprintf(out_, "line %d: %s\n", notes_.notes[note].line, notes_.notes[note].why.c_str());
        ++problems_;
      }
      if (r < fileRows) row(r, line);
    }
    std::fprintf(out_,
                 "%d rows; programs not found: %d; programs that cannot be run: %d; warnings: %d; "
                 "other lines passed over or cut: %d\n",
                 fileRows, notFound_, cannotRun_, warnings_, problems_);
  }

  // Warnings count as much as failures here, so a menu whose programs all start can still make
  // checkMenu return 1.
  bool clean() const { return notFound_ == 0 && cannotRun_ == 0 && warnings_ == 0 && problems_ == 0; }

 private:
  // Shares its tally with the reader's notes, so the last figure of the summary is the sum of
  // both. One row can add to it more than once.
  void problem(const char* what) {
    std::fprintf(out_, "  %s\n", what);
    ++problems_;
  }
  void warning(const std::string& what) {
    std::fprintf(out_, "  %s\n", what.c_str());
    ++warnings_;
  }

  void row(int r, int line) {
    const MenuRow& row = session_.table.rows[static_cast<size_t>(r)];
    if (row.title) {
      std::fprintf(out_, "line %d: item %s", line, quotedCells(*row.title).c_str());
      seenItem_ = true;
    } else {
      std::fprintf(out_, "line %d: continuation row", line);
    }
    if (!row.program) {
      if (row.title) {
        std::fprintf(out_, ": exit code %d\n", exitCodeOf(row));
        // A forgotten comma, more often than not.
        if (!row.arguments && !row.checkFileA && !row.promptA && !row.checkFileB && !row.promptB) {
          warning("a title only: the menu takes it as an exit item with exit code 0 (write " +
                  quotedCells(*row.title + ",,0") + " when that is meant)");
        }
      } else {
        std::fputs("\n", out_);
        problem("it has no program: nothing to run, passed over");
      }
    } else {
      std::fputs("\n", out_);
    }
    // seenItem_ is set above by a row with a title, so this catches only continuation rows ahead
    // of the first item.
    if (!row.title && !seenItem_) problem("no item above it: the menu never runs it (a request may)");
    if (row.title && row.title->size() > static_cast<size_t>(kWidestBox)) {
      const std::string cut = "the title is cut to its first " + std::to_string(kWidestBox) + " characters in the box";
      problem(cut.c_str());
    }
    diskette(row.promptA, row.checkFileA, 'A');
    diskette(row.promptB, row.checkFileB, 'B');
    if (row.program) program(row);
    if (row.arguments && row.program) {
      std::fprintf(out_, "  arguments: %s\n", writtenText(session_.table, *row.arguments).c_str());
    }
    unmappedDrives(row);
  }

  // A drive that no folder stands for fails whoever is given a path on it
  // (a converter then cannot search its source directory): the program, its
  // arguments as the program gets them, and the check files.
  void unmappedDrives(const MenuRow& row) {
    // Arguments are split only when there is a program to receive them, but check files are taken
    // even where no prompt goes with them.
    std::vector<std::string> paths;
    if (row.program) {
      if (row.arguments) paths = dos::splitCommandTail(*row.arguments);
      paths.push_back(*row.program);
    }
    for (const Field& check : {row.checkFileA, row.checkFileB}) {
      if (check) paths.push_back(*check);
    }
    std::string letters;
    for (const std::string& path : paths) {
      const int drive = dos::pathDrive(path);
      const char letter = static_cast<char>('A' + drive);
      // The sign is tested first, so driveMounted never gets a negative number and the letter
      // worked out from one is never used. A letter already noted is skipped: three paths on D:
      // give one warning for the row, though another row naming D: warns again.
      if (drive < 0 || dos::driveMounted(drive) || letters.find(letter) != std::string::npos) continue;
      letters += letter;
    }
    std::sort(letters.begin(), letters.end());
    for (char letter : letters) {
      // The suggested setting repeats the present mappings, so that using it does not drop them.
      // With A and C mapped and D missing it has the form A=...;C=...;D=FOLDER.
      warning(std::string("drive ") + letter + ": stands for no folder: map it in QVXMOUNT, e.g. QVXMOUNT='" +
              mountTable() + letter + "=FOLDER'");
    }
  }

  // The drives as QVXMOUNT maps them now, each followed by ";".
  static std::string mountTable() {
    std::string table;
    for (int drive = 0; drive < dos::kDriveCount; ++drive) {
      // The parentheses matter: without them the letter would be added as a number to the pointer
      // "=" instead of being joined to text.
      if (dos::driveMounted(drive)) table += static_cast<char>('A' + drive) + ("=" + dos::driveRoot(drive) + ";");
    }
    return table;
  }

  // The prompt decides: a check file without one prints nothing here.
  void diskette(const Field& prompt, const Field& check, char drive) {
    if (!prompt) return;
    std::fprintf(out_, "  asks for the diskette %s in drive %c:", quotedCells(*prompt).c_str(), drive);
    if (check) {
      std::fprintf(out_, ", unless %s is found there\n", writtenText(session_.table, *check).c_str());
    } else {
      std::fputs("\n", out_);
    }
  }

  void program(const MenuRow& row) {
    const std::string written = writtenText(session_.table, *row.program);
    const bool diskette = row.promptA || row.promptB;
    std::string path;
    Looked looked;
    // Stays as it is for a diskette row, which skips the search. That lets planStart run on the
    // path below and keeps the found-by-name warning from applying.
    FoundProgram found = FoundProgram::asWritten;
    if (diskette) {
      // Taken where the menu file says once the diskette is in: not searched.
      path = disketteProgramPath(row);
      // Noted by hand because no search fills the list; the not-found report below prints it.
      looked.push_back(path);
    } else {
      found = findProgram(session_, row, path, &looked);
    }
    dos::ProgramStart start;
    if (found != FoundProgram::notFound) start = dos::planStart(path);
    // There are two ways to be missing: the search gave up, or planStart finds nothing at the
    // path. Both return here, so a missing program is not also counted as one that cannot be run.
    if (found == FoundProgram::notFound || start.error == dos::kLoadNotFound) {
      std::fprintf(out_, "  program %s: not found%s; looked in:\n", written.c_str(),
                   diskette ? " (with the diskette as it is now)" : "");
      std::fputs(lookedList(looked).c_str(), out_);
      ++notFound_;
      return;
    }
    const std::string file = host::visibleLine(start.file);
    // Split from the name as written, not from the path found. A bare PROG names no place, so
    // finding it by name is expected and draws no warning; C:\APP\PROG does name one.
    const dos::PathParts parts = dos::splitPath(*row.program);
    const bool namesPlace = !parts.drive.empty() || !parts.directory.empty();
    // The files that would start are compared, not the spellings, so a search by name that ends at
    // the very file written is not warned of.
    if (found == FoundProgram::byName && namesPlace && dos::planStart(*row.program).file != start.file) {
      // The menu looks for the file name alone wherever the place written
      // does not hold it (and on a diskette install, and for a drive
      // without a directory, always).
      const char* why = dos::fileFound(row.program->c_str()) ? "the menu looks for it by its name only" : "not there";
      warning("program " + written + ": " + why + "; the menu runs " + file + " instead, found by its name");
    } else {
      std::fprintf(out_, "  program %s: %s\n", written.c_str(), file.c_str());
    }
    // Not-found errors have returned above, so what is left is a program that is there but cannot
    // start. COMSPEC is mentioned only for a batch file without an error.
    if (start.error != 0) {
      std::fprintf(out_, "  it cannot be run: %s\n", host::visibleLine(start.why).c_str());
      ++cannotRun_;
    } else if (start.batch) {
      std::fprintf(out_, "  run by COMSPEC: %s\n", host::visibleLine(start.command[0]).c_str());
    }
  }

  // References only: the session and the notes must outlive the checker, as checkMenu's locals do.
  MenuSession& session_;
  MenuFileNotes& notes_;
  FILE* out_;
  bool seenItem_ = false;
  int notFound_ = 0;
  int cannotRun_ = 0;
  int warnings_ = 0;
  int problems_ = 0;
};

}  // namespace

// Goes through the menu's own steps in order: find, refuse, read, then report on the rows. The
// first step that fails says why and returns 1, so the Checker only sees a table that was read
// without error.
int checkMenu(const char* fileName, const std::string& ownPath, FILE* out) {
  MenuSession session;
  Looked looked;
  const bool found = findMenuFile(session, fileName, ownPath, looked);
  const std::string name = host::visibleLine(session.menuFileName);
  if (!found) {
    // The search takes files only: a folder of that name is said to be one.
    bool folder = false;
    // Called ahead of the fprintf because it also sets folder; as two arguments of one call, their
    // order of evaluation would not be fixed.
    const std::string places = lookedList(looked, &folder);
    std::fprintf(out, "menu file %s: %s; looked in:\n%s", name.c_str(),
                 folder ? "a folder, not a menu file" : "not found", places.c_str());
    return 1;
  }
  const std::string& path = session.menuFilePath;
  std::fprintf(out, "menu file %s: %s\n", name.c_str(), host::visibleLine(shownPath(path)).c_str());
  // An empty reason means the file is accepted. This comes before reading, so a refused file gets
  // no row report.
  if (const std::string why = menuFileRefusal(session); !why.empty()) {
    std::fprintf(out, "it is %s: the menu refuses it (\"%s\")\n", why.c_str(),
                 host::visibleLine(fatalLine(session, refusalMessage(why).c_str(), 0)).c_str());
    return 1;
  }
  MenuFileNotes notes;
  switch (readMenuFile(path.c_str(), session.table, &notes)) {
    case MenuFileError::none:
      break;
    case MenuFileError::noMemory:
      std::fputs("not enough memory for the menu\n", out);
      return 1;
    case MenuFileError::cannotOpen:
      // errno is still the one readMenuFile left: no other call may come between the two.
      std::fprintf(out, "it cannot be opened: %s\n", std::strerror(errno));
      return 1;
    case MenuFileError::emptyOrInvalid:
      std::fputs("it holds no item (a row with a title): the menu says it is empty or invalid\n", out);
      return 1;
  }
  Checker checker(session, notes, out);
  checker.run();
  return checker.clean() ? 0 : 1;
}

}  // namespace qvx::menu
