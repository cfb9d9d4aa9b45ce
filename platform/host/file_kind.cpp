// What kind of file stands at a path; see file_kind.h.
#include "platform/host/file_kind.h"

#include <sys/stat.h>

namespace qvx::host {

// Sorts a path by the mode that stat() reports, so a link counts as its target and a dangling one
// fails; a failed lookup returns before kind is written, leaving the caller's value alone.
FileKind kindOfMode(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::regular;
  if (S_ISDIR(mode)) return FileKind::directory;
  if (S_ISFIFO(mode)) return FileKind::fifo;
  if (S_ISCHR(mode)) return FileKind::characterDevice;
  if (S_ISBLK(mode)) return FileKind::blockDevice;
  if (S_ISSOCK(mode)) return FileKind::socket;
  return FileKind::other;
}

bool fileKindAt(const std::string& path, FileKind& kind) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  kind = kindOfMode(st.st_mode);
  return true;
}

}  // namespace qvx::host
