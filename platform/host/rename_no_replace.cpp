// The rename that never replaces; see rename_no_replace.h.
#include "platform/host/rename_no_replace.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "platform/host/faults.h"

namespace qvx::host {
namespace {

// Where RENAME_NOREPLACE is unknown to the file system (EINVAL) or to the
// host (ENOSYS): a link cannot replace either.
bool renameByLink(const HostEntry& from, const HostEntry& to) {
  if (::linkat(from.dirFd(), from.name.c_str(), to.dirFd(), to.name.c_str(), 0) != 0) return false;
  if (::unlinkat(from.dirFd(), from.name.c_str(), 0) == 0) return true;
  int error = errno;
  (void)::unlinkat(to.dirFd(), to.name.c_str(), 0);
  errno = error;
  return false;
}

}  // namespace

bool renameNoReplace(const HostEntry& from, const HostEntry& to) {
  if (!renamesByLinkPlanned()) {
    if (::renameat2(from.dirFd(), from.name.c_str(), to.dirFd(), to.name.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
  }
  return renameByLink(from, to);
}

}  // namespace qvx::host
