// Writing a file whole or not at all; see whole_file.h.
#include "platform/host/whole_file.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/host/faults.h"
#include "platform/host/host_entry.h"
#include "platform/host/rename_no_replace.h"

namespace qvx::host {
namespace {

// The temporary's mark is not the converters' ("~qvx" and the process
// number), so their clean-up of a case folder never takes a chart being
// written there.
constexpr const char* kMark = "~qvxout";

const char* notReplaced(mode_t mode) {
  if (S_ISLNK(mode)) return "a symbolic link, which is not replaced";
  if (S_ISDIR(mode)) return "a directory, which is not replaced";
  if (S_ISFIFO(mode)) return "a FIFO, which is not replaced";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device, which is not replaced";
  if (S_ISSOCK(mode)) return "a socket, which is not replaced";
  return "not a regular file, so not replaced";
}

bool writeAll(int fd, const std::string& text) {
  for (size_t done = 0; done < text.size();) {
    if (faultNow(FaultOp::write)) return false;
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool writeWholeFile(const std::string& path, const std::string& text, std::string& error) {
  // A write past RLIMIT_FSIZE fails with EFBIG, so the temporary is removed,
  // instead of ending the program there.
  std::signal(SIGXFSZ, SIG_IGN);
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") {
    error = "a directory, which is not replaced";
    return false;
  }
  const std::shared_ptr<const OpenDirectory> opened = OpenDirectory::open(AT_FDCWD, dir, dir);
  if (opened == nullptr) {
    error = std::strerror(errno);
    return false;
  }
  const int dirFd = opened->fd();
  struct stat st {};
  bool replacing = false;
  if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (!S_ISREG(st.st_mode)) {
      error = notReplaced(st.st_mode);
    } else if (st.st_uid != ::geteuid()) {
      error = "another user's file, which is not replaced";
    }
    replacing = true;
  } else if (errno != ENOENT) {
    error = std::strerror(errno);
  }
  if (!error.empty()) return false;

  // Made exclusively (O_EXCL with O_NOFOLLOW), so nothing already there is
  // ever opened; the name's start kept short enough for any file system.
  static unsigned serial = 0;
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary = "." + name.substr(0, 200) + "." + std::to_string(serial++) + kMark + std::to_string(::getpid());
    if (faultNow(FaultOp::create)) break;
    fd = ::openat(dirFd, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  bool ok = fd >= 0;
  if (ok && replacing) ok = ::fchmod(fd, st.st_mode & 0777) == 0;
  ok = ok && writeAll(fd, text) && !faultNow(FaultOp::sync) && ::fsync(fd) == 0;
  int cause = errno;
  if (fd >= 0 && ::close(fd) != 0 && ok) ok = false, cause = errno;
  bool taken = false;
  if (ok) {
    // A name that was free is taken only if nothing else took it meanwhile.
    ok = !faultNow(FaultOp::rename) &&
         (replacing ? ::renameat(dirFd, temporary.c_str(), dirFd, name.c_str()) == 0
                    : renameNoReplace(HostEntry(opened, temporary), HostEntry(opened, name)));
    cause = errno;
    taken = !ok && cause == EEXIST;
  }
  if (!ok) {
    if (fd >= 0) ::unlinkat(dirFd, temporary.c_str(), 0);
    error = taken ? "made by another program meanwhile, which is not replaced" : std::strerror(cause);
  } else {
    ::fsync(dirFd);  // the name too, not only the data
  }
  return ok;
}

}  // namespace qvx::host
