// Locating the menu, its files and programs, and testing diskettes; see
// locate.h.
#include "menu/locate.h"

#include <cstdlib>
#include <utility>

#include "platform/bios/diskette.h"
#include "platform/bios/equipment.h"
#include "platform/dos/attributes.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/drives.h"
#include "platform/dos/find.h"
#include "platform/dos/host_paths.h"
#include "platform/dos/machine.h"
#include "platform/host/ascii.h"
#include "platform/host/state_dir.h"

namespace qvx::menu {
namespace {

using host::asciiUpper;

// The one length check: a path fits when DOS could hold it with its
// terminating zero.
bool fits(std::string_view path) { return path.size() < kPathSize; }

bool endsWithOneOf(std::string_view text, std::string_view ends) {
  return !text.empty() && ends.find(text.back()) != std::string_view::npos;
}

// `dir` and a separator in its own style unless it already ends with one of
// `ends` (a separator or a colon).
std::string withSeparator(std::string_view dir, std::string_view ends) {
  std::string out(dir);
  if (!endsWithOneOf(dir, ends)) out += dos::separatorFor(dir);
  return out;
}

// A file is present when a directory search for normal files finds it.
bool present(const std::string& path, Looked* looked) {
  if (looked != nullptr) looked->push_back(path);
  return dos::fileFound(path.c_str());
}

bool presentIn(std::string_view dir, std::string_view name, Looked* looked) {
  std::string path(dir);
  path += name;
  return fits(path) && present(path, looked);
}

bool isDirectory(const std::string& path) {
  dos::DirectorySearch search;
  dos::FindData found;
  return search.findFirst(path.c_str(), dos::kAttrDirectory, found) && (found.attributes & dos::kAttrDirectory) != 0;
}

// A value from the environment or the command line as a DOS path.
bool asDosPath(const std::string& value, std::string& out) {
  std::string dosPath;
  if (!dos::valueAsDosPath(value, dosPath) || !fits(dosPath)) return false;
  out = std::move(dosPath);
  return true;
}

// Keeps the directory part of a normalised path, through its last backslash.
void cutAfterLastBackslash(std::string& path) {
  size_t last = path.rfind('\\');
  if (last != std::string::npos) path.erase(last + 1);
}

// The current directory of the current drive, as a normalised directory.
bool currentDirectoryPath(std::string& out) {
  out.clear();
  return normalizePath(out) != Normalized::tooLong;
}

// The letter of the home drive in upper case, 0 while there is no home.
char homeLetter(const MenuHome& home) { return home.homeDir.empty() ? '\0' : asciiUpper(home.homeDir[0]); }

// Step I: the directory named by "QVX" and the directories in it.
bool installVariableStep(const std::string& name, std::string& found, Looked* looked) {
  const char* value = std::getenv("QVX");
  if (value == nullptr || value[0] == '\0') return false;
  std::string dir;
  if (!asDosPath(value, dir)) return false;
  std::string withSep = withSeparator(dir, "\\/:");
  return fits(withSep) && searchTree(withSep, name, found, looked);
}

// Step C: the install directory "?:\QUORVEL" on the home drive, then on the
// first hard drive.
bool installDirectoryStep(const MenuHome& home, const std::string& name, std::string& found, Looked* looked) {
  const char letters[2] = {homeLetter(home), static_cast<char>('A' + home.firstHardDrive)};
  for (int i = 0; i < 2; ++i) {
    if (i == 1 && letters[1] == letters[0]) break;  // the same directory again
    if (letters[i] < 'A' || letters[i] > 'Z') continue;  // no home directory yet
    // The first hard drive is A: when the mask has none; never touch an
    // empty diskette drive for it.
    if (!diskReady(letters[i])) continue;
    std::string dir = std::string{letters[i], ':'} + "\\QUORVEL";
    if (!isDirectory(dir)) continue;
    dir += '\\';
    if (searchTree(dir, name, found, looked)) return true;
  }
  return false;
}

bool driveRootStep(char letter, const std::string& name, std::string& found, Looked* looked) {
  const std::string root = {letter, ':', '\\'};
  if (!diskReady(letter) || !presentIn(root, name, looked)) return false;
  found = root;
  return true;
}

// `name` in the current directory, noted under the directory's full path.
bool inCurrentDirectory(const std::string& name, Looked* looked) {
  if (looked != nullptr) {
    std::string cwd;
    looked->push_back(currentDirectoryPath(cwd) ? cwd + name : name);
  }
  return dos::fileFound(name.c_str());
}

bool takeStep(const MenuHome& home, char step, const std::string& name, std::string& found, Looked* looked) {
  switch (step) {
    case 'I':
      return installVariableStep(name, found, looked);
    case 'E':
      if (home.homeDir.empty() || !presentIn(home.homeDir, name, looked)) return false;
      found = home.homeDir;
      return true;
    case 'C':
      return home.homeKind == HomeKind::hardDisk && installDirectoryStep(home, name, found, looked);
    case 'A':
      return home.homeKind == HomeKind::diskette && driveRootStep(homeLetter(home), name, found, looked);
    case 'B':
      if (home.homeKind != HomeKind::diskette || bios::disketteDrives(bios::equipmentList()) == 1) return false;
      return driveRootStep(homeLetter(home) == 'A' ? 'B' : 'A', name, found, looked);
    case 'W':
      if (home.homeKind != HomeKind::hardDisk || !inCurrentDirectory(name, looked)) return false;
      found.clear();  // the current directory
      return true;
    case 'P':
      return home.homeKind == HomeKind::hardDisk && searchPathVar(name, "PATH", found, looked);
    default:
      return false;
  }
}

// The entries of a list of directories: ";"-separated when the value holds a
// ";" or begins with a DOS drive ("C:\DOS"), else ":"-separated host paths.
class PathList {
 public:
  explicit PathList(std::string_view value)
      : rest_(value),
        dos_(value.find(';') != std::string_view::npos ||
             (dos::hasDrive(value) && value.size() > 2 && dos::isPathSeparator(value[2]))) {}
  // The next non-empty entry, as a DOS path; false at the end. Entries that
  // do not fit, or name no drive, are passed over.
  bool next(std::string& entry) {
    const char sep = dos_ ? ';' : ':';
    while (!rest_.empty()) {
      size_t end = rest_.find(sep);
      std::string_view raw = rest_.substr(0, end);
      rest_ = end == std::string_view::npos ? std::string_view() : rest_.substr(end + 1);
      if (raw.empty() || !fits(raw)) continue;  // an empty entry is no directory
      if (!dos_) {
        if (asDosPath(std::string(raw), entry)) return true;
        continue;
      }
      entry = raw;
      return true;
    }
    return false;
  }

