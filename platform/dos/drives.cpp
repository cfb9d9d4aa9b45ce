// Drive table and DOS path resolution; see drives.h.
#include "platform/dos/drives.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/dos/name_index.h"
#include "platform/dos/dos_path.h"
#include "platform/host/faults.h"

namespace qvx::dos {

using host::canonicalRoot;
using host::HostEntry;
using host::OpenDirectory;

namespace {

struct DriveState {
  bool ready = false;
  PathComponents cwd[kDriveCount];  // spelled as stored on the host
  int current = 2;
};

DriveState& rawState() {
  static DriveState s;
  return s;
}

// The current drive and directories, from the working directory and the
// mount table.
void initCurrent();

DriveState& state() {
  if (!rawState().ready) initCurrent();
  return rawState();
}

std::string joinHost(const std::string& dir, const std::string& name) {
  if (dir == "/") return "/" + name;
  return dir + "/" + name;
}

// The stored spelling of `name` in host directory `dir`: exact first, then the
// case-blind match. The status of an exact match is kept in `final` when
// given.
bool matchComponent(const std::string& dir, const std::string& name, std::string& stored, HostEntry* final = nullptr) {
  std::string path = joinHost(dir, name);
  struct stat st;
  if (lstat(path.c_str(), &st) == 0) {
    stored = name;
    if (final != nullptr) final->statusIs(st);
    return true;
  }
  return caseBlindMatch(HostEntry(nullptr, dir), name, stored);
}

// Splits a DOS path into its drive and absolute components ("." and ".."
// applied; ".." at the root stays at the root, as DOS does).
bool dosComponents(DriveState& s, const char* dosPath, int& drive, PathComponents& comps) {
  std::string_view path = dosPath;
  drive = pathDrive(path);
  if (drive >= 0) {
    path.remove_prefix(2);
  } else {
    drive = s.current;
  }
  if (!driveMounted(drive)) {
    errno = ENOENT;
    return false;
  }
  comps = s.cwd[drive];
  applyPath(path, comps);
  return true;
}

// Maps components onto the host, replacing each with its stored spelling
// while the directories exist. With `final`, that entry learns what is known
// of the last component (nothing there, or its status).
std::string hostFromComponents(int drive, PathComponents& comps, HostEntry* final = nullptr) {
  std::string host = driveRoot(drive);
  bool exists = true;
  for (size_t i = 0; i < comps.size(); ++i) {
    std::string& c = comps[i];
    std::string stored;
    bool last = i + 1 == comps.size();
    if (exists && matchComponent(host, c, stored, last ? final : nullptr)) {
      c = stored;
    } else {
      exists = false;
    }
    host = joinHost(host, c);
  }
  if (final != nullptr && !exists) final->statusIsMissing();
  return host;
}

// The held directories, looked up by the text they were held by.
std::vector<const HeldDirectory*>& holds() {
  static std::vector<const HeldDirectory*> all;
  return all;
}

}  // namespace

namespace {

void initCurrent() {
  DriveState& s = rawState();
  s = DriveState{};
  s.ready = true;

  // The current drive is the one whose directory is the longest prefix of the
  // host working directory; without one, C: (or the lowest drive) at its root.
  s.current = -1;
  char cwd[PATH_MAX];
  if (getcwd(cwd, sizeof cwd) != nullptr) {
    std::string here = canonicalRoot(cwd);
    size_t best = 0;
    for (int d = 0; d < kDriveCount; ++d) {
      if (!driveMounted(d)) continue;
      const std::string& r = driveRoot(d);
      bool prefix = r == "/" || here == r ||
                    (here.compare(0, r.size(), r) == 0 && here.size() > r.size() && here[r.size()] == '/');
      if (!prefix || (s.current >= 0 && r.size() <= best)) continue;
      s.current = d;
      best = r.size();
    }
    if (s.current >= 0) {
      const std::string& r = driveRoot(s.current);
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
    for (int d = 0; !driveMounted(2) && d < kDriveCount; ++d) {
      if (driveMounted(d)) {
        s.current = d;
        break;
      }
    }
  }
}

}  // namespace

void initDrives() {
  host::initMounts();
  initCurrent();
}

int currentDrive() { return state().current; }

bool setCurrentDrive(int drive) {
  DriveState& s = state();
  if (!driveMounted(drive)) {
    errno = ENOENT;
    return false;
  }
  s.current = drive;
  PathComponents comps = s.cwd[drive];
  std::string host = hostFromComponents(drive, comps);
  if (chdir(host.c_str()) != 0) {
    // The directory went away behind our back: fall back to the root, as DOS
    // would find the drive at its root after a disk change.
    s.cwd[drive].clear();
    if (chdir(driveRoot(drive).c_str()) != 0) return true;  // drive stays selected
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
  if (host::faultNow(host::FaultOp::changeDirectory)) return false;
  DriveState& s = state();
  int drive;
  PathComponents comps;
  if (!dosComponents(s, dosPath, drive, comps)) return false;
  std::string host = hostFromComponents(drive, comps);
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
  PathComponents comps;
  if (!dosComponents(s, dosPath, drive, comps)) return false;
  hostPath = hostFromComponents(drive, comps);
  return true;
}

std::string hostSpelling(const char* dosPath) {
  std::string host, here;
  if (!resolvePath(dosPath, host)) return dosPath;
  bool relative = !hasDrive(dosPath) && !isPathSeparator(dosPath[0]);
  if (!relative || !resolvePath("", here)) return host;
  if (host == here) return ".";
  if (here == "/") return host.substr(1);
  if (host.compare(0, here.size(), here) == 0 && host[here.size()] == '/') return host.substr(here.size() + 1);
  return host;
}

bool HeldDirectory::hold(const char* dosDirectory) {
  release();
  if (directoryPart(dosDirectory).size() != std::strlen(dosDirectory)) {
    errno = EINVAL;
    return false;
  }
  dir_ = openDirectory(dosDirectory);
  if (dir_ == nullptr) return false;
  text_ = dosDirectory;
  holds().push_back(this);
  return true;
}

void HeldDirectory::release() {
  if (dir_ == nullptr) return;
  auto& all = holds();
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
  dir_.reset();
  text_.clear();
}

bool locate(const char* dosPath, HostEntry& at, Lookup lookup) {
  at = HostEntry{};
  size_t length = directoryPart(dosPath).size();
  std::string name(dosPath + length);
  if (!name.empty() && name != "." && name != "..") {
    for (const HeldDirectory* h : holds()) {
      if (h->text_.size() != length || h->text_.compare(0, length, dosPath, length) != 0) continue;
      at.in = h->dir_;
      if (lookup == Lookup::asGiven) {
        at.name = name;
        return true;
      }
      struct stat st;
      if (fstatat(at.in->fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        at.name = name;
        at.statusIs(st);
      } else if (caseBlindMatch(at.directory(), name, at.name)) {
      } else {
        at.name = name;
        at.statusIsMissing();
      }
      return true;
    }
  }
  DriveState& s = state();
  int drive;
  PathComponents comps;
  if (!dosComponents(s, dosPath, drive, comps)) return false;
  at.name = hostFromComponents(drive, comps, comps.empty() ? nullptr : &at);
  return true;
}

bool retryCaseBlind(HostEntry& at) {
  int error = errno;
  std::string stored;
  // Only a held directory's entries are taken as given; a name that is
  // there as given (a link to nothing, say) is the match and stays.
  bool retry = error == ENOENT && at.in && at.status() == nullptr &&
               caseBlindMatch(at.directory(), at.name, stored) && stored != at.name;
  if (!retry) {
    errno = error;
    return false;
  }
  at = HostEntry(at.in, stored);
  return true;
}

bool locateDirectory(const char* dosDirectory, HostEntry& at) {
  for (const HeldDirectory* h : holds()) {
    if (h->text_ == dosDirectory) {
      at = HostEntry(h->dir_, ".");
      return true;
    }
  }
  at = HostEntry{};
  return resolvePath(dosDirectory, at.name);
}

std::shared_ptr<const OpenDirectory> openDirectory(const char* dosDirectory) {
  HostEntry at;
  if (!locateDirectory(dosDirectory, at)) return nullptr;
  return OpenDirectory::open(at);
}

int driveOfPath(const char* dosPath) {
  int drive = pathDrive(dosPath);
  return drive >= 0 ? drive : currentDrive();
}

}  // namespace qvx::dos
