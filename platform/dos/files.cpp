// File services; see files.h.
#include "platform/dos/files.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/dos/drives.h"
#include "platform/dos/name_index.h"
#include "platform/host/faults.h"

namespace qvx::dos {
namespace {

// A write past RLIMIT_FSIZE must fail with EFBIG like any other full disk,
// not kill the program.
void ignoreFileSizeSignal() {
  // The setting holds for the whole process, so the first create makes it for later writers too; a
  // write past the limit then comes back to flush as an ordinary error.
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

// For target OUT in process 4242 this gives ".OUT~qvx4242". isTemporaryName must accept whatever
// is built here, so change the two together.
host::HostEntry temporaryFor(const host::HostEntry& target) {
  return target.sibling("." + target.baseName() + kTemporaryMark + std::to_string(getpid()));
}

// The last mark in the name counts, since the target's own name may contain one: ".A~qvx1~qvx22"
// is judged by "22". After that mark only digits may follow.
bool isTemporaryName(const char* name) {
  if (name[0] != '.') return false;
  const char* mark = nullptr;
  for (const char* p = std::strstr(name, kTemporaryMark); p != nullptr; p = std::strstr(p + 1, kTemporaryMark))
    mark = p;
  if (mark == nullptr) return false;
  const char* digits = mark + std::strlen(kTemporaryMark);
  // Without this test the digit loop would run zero times and a name such as ".profile~qvx" would
  // pass.
  if (*digits == '\0') return false;
  for (const char* p = digits; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return false;
  }
  return true;
}

// Uses the directory the entry already holds open, or else opens the parent by name for the time
// of the sync. EINVAL means the file system cannot sync a directory, and counts as success.
bool syncDirectoryOf(const host::HostEntry& entry) {
  if (entry.in) return fsync(entry.in->fd()) == 0 || errno == EINVAL;
  host::HostEntry dir = entry.directory();
  int dfd = ::open(dir.name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return true;  // nothing to sync through
  bool ok = fsync(dfd) == 0 || errno == EINVAL;
  // close may change errno, and place reports the errno of the failed fsync to its caller.
  int error = errno;
  ::close(dfd);
  errno = error;
  return ok;
}

}  // namespace

DosFile::~DosFile() { close(); }

bool DosFile::open(const char* dosPath, bool textMode) {
  close();
  host::HostEntry at;
  if (!locate(dosPath, at, Lookup::asGiven)) return false;
  if (host::faultNow(host::FaultOp::open)) return false;
  int fd = ::openat(at.dirFd(), at.name.c_str(), O_RDONLY | O_CLOEXEC);
  // The name is tried as given first; the second openat runs only if retryCaseBlind agrees, and
  // reads `at` again.
  if (fd < 0 && retryCaseBlind(at)) fd = ::openat(at.dirFd(), at.name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  // Opening a directory for reading succeeds on the host. Without this check the later read would
  // fail, and fill would pass that off as an empty file.
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    errno = EACCES;  // DOS answers "access denied" for a directory
    return false;
  }
  fd_ = fd;
  text_ = textMode;
  // close left pos_ and len_ at 0, so the first getByte finds no buffered byte and goes through
  // slowGetByte to fill.
  buffer_ = storage_;
  return true;
}

void DosFile::openMemory(const void* data, size_t size, bool textMode) {
  close();
  memory_ = static_cast<const unsigned char*>(data);
  // The caller's bytes serve as the buffer themselves, uncopied. fd_ stays -1, so fill returns
  // false once they are used up and that is the end of the file.
  buffer_ = memory_;
  len_ = size;
  text_ = textMode;
}

void DosFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  memory_ = nullptr;
  buffer_ = nullptr;
  pos_ = len_ = 0;
  atEnd_ = ctrlZ_ = false;
  pending_ = -1;
}

// Overwrites storage_ from its start, so it may only be called when every buffered byte has been
// taken; rawByte checks that. When it returns false, pos_ and len_ are unchanged and the buffer
// still counts as used up.
bool DosFile::fill() {
  if (fd_ < 0) return false;
  for (;;) {
    ssize_t n = ::read(fd_, storage_, sizeof storage_);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;  // a read error reads as the end, as getc does
    pos_ = 0;
    len_ = static_cast<size_t>(n);
    return true;
  }
}

// Looks only at what is buffered and never refills, so n = 0 does not mean the end of the file:
// the caller must ask getByte, which refills or finds the end. A pending byte comes before the
// buffer's bytes, so it also rules out a run.
const unsigned char* DosFile::plainBytes(size_t& n) const {
  n = 0;
  if (pending_ >= 0 || pos_ >= len_) return nullptr;
  // A line's worth at a time, so that looking ahead costs no more than the
  // reading.
  constexpr size_t kRun = 256;
  const unsigned char* run = buffer_ + pos_;
  size_t ahead = std::min(len_ - pos_, kRun);
  if (!text_) {
    n = ahead;
    return run;
  }
  // Each search is limited to what the one before left, so the nearest stop byte wins. With "ab",
  // Ctrl-Z, "c", CR ahead, the CR cuts the run to 4 and the Ctrl-Z then cuts it to 2.
  for (unsigned char stop : {static_cast<unsigned char>('\r'), kCtrlZ}) {
    const void* at = std::memchr(run, stop, ahead);
    if (at != nullptr) ahead = static_cast<size_t>(static_cast<const unsigned char*>(at) - run);
  }
  n = ahead;
  return run;
}

// Knows nothing of text mode. slowGetByte also fetches the byte after a CR through it, so a CR LF
// pair split between two fills still folds.
int DosFile::rawByte() {
  if (pos_ >= len_ && !fill()) return -1;
  return buffer_[pos_++];
}

int DosFile::slowGetByte() {
  if (!isOpen() || ctrlZ_) {
    atEnd_ = true;
    return -1;
  }
  int c;
  // The byte read ahead passes through the same tests as a fresh one. For CR CR LF the first call
  // returns CR and keeps the second CR; the next call takes that CR, sees the LF and returns LF.
  if (pending_ >= 0) {
    c = pending_;
    pending_ = -1;
  } else {
    c = rawByte();
  }
  if (c < 0) {
    atEnd_ = true;
    return -1;
  }
  if (!text_) return c;
  if (c == kCtrlZ) {
    ctrlZ_ = atEnd_ = true;
    // Emptying the buffer also shuts the inline path of getByte and plainBytes, neither of which
    // looks at ctrlZ_; they would otherwise hand out the bytes behind the Ctrl-Z.
    pos_ = len_;  // nothing after it is read
    return -1;
  }
  if (c == '\r') {
    int next = rawByte();
    if (next == '\n') return '\n';
    pending_ = next;  // at the end (-1) the next call reads the end again
    return '\r';
  }
  return c;
}

DosWriter::~DosWriter() {
  if (fd_ >= 0) ::close(fd_);
  discard();
}

// unlinkat may change errno, so callers that report an earlier error save it first. The flag is
// cleared even if the unlink fails, so it is tried once only.
void DosWriter::discard() {
  if (!hasTemporary_) return;
  if (::unlinkat(temporary_.dirFd(), temporary_.name.c_str(), 0) == 0) noteRemoved(temporary_);
  hasTemporary_ = false;
}

bool DosWriter::create(const char* dosPath) {
  ignoreFileSizeSignal();
  // A writer can be used again: a file begun earlier and not placed is given up, with its buffered
  // bytes.
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  discard();
  used_ = 0;
  host::HostEntry target;
  if (!locate(dosPath, target)) return false;
  if (host::faultNow(host::FaultOp::create)) return false;
  // Only a directory is refused this early. A file already under the name lets create succeed, and
  // place then fails with EEXIST.
  if (const struct stat* st = target.status(); st != nullptr && S_ISDIR(st->st_mode)) {
    errno = EISDIR;
    return false;
  }
  host::HostEntry temp = temporaryFor(target);
  fd_ = ::openat(temp.dirFd(), temp.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  // One retry only. If the stale file cannot be unlinked, the errno of that unlink is what the
  // caller sees.
  if (fd_ < 0 && errno == EEXIST && ::unlinkat(temp.dirFd(), temp.name.c_str(), 0) == 0) {
    // Left by a dead process of this number.
    noteRemoved(temp);
    fd_ = ::openat(temp.dirFd(), temp.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  }
  if (fd_ < 0) return false;
  // The members are set only once the file exists, so a failed create leaves nothing for discard
  // to remove.
  target_ = std::move(target);
  temporary_ = std::move(temp);
  hasTemporary_ = true;
  noteCreated(temporary_);
  return true;
}

bool DosWriter::flush() {
  size_t done = 0;
  while (done < used_) {
    if (host::faultNow(host::FaultOp::write)) return false;
    // A short write is carried on: if 5000 of 8192 bytes go out, the next turn writes the other
    // 3192 from offset 5000.
    ssize_t n = ::write(fd_, buffer_ + done, used_ - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that returns 0 sets no errno, so one is supplied for the caller's message.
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
    // A full buffer goes out only when more data follows. 20000 bytes in one call cause two
    // flushes of 8192 and leave 3616 for release, so true does not yet mean that the bytes are in
    // the file.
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

bool DosWriter::release() {
  if (fd_ < 0) {
    errno = EBADF;
    return false;
  }
  bool ok = flush();
  int error = errno;
  if (ok && (host::faultNow(host::FaultOp::sync) || fsync(fd_) != 0)) {
    ok = false;
    error = errno;
  }
  // The planned fault is asked for before the real close, which runs in any case, so no failure
  // leaks the descriptor.
  bool closeFault = host::faultNow(host::FaultOp::close);
  if (closeFault) error = errno;
  if (::close(fd_) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (closeFault) ok = false;
  // From here write and release fail with EBADF, and place, which wants the file closed, can go
  // ahead.
  fd_ = -1;
  if (!ok) discard();
  errno = error;
  return ok;
}

bool DosWriter::place() {
  // Only a successful release leaves the file closed with its temporary still there; a failed one
  // has already discarded it.
  if (fd_ >= 0 || !hasTemporary_) {
    errno = EBADF;
    return false;
  }
  const host::HostEntry& from = temporary_;
  bool renamed = !host::faultNow(host::FaultOp::rename) && ::renameat2(from.dirFd(), from.name.c_str(), target_.dirFd(),
                                                           target_.name.c_str(), RENAME_NOREPLACE) == 0;
  if (!renamed && (errno == EINVAL || errno == ENOSYS)) {
    // File systems without RENAME_NOREPLACE: a hard link cannot replace either.
    renamed = ::linkat(from.dirFd(), from.name.c_str(), target_.dirFd(), target_.name.c_str(), 0) == 0;
    if (renamed) ::unlinkat(from.dirFd(), from.name.c_str(), 0);
  }
  int error = errno;
  if (!renamed) {
    discard();
    errno = error;
    return false;
  }
  noteRenamed(temporary_, target_);
  // The temporary name is gone, so the destructor must not try to unlink it.
  hasTemporary_ = false;
  // The new name must reach the disk too before anything relies on it.
  if (!syncDirectoryOf(target_)) {
    error = errno;
    // The name is taken back, because a false result promises the caller that nothing stands under
    // it.
    if (::unlinkat(target_.dirFd(), target_.name.c_str(), 0) == 0) noteRemoved(target_);
    errno = error;
    return false;
  }
  return true;
}

void removeLeftOverTemporaries(const char* dosDirectory) {
  host::HostEntry at;
  if (!locateDirectory(dosDirectory, at)) return;
  std::shared_ptr<const host::OpenDirectory> dir = host::OpenDirectory::open(at);
  if (dir == nullptr) return;
  // Names are gathered first and unlinked afterwards, so the directory does not change while it is
  // being read.
  std::vector<std::string> names;
  host::forEachName(host::HostEntry(dir, "."), [&](const char* name) {
    if (isTemporaryName(name)) names.push_back(name);
  });
  for (const std::string& name : names) {
    if (::unlinkat(dir->fd(), name.c_str(), 0) == 0) noteRemoved(host::HostEntry(dir, name));
  }
}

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
  // The descriptor stays open on busy, because wait locks through it.
  if (errno == EWOULDBLOCK) return Result::busy;
  int error = errno;
  release();
  errno = error;
  return Result::failed;
}

bool DirectoryLock::wait() {
  if (fd_ < 0) {
    errno = EBADF;
    return false;
  }
  while (flock(fd_, LOCK_EX) != 0) {
    if (errno != EINTR) return false;
  }
  held_ = true;
  return true;
}

void DirectoryLock::release() {
  if (fd_ >= 0) ::close(fd_);  // closing the last descriptor drops the lock
  fd_ = -1;
  held_ = false;
}

bool directoryExists(const char* dosPath) {
  host::HostEntry at;
  struct stat st;
  // Flags of 0 make fstatat follow a link, unlike entryKind, which reports a link to a directory
  // as other.
  if (!locate(dosPath, at) || fstatat(at.dirFd(), at.name.c_str(), &st, 0) != 0) return false;
  if (S_ISDIR(st.st_mode)) return true;
  errno = ENOTDIR;
  return false;
}

EntryKind entryKind(const char* dosPath) {
  host::HostEntry at;
  if (!locate(dosPath, at)) return EntryKind::none;
  const struct stat* st = at.status();
  if (st == nullptr) return EntryKind::none;
  return S_ISDIR(st->st_mode) ? EntryKind::directory : EntryKind::other;
}

bool deleteFile(const char* dosPath) {
  host::HostEntry at;
  if (!locate(dosPath, at, Lookup::asGiven)) return false;
  if (host::faultNow(host::FaultOp::remove)) return false;
  bool removed = ::unlinkat(at.dirFd(), at.name.c_str(), 0) == 0 ||
                 (retryCaseBlind(at) && ::unlinkat(at.dirFd(), at.name.c_str(), 0) == 0);
  if (!removed) return false;
  // `at` is noted as it stands after a possible case-blind retry, so the name index drops the
  // entry that was unlinked.
  noteRemoved(at);
  return true;
}

bool renameFile(const char* fromDosPath, const char* toDosPath) {
  host::HostEntry from, to;
  if (!locate(fromDosPath, from, Lookup::asGiven) || !locate(toDosPath, to)) return false;
  if (host::faultNow(host::FaultOp::rename)) return false;
  if (to.status() != nullptr) {
    errno = EACCES;
    return false;
  }
  // Captures by reference, so the second call uses `from` as retryCaseBlind left it.
  // RENAME_NOREPLACE still refuses a target that appeared after the status check above.
  auto rename = [&] {
    return ::renameat2(from.dirFd(), from.name.c_str(), to.dirFd(), to.name.c_str(), RENAME_NOREPLACE) == 0;
  };
  if (rename() || (retryCaseBlind(from) && rename())) {
    noteRenamed(from, to);
    return true;
  }
  if (errno == EEXIST) {
    errno = EACCES;
    return false;
  }
  if (errno != EINVAL && errno != ENOSYS) return false;
  // File systems without RENAME_NOREPLACE: a hard link cannot replace either.
  if (::linkat(from.dirFd(), from.name.c_str(), to.dirFd(), to.name.c_str(), 0) != 0) {
    if (errno == EEXIST) errno = EACCES;
    return false;
  }
  // Noted before the unlink: if that fails, both names exist and the index must know the new one,
  // though the result is false.
  noteCreated(to);
  if (::unlinkat(from.dirFd(), from.name.c_str(), 0) != 0) return false;
  noteRemoved(from);
  return true;
}

bool pathExists(const char* dosPath) {
  host::HostEntry at;
  return locate(dosPath, at) && at.status() != nullptr;
}

void* allocateZeroed(size_t size) {
  // Asked first, so a planned fault allocates nothing.
  if (host::faultNow(host::FaultOp::allocate)) return nullptr;
  return std::calloc(1, size);
}

}  // namespace qvx::dos