 private:
  std::string_view rest_;
  bool dos_;
};

}  // namespace

Normalized normalizePath(std::string& path) {
  if (!fits(path)) return Normalized::tooLong;
  int drive = dos::driveOfPath(path.c_str());
  std::string cwd;
  if (!dos::currentDirectory(drive, cwd)) cwd.clear();
  dos::NormalPath normal = dos::normalizePath(path, static_cast<char>('A' + drive), cwd);
  if (!fits(normal.path)) return Normalized::tooLong;
  path = std::move(normal.path);
  return normal.aboveRoot ? Normalized::aboveRoot : Normalized::rewritten;
}

uint32_t driveMask() {
  uint32_t mask = 0;
  if (const char* letters = std::getenv("QVXDRIVES")) {
    for (const char* c = letters; *c != '\0'; ++c) {
      char u = asciiUpper(*c);
      if (u >= 'A' && u <= 'Z') mask |= 1u << (u - 'A');
    }
  }
  if (mask != 0) return mask;
  int drives = dos::logicalDrives();
  if (drives > 26) drives = 26;
  for (int k = 2; k < drives; ++k) mask |= 1u << k;
  int diskettes = bios::disketteDrives(bios::equipmentList());
  if (diskettes >= 1) mask |= 1u;
  if (diskettes >= 2) mask |= 2u;
  return mask;
}

bool diskReady(char letter) {
  char u = asciiUpper(letter);
  if (u != 'A' && u != 'B') return true;
  if (u == 'B' && bios::disketteDrives(bios::equipmentList()) < 2) return false;
  uint8_t drive = static_cast<uint8_t>(u - 'A');
  bios::Diskette& disk = bios::diskette();
  bool ready = false;
  for (int attempt = 0; attempt < 3; ++attempt) {
    disk.reset(drive);
    uint8_t status = disk.verify(drive, 0, 20, 4, 1);
    if (status == bios::kDiskOk) {
      ready = true;
      break;
    }
    if (status != bios::kDiskNotReady) break;
  }
  disk.reset(drive);
  return ready;
}

bool searchTree(const std::string& dir, const std::string& name, std::string& directory, Looked* looked) {
  if (presentIn(dir, name, looked)) {
    directory = dir;
    return true;
  }
  const std::string pattern = dir + "*.*";
  if (!fits(pattern)) return false;
  const char sep = dos::separatorFor(dir);
  dos::DirectorySearch search;
  dos::FindData entry;
  for (bool more = search.findFirst(pattern.c_str(), dos::kAttrDirectory, entry); more; more = search.findNext(entry)) {
    if ((entry.attributes & dos::kAttrDirectory) == 0) continue;
    std::string sub = dir + entry.name + sep;
    if (!fits(sub) || !presentIn(sub, name, looked)) continue;
    directory = std::move(sub);
    return true;
  }
  return false;
}

bool searchPathVar(const std::string& name, const char* variable, std::string& directory, Looked* looked) {
  std::string path;
  bool found = false;
  if (inCurrentDirectory(name, looked)) {
    found = currentDirectoryPath(path);
    path += name;  // normalizePath turns it down when it does not fit
  } else if (const char* value = std::getenv(variable)) {
    PathList list(value);
    std::string entry;
    while (!found && list.next(entry)) {
      path = withSeparator(entry, "\\/:") + name;
      found = fits(path) && present(path, looked);
    }
  }
  // Runs of separators fall away in the normalisation.
  if (!found || normalizePath(path) == Normalized::tooLong) return false;
  cutAfterLastBackslash(path);
  directory = std::move(path);
  return true;
}

bool locateFile(const MenuHome& home, const std::string& name, std::string_view steps, std::string& directory,
                Looked* looked, char* foundBy) {
  for (char step : steps) {
    std::string found;
    if (!takeStep(home, step, name, found, looked)) continue;
    if (normalizePath(found) == Normalized::tooLong) continue;
    directory = std::move(found);
    if (foundBy != nullptr) *foundBy = step;
    return true;
  }
  return false;
}

bool locateMenuFile(const MenuHome& home, const std::string& name, std::string& path, Looked* looked,
                    char* foundBy) {
  if (foundBy != nullptr) *foundBy = 0;
  const bool absolute = !name.empty() && (dos::isPathSeparator(name[0]) ||
                                          (dos::hasDrive(name) && name.size() > 2 && dos::isPathSeparator(name[2])));
  if (absolute) {
    // Every other place followed by a path from a root would be no place.
    std::string file;
    if (!asDosPath(name, file) || normalizePath(file) == Normalized::tooLong) return false;
    if (!present(file, looked)) return false;
    path = std::move(file);
    return true;
  }
  std::string directory;
  if (locateFile(home, name, "IECABW", directory, looked, foundBy)) {
    path = directory + name;
    return true;
  }
  // Where Linux keeps configuration, after the places of a DOS install
  // (which keep their order): the user's own, then the system's.
  for (std::string& base : host::configDirectories()) {
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    std::string dir;
    if (!asDosPath(base + "/qvx", dir)) continue;  // on no drive
    dir = withSeparator(dir, "\\/:");
    if (!presentIn(dir, name, looked) || normalizePath(dir) == Normalized::tooLong) continue;
    path = dir + name;
    return true;
  }
  return false;
}

MenuHome findHomeDir(const std::string& ownName, const char* ownPath) {
  std::string dir;
  bool found = false;
  if (dos::dosVersion().major >= 3 && ownPath != nullptr && ownPath[0] != '\0') {
    // DOS 3 gives the full path the program was started under. A host path
    // that no drive holds cannot be a home directory: then look as DOS 2 does.
    found = asDosPath(ownPath, dir) && normalizePath(dir) != Normalized::tooLong;
    if (found) cutAfterLastBackslash(dir);
  }
  if (!found) {
    // DOS 2 does not: look where the program could have come from.
    int current = dos::currentDrive();
    const std::string otherRoot = {current == 0 ? 'B' : 'A', ':', '\\'};
    if (present(ownName, nullptr)) {
      found = currentDirectoryPath(dir);
    } else if (searchPathVar(ownName, "PATH", dir)) {
      found = true;
    } else if (current <= 1 && diskReady(otherRoot[0]) && presentIn(otherRoot, ownName, nullptr)) {
      dir = otherRoot;
      found = true;
    }
    if (!found) found = currentDirectoryPath(dir);
    if (found && normalizePath(dir) == Normalized::tooLong) found = false;
  }
  if (!found) dir = "C:\\";  // unreachable in practice: every step fits
  MenuHome home;
  home.homeDir = asciiUpper(dir);
  home.homeKind = home.homeDir[0] < 'C' ? HomeKind::diskette : HomeKind::hardDisk;
  uint32_t mask = driveMask();
  for (int k = 2; k < 32; ++k) {
    if (mask & (1u << k)) {
      home.firstHardDrive = k;
      break;
    }
  }
  return home;
}

}  // namespace qvx::menu
