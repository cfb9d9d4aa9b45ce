// Drive table and DOS path resolution; see drives.h.
#include "platform/dos/drives.h"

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

// Case-blind matches found before: programs name the same directories over
// and over in capitals, and a readdir per component per call is what made a
// run of a thousand files slow. Each hit is checked again (the exact name
// still absent, the stored one still present), so a stale entry is never used.
std::unordered_map<std::string, std::string>& blindMatches() {
  static std::unordered_map<std::string, std::string> cache;
  return cache;
}

// The stored spelling of `name` in host directory `dir`: exact first, then the
// case-blind match that sorts first (so the choice does not depend on readdir).
bool matchComponent(const std::string& dir, const std::string& name, std::string& stored) {
  struct stat st;
  std::string exact = joinHost(dir, name);
  if (lstat(exact.c_str(), &st) == 0) {
    stored = name;
    return true;
  }
  auto& cache = blindMatches();
  auto hit = cache.find(exact);
  if (hit != cache.end()) {
    if (lstat(joinHost(dir, hit->second).c_str(), &st) == 0) {
      stored = hit->second;
      return true;
    }
    cache.erase(hit);
  }
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return false;
  bool found = false;
  while (struct dirent* e = readdir(d)) {
    if (strcasecmp(e->d_name, name.c_str()) != 0) continue;
    if (!found || std::strcmp(e->d_name, stored.c_str()) < 0) stored = e->d_name;
    found = true;
  }
  closedir(d);
  if (found) {
    if (cache.size() > 512) cache.clear();
    cache[exact] = stored;
  }
  return found;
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

bool resolvePath(const char* dosPath, std::string& hostPath) {
  DriveState& s = state();
  int drive;
  Components comps;
  if (!dosComponents(s, dosPath, drive, comps)) return false;
  hostPath = hostFromComponents(s, drive, comps);
  return true;
}

int driveOfPath(const char* dosPath) {
  if (std::isalpha(static_cast<unsigned char>(dosPath[0])) && dosPath[1] == ':')
    return std::toupper(static_cast<unsigned char>(dosPath[0])) - 'A';
  return currentDrive();
}

}  // namespace qvx::dos
