// Machine facts; see machine.h.
#include "platform/dos/machine.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <sys/statvfs.h>

#include "platform/dos/drives.h"

namespace qvx::dos {

DosVersion dosVersion() {
  DosVersion v{3, 30};
  const char* text = std::getenv("QVXDOSVER");
  int major = 0, minor = 0;
  // Both numbers must be there, or 3.30 stands: "5" is ignored. The minor part is read as a plain
  // integer, so "3.3" gives minor 3, not 30.
  if (text != nullptr && std::sscanf(text, "%d.%d", &major, &minor) == 2 && major > 0 && minor >= 0 && minor < 100)
    v = DosVersion{major, minor};
  return v;
}

int logicalDrives() {
  int n = highestMountedDrive() + 1;
  return n < 3 ? 3 : n;
}

bool freeDiskSpace(int driveNumber, uint32_t& bytes) {
  // Callers count drives from 1 for A, with 0 for the current drive; the drive table counts from
  // 0.
  int drive = driveNumber == 0 ? currentDrive() : driveNumber - 1;
  if (!driveMounted(drive)) {
    errno = ENOENT;
    return false;
  }
  std::string dir;
  std::string host;
  if (!currentDirectory(drive, dir) || !resolvePath((std::string(1, char('A' + drive)) + ":\\" + dir).c_str(), host))
    return false;
  struct statvfs fs;
  // If the current directory cannot be queried, the drive's root is tried before giving up.
  if (statvfs(host.c_str(), &fs) != 0 && statvfs(driveRoot(drive).c_str(), &fs) != 0) return false;
  unsigned long long free = static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize;
  // More than 32 bits can hold is reported as the largest value rather than wrapped: 5 GiB gives
  // 0xFFFFFFFF, not 1 GiB.
  bytes = free > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(free);
  return true;
}

int handleTableSize() {
  struct rlimit r;
  if (getrlimit(RLIMIT_NOFILE, &r) != 0) return 20;
  if (r.rlim_cur == RLIM_INFINITY || r.rlim_cur > 65535) return 65535;
  return static_cast<int>(r.rlim_cur);
}

bool setHandleTableSize(int entries) {
  struct rlimit r;
  if (getrlimit(RLIMIT_NOFILE, &r) != 0) return false;
  rlim_t wanted = static_cast<rlim_t>(entries);
  // Only the soft limit is changed, and it cannot pass the hard one; testing here makes errno
  // EMFILE instead of setrlimit's EINVAL.
  if (r.rlim_max != RLIM_INFINITY && wanted > r.rlim_max) {
    errno = EMFILE;
    return false;
  }
  r.rlim_cur = wanted;
  return setrlimit(RLIMIT_NOFILE, &r) == 0;
}

}  // namespace qvx::dos
