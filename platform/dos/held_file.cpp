// Held files; see held_file.h.
#include "platform/dos/held_file.h"

#include <cerrno>
#include <cstdlib>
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

// The mark of a hidden name taken for a delete; the file's inode number
// follows. Unlike a writer's temporary name (file_writer.h) it is not all
// digits after "~qvx", so nothing that clears those away takes it for one.
constexpr const char* kClaimMark = "~qvxdel";

// Opened for reading only, without waiting for a FIFO's writer and without
// making a terminal ours; a symbolic link fails (ELOOP).
constexpr int kOpenFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW;

// The byte whose read lock marks a holder as a run of ours ("QVXHELD"), far
// past the end of any print file.
constexpr off_t kOursAt = 0x51565848454c44;

// Free names beside a taken one tried before a file keeps its hidden name.
constexpr int kFreeNames = 999;

std::string claimName(const std::string& name, ino_t inode) {
  return "." + name + kClaimMark + std::to_string(inode);
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

struct flock oursLock(short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = kOursAt;
  lock.l_len = 1;
  return lock;
}

bool markAsOurs(int fd) {
  struct flock lock = oursLock(F_RDLCK);
  return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// Whether another open of the file holds our mark: only a lock of exactly
// that byte, an open file description's, is one.
bool markedByAnother(int fd) {
  struct flock lock = oursLock(F_WRLCK);
  if (fcntl(fd, F_OFD_GETLK, &lock) != 0) return false;
  return lock.l_type == F_RDLCK && lock.l_start == kOursAt && lock.l_len == 1 && lock.l_pid == -1;
}

// "WPUL0001~2", "WL0001~2.TXT": the number before the extension, so the name
// still matches the patterns that took its own.
std::string freeName(const std::string& own, int n) {
  size_t dot = own.rfind('.');
  if (dot == std::string::npos || dot == 0) dot = own.size();
  return own.substr(0, dot) + "~" + std::to_string(n) + own.substr(dot);
}

// Renames `hidden` to `own`, or to the first free name beside it; the name
// it has now, or "" (errno set) when it could not be moved (ENOENT: another
// process moved it first).
std::string giveBack(const host::HostEntry& hidden, const std::string& own) {
  for (int n = 0; n <= kFreeNames; ++n) {
    host::HostEntry to = hidden.sibling(n == 0 ? own : freeName(own, n));
    OwnChange change(hidden, to);
    if (host::renameNoReplace(hidden, to)) {
      change.renamed(hidden, to);
      return to.name;
    }
    if (errno != EEXIST) return {};
  }
  return {};
}

}  // namespace

std::string claimedName(const std::string& name) {
  const char* mark = hiddenMark(name.c_str(), kClaimMark);
  if (mark == nullptr || mark == name.c_str() + 1) return {};
  return std::string(name.c_str() + 1, mark);
}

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
  // Marked before the flock, so that a run which finds the flock taken can
  // tell whose it is. A flock without a mark beside it is another
  // program's, unless the run that held it let go just before the look: it
  // is asked for once more. Where the host has no such locks (ENOLCK,
  // EINVAL) the other checks must do.
  bool marked = markAsOurs(fd);
  for (int tries = 0; flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK; ++tries) {
    bool ours = !marked || markedByAnother(fd);
    if (!ours && tries == 0) continue;
    ::close(fd);
    return ours ? Taken::busy : Taken::locked;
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
  if (fd_ >= 0) ::close(fd_);  // the locks and any lease go with it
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

// Whether a writer may still be at the file as far as the lease tells, or,
// where no lease was had, as its time when taken tells (one written since
// is newer still).
bool HeldFile::writingWithout(const host::ReadLease& lease) const {
  if (lease.state() == host::ReadLease::State::writing) return true;
  return lease.state() == host::ReadLease::State::none && host::msUntilQuiet(taken_) > 0;
}

HeldFile::Check HeldFile::check() {
  host::ReadLease lease(fd_);
  if (writingWithout(lease)) return Check::writing;
  return compare();
}

HeldFile::Outcome HeldFile::remove() {
  givenBack_.reset();
  host::ReadLease lease(fd_);
  if (writingWithout(lease)) return Outcome::writing;
  return removeWithin(lease);
}

// A file the claim moved goes back, never to stay hidden: under its own
// name, or a free one beside it when a new file took that meanwhile.
void HeldFile::putBack(const host::HostEntry& hidden) {
  struct stat st;
  bool taken = fstatat(hidden.dirFd(), hidden.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && isTaken(st);
  std::string name = giveBack(hidden, entry_.name);
  if (name == entry_.name || (name.empty() && errno == ENOENT)) return;
  givenBack_ = GivenBack{taken, entry_.name, name.empty() ? hidden.name : name};
}

HeldFile::Outcome HeldFile::removeWithin(const host::ReadLease& lease) {
  int dirFd = entry_.dirFd();
  struct stat st;
  // Renamed away meanwhile (another file may hold the name now): the claim
  // would take what is not ours.
  if (fstatat(dirFd, entry_.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !isTaken(st)) return Outcome::gone;
  host::HostEntry hidden(entry_.in, claimName(entry_.name, taken_.st_ino));
  OwnChange claim(entry_, hidden);
  bool claimed = host::renameNoReplace(entry_, hidden);
  if (!claimed && errno == ENOENT) return Outcome::gone;
  // Where the claim cannot be made (a file system with neither the rename
  // nor hard links, say), the name itself is checked and unlinked; a
  // directory that refuses the claim refuses the unlink too, and that
  // failure is the one reported.
  const std::string& doomed = claimed ? hidden.name : entry_.name;
  if (claimed) claim.renamed(entry_, hidden);
  auto undo = [&] {
    if (claimed) putBack(hidden);
  };
  if (fstatat(dirFd, doomed.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !isTaken(st)) {
    // Another file took the name between the look and the claim: it is
    // not the one that was read.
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
  host::HostEntry gone(entry_.in, doomed);
  OwnChange unlink(gone);
  if (host::faultNow(host::FaultOp::remove) || ::unlinkat(dirFd, doomed.c_str(), 0) != 0) {
    int error = errno;
    if (error == ENOENT) return Outcome::gone;  // someone removed it meanwhile
    undo();
    errno = error;
    return Outcome::failed;
  }
  unlink.removed(gone);
  return Outcome::done;
}

HeldFile::Outcome HeldFile::setAttributes(uint8_t attributes) {
  host::ReadLease lease(fd_);
  if (writingWithout(lease)) return Outcome::writing;
  struct stat st;
  if (compare() == Check::changed) return Outcome::changed;
  if (fstat(fd_, &st) == 0 && st.st_nlink == 0) return Outcome::gone;
  if (!setOpenFileAttributes(entry_, fd_, attributes)) return Outcome::failed;
  return Outcome::done;
}

namespace {

Claim recoverIn(const std::shared_ptr<const host::OpenDirectory>& dir, const std::string& hiddenName) {
  Claim claim;
  claim.hiddenName = hiddenName;
  claim.ownName = claimedName(hiddenName);
  if (claim.ownName.empty()) return claim;
  int fd = ::openat(dir->fd(), hiddenName.c_str(), kOpenFlags);
  if (fd < 0) return claim;
  struct stat st, now;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return claim;
  }
  // A live process that holds it is deleting it right now, or giving it
  // back itself. Where nothing can be locked, nothing tells a live claim
  // from a dead one: it is left alone. Marked as a holder of ours, since a
  // run may find it under its name again before it is let go.
  (void)markAsOurs(fd);
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    bool live = errno == EWOULDBLOCK;
    ::close(fd);
    if (live) {
      claim.state = Claim::State::held;
      claim.name = hiddenName;
    }
    return claim;
  }
  if (fstatat(dir->fd(), hiddenName.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(now, st)) {
    const char* number = hiddenMark(hiddenName.c_str(), kClaimMark) + std::char_traits<char>::length(kClaimMark);
    claim.killedDelete = std::strtoull(number, nullptr, 10) == static_cast<unsigned long long>(st.st_ino);
    claim.name = giveBack(host::HostEntry(dir, hiddenName), claim.ownName);
    if (!claim.name.empty()) {
      claim.state = Claim::State::back;
    } else if (errno != ENOENT) {
      claim.state = Claim::State::kept;
      claim.name = hiddenName;
    }
  }
  ::close(fd);
  return claim;
}

}  // namespace

Claim recoverClaim(const char* dosDirectory, const std::string& hiddenName) {
  std::shared_ptr<const host::OpenDirectory> dir = openDirectory(dosDirectory);
  if (dir == nullptr) return Claim{Claim::State::none, hiddenName, claimedName(hiddenName), {}, false};
  return recoverIn(dir, hiddenName);
}

std::vector<Claim> recoverClaims(const char* dosDirectory) {
  std::vector<Claim> claims;
  std::shared_ptr<const host::OpenDirectory> dir = openDirectory(dosDirectory);
  if (dir == nullptr) return claims;
  std::vector<std::string> hidden;
  // From the directory's index: the reading that the search for print
  // files takes next.
  if (const FolderNames* names = indexedNames(host::HostEntry(dir, "."))) {
    names->forEachHidden([&](const char* name) {
      if (!claimedName(name).empty()) hidden.emplace_back(name);
    });
  }
  for (const std::string& name : hidden) {
    Claim claim = recoverIn(dir, name);
    if (claim.state != Claim::State::none) claims.push_back(std::move(claim));
  }
  return claims;
}

}  // namespace qvx::dos
