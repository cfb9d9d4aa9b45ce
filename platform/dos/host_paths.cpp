// Host paths and DOS paths; see host_paths.h.
#include "platform/dos/host_paths.h"

#include <climits>
#include <unistd.h>

#include "platform/dos/drives.h"

namespace qvx::dos {

bool hostToDosPath(const std::string& hostPath, std::string& dosPath) {
  int best = -1;
  size_t bestLength = 0;
  for (int d = 0; d < kDriveCount; ++d) {
    if (!driveMounted(d)) continue;
    const std::string& root = driveRoot(d);
    // A root of "/" counts as length 0, so the path's own first slash serves as the separator
    // tested next and "/home/x" becomes "C:\home\x".
    size_t n = root == "/" ? 0 : root.size();
    // The root must end at a whole path component: "/srv/c" holds "/srv/c/x" but not "/srv/cd/x".
    bool holds = hostPath.compare(0, n, root, 0, n) == 0 && (hostPath.size() == n || hostPath[n] == '/');
    // Only a strictly longer root replaces the best one, so of two drives on the same directory
    // the lower letter wins.
    if (holds && (best < 0 || n > bestLength)) {
      best = d;
      bestLength = n;
    }
  }
  if (best < 0) return false;
  dosPath.assign(1, static_cast<char>('A' + best));
  dosPath.push_back(':');
  // A path equal to the root has nothing left to copy, and "C:" alone would mean the drive's
  // current directory.
  if (bestLength == hostPath.size()) dosPath.push_back('\\');
  for (size_t i = bestLength; i < hostPath.size(); ++i) dosPath.push_back(hostPath[i] == '/' ? '\\' : hostPath[i]);
  return true;
}

bool valueAsDosPath(const std::string& value, std::string& dosPath) {
  if (!value.empty() && value[0] == '/') return hostToDosPath(value, dosPath);
  dosPath = value;
  return true;
}

bool valueAsHostPath(const std::string& value, std::string& hostPath) {
  if (!value.empty() && value[0] == '/') {
    hostPath = value;
    return true;
  }
  return resolvePath(value.c_str(), hostPath);
}

std::string ownProgramPath() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "";
  return std::string(buf, static_cast<size_t>(n));
}

}  // namespace qvx::dos
