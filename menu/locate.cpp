// Locating the menu, its files and programs, and testing diskettes; see
// locate.h.
#include "menu/locate.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "menu/screen/screen.h"
#include "platform/bios/diskette.h"
#include "platform/bios/equipment.h"
#include "platform/dos/attributes.h"
#include "platform/dos/drives.h"
#include "platform/dos/find.h"
#include "platform/dos/host_paths.h"
#include "platform/dos/machine.h"
#include "platform/dos/dos_path.h"

namespace qvx::menu {

char homeDir[kPathSize] = "";
int homeKind = 2;
int firstHardDrive = 0;

namespace {

// Bounded text in a kPathSize buffer; false (and the buffer unchanged) when
// the text would not fit.
bool append(char* buf, const char* text, size_t count) {
  size_t used = std::strlen(buf);
  if (count >= kPathSize - used) return false;
  std::memcpy(buf + used, text, count);
  buf[used + count] = '\0';
  return true;
}
bool append(char* buf, const char* text) { return append(buf, text, std::strlen(text)); }
bool append(char* buf, char c) { return append(buf, &c, 1); }
bool assign(char* buf, const char* text) {
  if (std::strlen(text) >= kPathSize) return false;
  std::strcpy(buf, text);
  return true;
}

char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }
bool endsWith(const char* text, const char* ends) {
  size_t n = std::strlen(text);
  return n > 0 && std::strchr(ends, text[n - 1]) != nullptr;
}

// `dir` and a separator in its own style unless it already ends with one of
// `ends` (a separator or a colon).
bool withSeparator(char* buf, const char* dir, const char* ends) {
  if (!assign(buf, dir)) return false;
  return endsWith(dir, ends) || append(buf, dos::separatorFor(dir));
}

// A file is present when a directory search for normal files finds it.
bool present(const char* path) { return dos::fileFound(path); }

bool presentIn(const char* dir, const char* name) {
  char path[kPathSize];
  return assign(path, dir) && append(path, name) && present(path);
}

bool isDirectory(const char* path) {
  dos::DirectorySearch search;
  dos::FindData found;
  return search.findFirst(path, dos::kAttrDirectory, found) && (found.attributes & dos::kAttrDirectory) != 0;
}

// A value from the environment or the command line as a DOS path.
bool asDosPath(const char* value, char* out) {
  std::string dosPath;
  return dos::valueAsDosPath(value, dosPath) && assign(out, dosPath.c_str());
}

// Keeps the directory part of a normalised path, through its last backslash.
void cutAfterLastBackslash(char* path) {
  char* last = std::strrchr(path, '\\');
  if (last != nullptr) last[1] = '\0';
}

// The current directory of the current drive, as a normalised directory.
bool currentDirectoryPath(char* out) {
  out[0] = '\0';
  return normalizePath(out) >= 0;
}

// Step I: the directory named by "QVX" and the directories in it.
bool installVariableStep(const char* name, char* found) {
  const char* value = std::getenv("QVX");
  if (value == nullptr || value[0] == '\0') return false;
  char dir[kPathSize], withSep[kPathSize];
  return asDosPath(value, dir) && withSeparator(withSep, dir, "\\/:") && searchTree(withSep, name, found);
}

// Step C: the install directory "?:\QUORVEL" on the home drive, then on the
// first hard drive.
bool installDirectoryStep(const char* name, char* found) {
  const char letters[2] = {upper(homeDir[0]), static_cast<char>('A' + firstHardDrive)};
  for (int i = 0; i < 2; ++i) {
    if (i == 1 && letters[1] == letters[0]) break;  // the same directory again
    if (letters[i] < 'A' || letters[i] > 'Z') continue;  // no home directory yet
    // The first hard drive is A: when the mask has none; never touch an
    // empty diskette drive for it.
    if (!diskReady(letters[i])) continue;
    char dir[kPathSize] = {letters[i], ':', '\0'};
    if (!append(dir, "\\QUORVEL") || !isDirectory(dir) || !append(dir, '\\')) continue;
    if (searchTree(dir, name, found)) return true;
  }
  return false;
}

bool driveRootStep(char letter, const char* name, char* found) {
  char root[4] = {letter, ':', '\\', '\0'};
  if (!diskReady(letter) || !presentIn(root, name)) return false;
  return assign(found, root);
}

bool takeStep(char step, const char* name, char* found) {
  switch (step) {
    case 'I':
      return installVariableStep(name, found);
    case 'E':
      return homeDir[0] != '\0' && presentIn(homeDir, name) && assign(found, homeDir);
    case 'C':
      return homeKind == 2 && installDirectoryStep(name, found);
    case 'A':
      return homeKind == 1 && driveRootStep(upper(homeDir[0]), name, found);
    case 'B':
      if (homeKind != 1 || bios::disketteDrives(equipmentList()) == 1) return false;
      return driveRootStep(upper(homeDir[0]) == 'A' ? 'B' : 'A', name, found);
    case 'W':
      if (homeKind != 2 || !present(name)) return false;
      found[0] = '\0';  // the current directory
      return true;
    case 'P':
      return homeKind == 2 && searchPathVar(name, "PATH", found);
    default:
      return false;
  }
}

// The entries of a list of directories: ";"-separated when the value holds a
// ";" or begins with a DOS drive ("C:\DOS"), else ":"-separated host paths.
class PathList {
 public:
  explicit PathList(const char* value)
      : p_(value),
        dos_(std::strchr(value, ';') != nullptr || (dos::hasDrive(value) && dos::isPathSeparator(value[2]))) {}
  // The next non-empty entry, as a DOS path; false at the end. Entries that
  // do not fit, or name no drive, are passed over.
  bool next(char* entry) {
    char sep = dos_ ? ';' : ':';
    while (*p_ != '\0') {
      const char* end = std::strchr(p_, sep);
      size_t n = end != nullptr ? static_cast<size_t>(end - p_) : std::strlen(p_);
      const char* start = p_;
      p_ += n;
      if (*p_ == sep) ++p_;
      if (n == 0 || n >= kPathSize) continue;  // an empty entry is no directory
      char raw[kPathSize];
      std::memcpy(raw, start, n);
      raw[n] = '\0';
      if (dos_ ? assign(entry, raw) : asDosPath(raw, entry)) return true;
    }
    return false;
  }

