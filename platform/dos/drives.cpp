// Drive table and DOS path resolution; see drives.h.
#include "platform/dos/drives.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

#include "platform/dos/path_text.h"

namespace qvx::dos {
namespace {

using Components = std::vector<std::string>;

struct DriveState {
  bool ready = false;
  bool mounted[kDriveCount] = {};
  std::string root[kDriveCount];
  Components cwd[kDriveCount];  // spelled as stored on the host
  int current = 2;
};

DriveState& rawState() {
  static DriveState s;
  return s;
}

DriveState& state() {
  if (!rawState().ready) initDrives();
  return rawState();
}

std::string canonicalRoot(std::string path) {
  char real[PATH_MAX];
  if (realpath(path.c_str(), real) != nullptr) path = real;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Parses "A=/media/floppy;C=/" into the table; returns how many drives it took.
int parseMounts(DriveState& s, const char* spec) {
  int taken = 0;
  const char* p = spec;
  while (*p != '\0') {
    const char* end = std::strchr(p, ';');
    std::string entry = end ? std::string(p, end) : std::string(p);
    p = end ? end + 1 : p + std::strlen(p);
    if (entry.size() < 3 || entry[1] != '=' || !std::isalpha(static_cast<unsigned char>(entry[0])))
      continue;
    int drive = std::toupper(static_cast<unsigned char>(entry[0])) - 'A';
    s.mounted[drive] = true;
    s.root[drive] = canonicalRoot(entry.substr(2));
    ++taken;
  }
  return taken;
}

std::string joinHost(const std::string& dir, const std::string& name) {
  if (dir == "/") return "/" + name;
  return dir + "/" + name;
}

// The names of the directories that paths were matched in, folded to lower
// case. Programs name the same directories over and over in capitals, and
// every file they create is a name that does not exist yet: without the index
// each such lookup read the whole directory, which made a run over a thousand
// files in one directory quadratic. An index is used only while the
// directory's inode and modification time are what they were when it was
// read; this process's own creates, renames and deletes update it in place
// (see noteCreated and noteRemoved).
struct DirIndex {
  dev_t dev = 0;
  ino_t ino = 0;
  struct timespec mtime {};
  // Folded name -> its spellings in the directory, sorted: a case-blind match
  // takes the first.
  std::unordered_map<std::string, std::vector<std::string>> names;
};

std::unordered_map<std::string, DirIndex>& indexes() {
  static std::unordered_map<std::string, DirIndex> all;
  return all;
}

std::string fold(const std::string& name) {
  std::string f = name;
  for (char& c : f) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return f;
}

bool sameStamp(const struct stat& st, const DirIndex& ix) {
  return st.st_dev == ix.dev && st.st_ino == ix.ino && st.st_mtim.tv_sec == ix.mtime.tv_sec &&
         st.st_mtim.tv_nsec == ix.mtime.tv_nsec;
}

void addName(DirIndex& ix, const std::string& name) {
  std::vector<std::string>& spellings = ix.names[fold(name)];
  auto at = std::lower_bound(spellings.begin(), spellings.end(), name);
  if (at == spellings.end() || *at != name) spellings.insert(at, name);
}

DirIndex* indexFor(const std::string& dir) {
  struct stat st;
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
  auto& all = indexes();
  auto it = all.find(dir);
  if (it != all.end() && sameStamp(st, it->second)) return &it->second;
  if (all.size() >= 64) all.clear();
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return nullptr;
  DirIndex& ix = all[dir];
  ix = DirIndex{};
  ix.dev = st.st_dev;
  ix.ino = st.st_ino;
  ix.mtime = st.st_mtim;
  while (struct dirent* e = readdir(d)) addName(ix, e->d_name);
  closedir(d);
  return &ix;
}

// The stored spelling of `name` in host directory `dir`: exact first, then the
// case-blind match that sorts first (so the choice does not depend on readdir).
bool matchComponent(const std::string& dir, const std::string& name, std::string& stored) {
  struct stat st;
  if (lstat(joinHost(dir, name).c_str(), &st) == 0) {
    stored = name;
    return true;
  }
  DirIndex* ix = indexFor(dir);
  if (ix == nullptr) return false;
  auto hit = ix->names.find(fold(name));
  if (hit == ix->names.end()) return false;
  stored = hit->second.front();
  return true;
}

// After a change of our own: the index follows it and takes the directory's
// new time, so the change does not cost a fresh read.
DirIndex* indexAfterChange(const std::string& hostPath, std::string& name) {
  size_t slash = hostPath.rfind('/');
  if (slash == std::string::npos) return nullptr;
  std::string dir = slash == 0 ? "/" : hostPath.substr(0, slash);
  name = hostPath.substr(slash + 1);
  auto it = indexes().find(dir);
  if (it == indexes().end()) return nullptr;
  struct stat st;
  if (stat(dir.c_str(), &st) != 0) {
    indexes().erase(it);
    return nullptr;
  }
  it->second.mtime = st.st_mtim;
  return &it->second;
}

// Splits a DOS path into its drive and absolute components ("." and ".."
// applied; ".." at the root stays at the root, as DOS does).
bool dosComponents(DriveState& s, const char* dosPath, int& drive, Components& comps) {
  const char* rest = dosPath;
  drive = s.current;
  if (std::isalpha(static_cast<unsigned char>(dosPath[0])) && dosPath[1] == ':') {
    drive = std::toupper(static_cast<unsigned char>(dosPath[0])) - 'A';
    rest = dosPath + 2;
  }
  if (!s.mounted[drive]) {
    errno = ENOENT;
    return false;
  }
  comps.clear();
  if (!isPathSeparator(rest[0])) comps = s.cwd[drive];
  std::string token;
  for (const char* q = rest;; ++q) {
    if (*q != '\0' && !isPathSeparator(*q)) {
      token += *q;
      continue;
    }
    if (token == "..") {
      if (!comps.empty()) comps.pop_back();
    } else if (!token.empty() && token != ".") {
      comps.push_back(token);
    }
    token.clear();
    if (*q == '\0') break;
  }
  return true;
}

// Maps components onto the host, replacing each with its stored spelling
// while the directories exist.
std::string hostFromComponents(DriveState& s, int drive, Components& comps) {
  std::string host = s.root[drive];
  bool exists = true;
  for (std::string& c : comps) {
    std::string stored;
    if (exists && matchComponent(host, c, stored)) {
      c = stored;
    } else {
      exists = false;
    }
    host = joinHost(host, c);
  }
  return host;
}

}  // namespace

void initDrives() {
  DriveState& s = rawState();
  s = DriveState{};
  s.ready = true;
  const char* spec = std::getenv("QVXMOUNT");
  if (spec == nullptr || parseMounts(s, spec) == 0) parseMounts(s, "C=/");

  // The current drive is the one whose directory is the longest prefix of the
  // host working directory; without one, C: (or the lowest drive) at its root.
  s.current = -1;
  char cwd[PATH_MAX];
  if (getcwd(cwd, sizeof cwd) != nullptr) {
    std::string here = canonicalRoot(cwd);
    size_t best = 0;
    for (int d = 0; d < kDriveCount; ++d) {
      if (!s.mounted[d]) continue;
      const std::string& r = s.root[d];
      bool prefix = r == "/" || here == r ||
                    (here.compare(0, r.size(), r) == 0 && here.size() > r.size() && here[r.size()] == '/');
      if (!prefix || (s.current >= 0 && r.size() <= best)) continue;
      s.current = d;
      best = r.size();
    }
    if (s.current >= 0) {
      const std::string& r = s.root[s.current];
      std::string rest = here.substr(r == "/" ? 1 : r.size());
      size_t pos = 0;
      while (pos < rest.size()) {
        if (rest[pos] == '/') { ++pos; continue; }
        size_t next = rest.find('/', pos);
        if (next == std::string::npos) next = rest.size();
        s.cwd[s.current].push_back(rest.substr(pos, next - pos));
        pos = next;
      }
    }
  }
  if (s.current < 0) {
    s.current = 2;
    for (int d = 0; !s.mounted[2] && d < kDriveCount; ++d) {
      if (s.mounted[d]) {
        s.current = d;
        break;
      }
    }
  }
}

bool driveMounted(int drive) {
  return drive >= 0 && drive < kDriveCount && state().mounted[drive];
}

const std::string& driveRoot(int drive) {
  static const std::string none;
  return driveMounted(drive) ? state().root[drive] : none;
}

int highestMountedDrive() {
  DriveState& s = state();
  for (int d = kDriveCount - 1; d >= 0; --d) {
    if (s.mounted[d]) return d;
  }
  return -1;
}

int currentDrive() { return state().current; }

bool setCurrentDrive(int drive) {
  DriveState& s = state();
  if (!driveMounted(drive)) {
    errno = ENOENT;
    return false;
  }
  s.current = drive;
  Components comps = s.cwd[drive];
  std::string host = hostFromComponents(s, drive, comps);
  if (chdir(host.c_str()) != 0) {
    // The directory went away behind our back: fall back to the root, as DOS
    // would find the drive at its root after a disk change.
    s.cwd[drive].clear();
    if (chdir(s.root[drive].c_str()) != 0) return true;  // drive stays selected
  } else {
    s.cwd[drive] = comps;
  }
  return true;
}

bool currentDirectory(int drive, std::string& out) {
  if (!driveMounted(drive)) {
    errno = ENOENT;
    return false;
  }
  out.clear();
  for (const std::string& c : state().cwd[drive]) {
    if (!out.empty()) out += '\\';
    out += c;
  }
  return true;
}

bool changeDirectory(const char* dosPath) {
  DriveState& s = state();
  int drive;
  Components comps;
  if (!dosComponents(s, dosPath, drive, comps)) return false;
  std::string host = hostFromComponents(s, drive, comps);
  struct stat st;
  if (stat(host.c_str(), &st) != 0) return false;
  if (!S_ISDIR(st.st_mode)) {
    errno = ENOTDIR;
    return false;
  }
  if (drive == s.current && chdir(host.c_str()) != 0) return false;
  s.cwd[drive] = comps;
  return true;
}

void noteCreated(const std::string& hostPath) {
  std::string name;
  if (DirIndex* ix = indexAfterChange(hostPath, name)) addName(*ix, name);
}

void noteRemoved(const std::string& hostPath) {
  std::string name;
  DirIndex* ix = indexAfterChange(hostPath, name);
  if (ix == nullptr) return;
  auto it = ix->names.find(fold(name));
  if (it == ix->names.end()) return;
  std::vector<std::string>& spellings = it->second;
  spellings.erase(std::remove(spellings.begin(), spellings.end(), name), spellings.end());
  if (spellings.empty()) ix->names.erase(it);
}

bool resolvePath(const char* dosPath, std::string& hostPath) {
  DriveState& s = state();
  int drive;
  Components comps;
  if (!dosComponents(s, dosPath, drive, comps)) return false;
  hostPath = hostFromComponents(s, drive, comps);
  return true;
}

DirectoryNames::DirectoryNames(const char* dosDirectory) { resolved_ = resolvePath(dosDirectory, host_); }

bool DirectoryNames::contains(const std::string& name) {
  if (!resolved_) return false;
  // The directory's time is checked at the first lookup only: thousands of
  // lookups then cost no host call. Our own changes keep the index right; a
  // name another program makes meanwhile is what the caller's rename, which
  // never replaces, finds.
  DirIndex* ix = nullptr;
  if (checked_) {
    auto it = indexes().find(host_);
    if (it != indexes().end()) ix = &it->second;
  }
  if (ix == nullptr) ix = indexFor(host_);
  checked_ = true;
  return ix != nullptr && ix->names.count(fold(name)) != 0;
}

std::string hostSpelling(const char* dosPath) {
  std::string host, here;
  if (!resolvePath(dosPath, host)) return dosPath;
  bool drive = std::isalpha(static_cast<unsigned char>(dosPath[0])) && dosPath[1] == ':';
  bool relative = !drive && !isPathSeparator(dosPath[0]);
  if (!relative || !resolvePath("", here)) return host;
  if (host == here) return ".";
  if (here == "/") return host.substr(1);
  if (host.compare(0, here.size(), here) == 0 && host[here.size()] == '/') return host.substr(here.size() + 1);
  return host;
}

int driveOfPath(const char* dosPath) {
  if (std::isalpha(static_cast<unsigned char>(dosPath[0])) && dosPath[1] == ':')
    return std::toupper(static_cast<unsigned char>(dosPath[0])) - 'A';
  return currentDrive();
}

}  // namespace qvx::dos
