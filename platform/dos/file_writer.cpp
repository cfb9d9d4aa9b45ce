// Writing files; see file_writer.h.
#include "platform/dos/file_writer.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/dos/drives.h"
#include "platform/dos/entries.h"
#include "platform/dos/name_index.h"
#include "platform/host/faults.h"
#include "platform/host/rename_no_replace.h"

namespace qvx::dos {
namespace {

// A write past RLIMIT_FSIZE must fail with EFBIG like any other full disk,
// not kill the program.
void ignoreFileSizeSignal() {
  static bool done = false;
  if (!done) {
    std::signal(SIGXFSZ, SIG_IGN);
    done = true;
  }
}

// Temporary names: the name a file is for, hidden, with a mark and the
// process number, in the same directory (so the rename into place stays in
// one file system and the search for print files never sees them).
constexpr const char* kTemporaryMark = "~qvx";

// The serial keeps several writers in one process apart, even for the same target. The first
// temporary for C_AUTO_C.ADV in process 41 is ".C_AUTO_C.ADV.0~qvx41". The process number must
// stay last, because hiddenMark accepts only digits after the mark.
host::HostEntry temporaryFor(const host::HostEntry& target) {
  static unsigned serial = 0;
  return target.sibling("." + target.baseName() + "." + std::to_string(serial++) + kTemporaryMark +
                        std::to_string(getpid()));
}

bool isTemporaryName(const char* name) { return hiddenMark(name, kTemporaryMark) != nullptr; }

}  // namespace

// A file that was never placed leaves nothing behind: bytes still buffered are dropped and the
// temporary is removed.
DosWriter::~DosWriter() {
  if (fd_ >= 0) ::close(fd_);
  discard();
}

void DosWriter::discard() {
  if (!hasTemporary_) return;
  OwnChange change(temporary_);
  if (::unlinkat(temporary_.dirFd(), temporary_.name.c_str(), 0) == 0) change.removed(temporary_);
  hasTemporary_ = false;
}

bool DosWriter::create(const char* dosPath) {
  ignoreFileSizeSignal();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  discard();
  used_ = 0;
  host::HostEntry target;
  if (!locate(dosPath, target)) return false;
  if (host::faultNow(host::FaultOp::create)) return false;
  if (const struct stat* st = target.status(); st != nullptr && S_ISDIR(st->st_mode)) {
    errno = EISDIR;
    return false;
  }
  host::HostEntry temp = temporaryFor(target);
  OwnChange change(temp);
  fd_ = ::openat(temp.dirFd(), temp.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd_ < 0 && errno == EEXIST && ::unlinkat(temp.dirFd(), temp.name.c_str(), 0) == 0) {
    // Left by a dead process of this number.
    change.removed(temp);
    fd_ = ::openat(temp.dirFd(), temp.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  }
  if (fd_ < 0) return false;
  target_ = std::move(target);
  temporary_ = std::move(temp);
  hasTemporary_ = true;
  change.created(temporary_);
  return true;
}

bool DosWriter::flush() {
  size_t done = 0;
  while (done < used_) {
    if (host::faultNow(host::FaultOp::write)) return false;
    ssize_t n = ::write(fd_, buffer_ + done, used_ - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that returns 0 sets no errno, so the caller would otherwise report a stale error.
      if (n == 0) errno = ENOSPC;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  used_ = 0;
  return true;
}

bool DosWriter::write(const void* data, size_t size) {
  if (fd_ < 0) {
    errno = EBADF;
    return false;
  }
  const unsigned char* p = static_cast<const unsigned char*>(data);
  while (size > 0) {
    // Flushes only when more data meets a full buffer, so the last bytes, even an exactly full
    // buffer, wait for release or finishWriting.
    if (used_ == sizeof buffer_ && !flush()) return false;
    size_t take = sizeof buffer_ - used_;
    if (take > size) take = size;
    std::memcpy(buffer_ + used_, p, take);
    used_ += take;
    p += take;
    size -= take;
  }
  return true;
}

// After a failure the descriptor is closed and the temporary gone, so a following sync or place
// fails with EBADF instead of placing a partial file.
bool DosWriter::flushOrDrop() {
  if (fd_ < 0) {
    errno = EBADF;
    return false;
  }
  if (flush()) return true;
  int error = errno;
  ::close(fd_);
  fd_ = -1;
  discard();
  errno = error;
  return false;
}

// First half of release, with sync as the second: a caller with several files can start the disk
// writing on all of them before waiting for each.
bool DosWriter::finishWriting() {
  if (!flushOrDrop()) return false;
  // Only a start: a failure here shows again in the sync, which waits.
  (void)sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
  return true;
}

// Closes the descriptor whatever happens, which placeUnsynced requires, and drops the temporary on
// failure. On success errno becomes 0.
bool DosWriter::sync() {
  if (fd_ < 0) {
    errno = EBADF;
    return false;
  }
  bool ok = true;
  int error = 0;
  if (host::faultNow(host::FaultOp::sync) || fsync(fd_) != 0) {
    ok = false;
    error = errno;
  }
  bool closeFault = host::faultNow(host::FaultOp::close);
  if (closeFault) error = errno;
  // An fsync error is kept when the close fails as well, since it came first.
  if (::close(fd_) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (closeFault) ok = false;
  fd_ = -1;
  if (!ok) discard();
  errno = error;
  return ok;
}

bool DosWriter::placeUnsynced() {
  if (fd_ >= 0 || !hasTemporary_) {
    errno = EBADF;
    return false;
  }
  OwnChange change(temporary_, target_);
  if (host::faultNow(host::FaultOp::rename) || !host::renameNoReplace(temporary_, target_)) {
    int error = errno;
    discard();
    errno = error;
    return false;
  }
  change.renamed(temporary_, target_);
  hasTemporary_ = false;
  return true;
}

bool syncDirectory(const char* dosDirectory) {
  std::shared_ptr<const host::OpenDirectory> dir = openDirectory(dosDirectory);
  if (dir == nullptr) return false;
  if (host::faultNow(host::FaultOp::sync)) return false;
  return fsync(dir->fd()) == 0 || errno == EINVAL;
}

void removeLeftOverTemporaries(const char* dosDirectory) {
  std::shared_ptr<const host::OpenDirectory> dir = openDirectory(dosDirectory);
  if (dir == nullptr) return;
  std::vector<std::string> names;
  // From the directory's index, which the lookups of the names the run
  // makes there go on with.
  if (const FolderNames* all = indexedNames(host::HostEntry(dir, "."))) {
    all->forEachHidden([&](const char* name) {
      if (isTemporaryName(name)) names.push_back(name);
    });
  }
  for (const std::string& name : names) {
    host::HostEntry left(dir, name);
    OwnChange change(left);
    if (::unlinkat(dir->fd(), name.c_str(), 0) == 0) change.removed(left);
  }
}

}  // namespace qvx::dos