 private:
  const char* p_;
  bool dos_;
};

}  // namespace

int normalizePath(char* path) {
  if (std::memchr(path, '\0', kPathSize) == nullptr) return -1;
  int drive = dos::driveOfPath(path);
  std::string cwd;
  if (!dos::currentDirectory(drive, cwd)) cwd.clear();
  dos::NormalPath normal = dos::normalizePath(path, static_cast<char>('A' + drive), cwd);
  if (!assign(path, normal.path.c_str())) return -1;
  return normal.aboveRoot ? 0 : 1;
}

uint32_t driveMask() {
  uint32_t mask = 0;
  if (const char* letters = std::getenv("QVXDRIVES")) {
    for (const char* c = letters; *c != '\0'; ++c) {
      char u = upper(*c);
      if (u >= 'A' && u <= 'Z') mask |= 1u << (u - 'A');
    }
  }
  if (mask != 0) return mask;
  int drives = dos::logicalDrives();
  if (drives > 26) drives = 26;
  for (int k = 2; k < drives; ++k) mask |= 1u << k;
  int diskettes = bios::disketteDrives(equipmentList());
  if (diskettes >= 1) mask |= 1u;
  if (diskettes >= 2) mask |= 2u;
  return mask;
}

bool diskReady(char letter) {
  char u = upper(letter);
  if (u != 'A' && u != 'B') return true;
  if (u == 'B' && bios::disketteDrives(equipmentList()) < 2) return false;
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

bool searchTree(const char* dir, const char* name, char* directory) {
  if (presentIn(dir, name)) return assign(directory, dir);
  char pattern[kPathSize];
  if (!assign(pattern, dir) || !append(pattern, "*.*")) return false;
  const char sep = dos::separatorFor(dir);
  dos::DirectorySearch search;
  dos::FindData entry;
  for (bool more = search.findFirst(pattern, dos::kAttrDirectory, entry); more; more = search.findNext(entry)) {
    if ((entry.attributes & dos::kAttrDirectory) == 0) continue;
    char sub[kPathSize];
    if (!assign(sub, dir) || !append(sub, entry.name.c_str()) || !append(sub, sep)) continue;
    if (presentIn(sub, name)) return assign(directory, sub);
  }
  return false;
}

bool searchPathVar(const char* name, const char* variable, char* directory) {
  char path[kPathSize];
  bool found = false;
  if (present(name)) {
    found = currentDirectoryPath(path) && append(path, name);
  } else if (const char* value = std::getenv(variable)) {
    PathList list(value);
    char entry[kPathSize];
    while (!found && list.next(entry)) {
      found = withSeparator(path, entry, "\\/:") && append(path, name) && present(path);
    }
  }
  // Runs of separators fall away in the normalisation.
  if (!found || normalizePath(path) < 0) return false;
  cutAfterLastBackslash(path);
  return assign(directory, path);
}

bool locateFile(const char* name, const char* steps, char* directory) {
  for (const char* step = steps; *step != '\0'; ++step) {
    char found[kPathSize];
    if (!takeStep(*step, name, found)) continue;
    if (normalizePath(found) < 0) continue;
    return assign(directory, found);
  }
  return false;
}

void findHomeDir(const char* ownName, const char* ownPath) {
  char dir[kPathSize];
  bool found = false;
  if (dos::dosVersion().major >= 3 && ownPath != nullptr && ownPath[0] != '\0') {
    // DOS 3 gives the full path the program was started under. A host path
    // that no drive holds cannot be a home directory: then look as DOS 2 does.
    found = asDosPath(ownPath, dir) && normalizePath(dir) >= 0;
    if (found) cutAfterLastBackslash(dir);
  }
  if (!found) {
    // DOS 2 does not: look where the program could have come from.
    int current = dos::currentDrive();
    char otherRoot[4] = {current == 0 ? 'B' : 'A', ':', '\\', '\0'};
    if (present(ownName)) {
      found = currentDirectoryPath(dir);
    } else if (searchPathVar(ownName, "PATH", dir)) {
      found = true;
    } else if (current <= 1 && diskReady(otherRoot[0]) && presentIn(otherRoot, ownName)) {
      found = assign(dir, otherRoot);
    }
    if (!found) found = currentDirectoryPath(dir);
    if (found && normalizePath(dir) < 0) found = false;
  }
  if (!found) assign(dir, "C:\\");  // unreachable in practice: every step fits
  for (char* c = dir; *c != '\0'; ++c) *c = upper(*c);
  assign(homeDir, dir);
  homeKind = homeDir[0] < 'C' ? 1 : 2;
  uint32_t mask = driveMask();
  firstHardDrive = 0;
  for (int k = 2; k < 32; ++k) {
    if (mask & (1u << k)) {
      firstHardDrive = k;
      break;
    }
  }
}

}  // namespace qvx::menu
