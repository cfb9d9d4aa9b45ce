// Held files; see held_file.h.
#include "platform/dos/held_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/dos/attributes.h"
#include "platform/dos/drives.h"
#include "platform/dos/entries.h"
#include "platform/dos/name_index.h"
#include "platform/host/faults.h"
#include "platform/host/read_lease.h"
#include "platform/host/rename_no_replace.h"

namespace qvx::dos {
namespace {

// The mark of a hidden name taken for a delete; the process number follows.
// Unlike a writer's temporary name (file_writer.h) it is not all digits
// after "~qvx", so nothing that clears those away takes it for one.
constexpr const char* kClaimMark = "~qvxdel";

// Opened for reading only, without waiting for a FIFO's writer and without
// making a terminal ours; a symbolic link fails (ELOOP).
constexpr int kOpenFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW;

std::string claimName(const std::string& name) { return "." + name + kClaimMark + std::to_string(getpid()); }

// The own name of a hidden claim name, or "" for any other name.
std::string ownNameOf(const char* name) {
  const char* mark = hiddenMark(name, kClaimMark);
  if (mark == nullptr || mark == name + 1) return {};
  return std::string(name + 1, mark);
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

HeldFile::Taken HeldFile::take(const char* dosDirectory, const std::string& name) {
  release();
  std::shared_ptr<const host::OpenDirectory> dir = openDirectory(dosDirectory);
  if (dir == nullptr) return Taken::failed;
  if (host::faultNow(host::FaultOp::open)) return Taken::failed;
  int fd = ::openat(dir->fd(), name.c_str(), kOpenFlags);
  if (fd < 0) {
    int error = errno;
    struct stat own;
    if (error == ENOENT) return Taken::gone;
    // A link (ELOOP), or a socket or device that will not open: no file to
    // read either way.
    if (fstatat(dir->fd(), name.c_str(), &own, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(own.st_mode))
      return Taken::notRegular;
    errno = error;
    return Taken::failed;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return Taken::notRegular;
  }
  // Where the host has no such locks (ENOLCK, EINVAL) the other checks
  // must do.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    ::close(fd);
    return Taken::busy;
  }
  // Taken only while the name still holds it: one that another process
  // deleted or renamed since it was opened is no longer this directory's.
  struct stat now;
  if (fstatat(dir->fd(), name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || !sameFile(now, st)) {
    ::close(fd);
    return Taken::gone;
  }
  fd_ = fd;
  entry_ = host::HostEntry(std::move(dir), name);
  taken_ = st;
  return Taken::held;
}

void HeldFile::release() {
  if (fd_ >= 0) ::close(fd_);  // the lock and any lease go with it
  fd_ = -1;
  entry_ = host::HostEntry{};
}

uint8_t HeldFile::attributes() const { return openFileAttributes(entry_, fd_, taken_); }

bool HeldFile::isTaken(const struct stat& st) const { return sameFile(st, taken_); }

HeldFile::Check HeldFile::compare() const {
  struct stat st;
  if (fstat(fd_, &st) != 0) return Check::changed;
  bool same = st.st_size == taken_.st_size && st.st_mtim.tv_sec == taken_.st_mtim.tv_sec &&
              st.st_mtim.tv_nsec == taken_.st_mtim.tv_nsec;
  return same ? Check::unchanged : Check::changed;
}

HeldFile::Check HeldFile::check() {
  host::ReadLease lease(fd_);
  if (lease.state() == host::ReadLease::State::writing) return Check::writing;
  return compare();
}

HeldFile::Outcome HeldFile::remove() {
  host::ReadLease lease(fd_);
  if (lease.state() == host::ReadLease::State::writing) return Outcome::writing;
  return removeWithin(lease);
}

void HeldFile::putBack(const host::HostEntry& hidden) {
  // Should a new file have taken the name meanwhile, this one stays hidden
  // until a later run finds the name free (recoverClaims).
  if (host::renameNoReplace(hidden, entry_)) noteRenamed(hidden, entry_);
}

HeldFile::Outcome HeldFile::removeWithin(const host::ReadLease& lease) {
  int dirFd = entry_.dirFd();
  host::HostEntry hidden(entry_.in, claimName(entry_.name));
  bool claimed = host::renameNoReplace(entry_, hidden);
  if (!claimed && errno == ENOENT) return Outcome::gone;
  // Where the claim cannot be made (a file system with neither the rename
  // nor hard links, say), the name itself is checked and unlinked; a
  // directory that refuses the claim refuses the unlink too, and that
  // failure is the one reported.
  const std::string& doomed = claimed ? hidden.name : entry_.name;
  if (claimed) noteRenamed(entry_, hidden);
  auto undo = [&] {
    if (claimed) putBack(hidden);
  };
  struct stat st;
  if (fstatat(dirFd, doomed.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !isTaken(st)) {
    // Another file took the name since: it is not the one that was read.
    undo();
    return Outcome::gone;
  }
  if (compare() == Check::changed) {
    undo();
    return Outcome::changed;
  }
  // A writer that opened the name before the rename waits for the lease
  // now: the file is being written after all.
  if (lease.broken()) {
    undo();
    return Outcome::writing;
  }
  if (host::faultNow(host::FaultOp::remove) || ::unlinkat(dirFd, doomed.c_str(), 0) != 0) {
    int error = errno;
    if (error == ENOENT) return Outcome::gone;  // someone removed it meanwhile
    undo();
    errno = error;
    return Outcome::failed;
  }
  noteRemoved(host::HostEntry(entry_.in, doomed));
  return Outcome::done;
}

HeldFile::Outcome HeldFile::setAttributes(uint8_t attributes) {
  host::ReadLease lease(fd_);
  if (lease.state() == host::ReadLease::State::writing) return Outcome::writing;
  struct stat st;
  if (compare() == Check::changed) return Outcome::changed;
  if (fstat(fd_, &st) == 0 && st.st_nlink == 0) return Outcome::gone;
  if (!setOpenFileAttributes(entry_, fd_, attributes)) return Outcome::failed;
  return Outcome::done;
}

void recoverClaims(const char* dosDirectory, std::vector<KeptClaim>& kept) {
  std::shared_ptr<const host::OpenDirectory> dir = openDirectory(dosDirectory);
  if (dir == nullptr) return;
  std::vector<std::string> hidden;
  host::forEachName(host::HostEntry(dir, "."), [&](const char* name) {
    if (!ownNameOf(name).empty()) hidden.emplace_back(name);
  });
  for (const std::string& name : hidden) {
    int fd = ::openat(dir->fd(), name.c_str(), kOpenFlags);
    if (fd < 0) continue;
    struct stat st, now;
    // A live process that holds it is deleting it right now.
    bool orphan = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                  fstatat(dir->fd(), name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(now, st);
    if (orphan) {
      std::string own = ownNameOf(name.c_str());
      host::HostEntry from(dir, name), to(dir, own);
      if (host::renameNoReplace(from, to)) {
        noteRenamed(from, to);
      } else if (errno == EEXIST) {
        kept.push_back({name, own});
      }
    }
    ::close(fd);
  }
}

}  // namespace qvx::dos
