// Directory locks; see directory_lock.h.
#include "platform/dos/directory_lock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include "platform/dos/drives.h"
#include "platform/host/faults.h"
#include "platform/host/host_entry.h"

namespace qvx::dos {

DirectoryLock::Result DirectoryLock::tryTake(const char* dosDirectory) {
  release();
  host::HostEntry at;
  if (!locateDirectory(dosDirectory, at)) return Result::failed;
  fd_ = ::openat(at.dirFd(), at.name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) return Result::failed;
  if (flock(fd_, LOCK_EX | LOCK_NB) == 0) {
    held_ = true;
    return Result::taken;
  }
  if (errno == EWOULDBLOCK) return Result::busy;
  int error = errno;
  release();
  errno = error;
  return Result::failed;
}

bool DirectoryLock::wait(const std::function<bool()>& giveUp) {
  if (fd_ < 0) {
    errno = EBADF;
    return false;
  }
  if (host::faultNow(host::FaultOp::lock)) return false;
  // A caller that may give up cannot sit in a blocking flock: the signal
  // that tells it to stop may be one it reads as data, which interrupts
  // nothing.
  while (flock(fd_, giveUp ? LOCK_EX | LOCK_NB : LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK || !giveUp) return false;
    if (giveUp()) {
      errno = ECANCELED;
      return false;
    }
    struct timespec pause = {0, 50 * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
  held_ = true;
  return true;
}

void DirectoryLock::release() {
  if (fd_ >= 0) ::close(fd_);  // closing the last descriptor drops the lock
  fd_ = -1;
  held_ = false;
}

}  // namespace qvx::dos
