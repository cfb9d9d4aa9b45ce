// The request mailbox; see mailbox.h.
#include "platform/dos/mailbox.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/host/host_entry.h"
#include "platform/host/rename_no_replace.h"
#include "platform/host/signal_cleanups.h"

namespace qvx::dos {
namespace {

// The block is removed at every signal that ends the menu (the interrupt
// key it ignores), a crash's among them.
constexpr host::SignalSet kRemoveSignals = host::kEndSignals | host::kCrashSignals;

// What the signal clean-up needs to remove the block: plain data only.
struct Block {
  int fd = -1;
  char path[4096] = "";
  char dir[4096] = "";  // the private directory made for it, or ""
};
Block block;
std::string pathText;
std::string previousValue;
bool hadPrevious = false;

// All of `size` bytes at `offset`, read or written; false on an error or a
// short file.
template <typename Bytes, typename Transfer>
bool allAt(int fd, Bytes* data, size_t size, off_t offset, Transfer transfer) {
  while (size > 0) {
    ssize_t n = transfer(fd, data, size, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
    offset += n;
  }
  return true;
}

bool writeAllAt(int fd, const void* data, size_t size, off_t offset) {
  return allAt(fd, static_cast<const char*>(data), size, offset, pwrite);
}

bool readAllAt(int fd, void* data, size_t size, off_t offset) {
  return allAt(fd, static_cast<char*>(data), size, offset, pread);
}

void unlinkNow() {
  if (block.path[0] != '\0') unlink(block.path);
  if (block.dir[0] != '\0') rmdir(block.dir);
  block.path[0] = '\0';
  block.dir[0] = '\0';
}

void unlinkAtSignal(int) { unlinkNow(); }

bool copyText(char (&out)[4096], const std::string& text) {
  if (text.size() >= sizeof out) return false;
  std::memcpy(out, text.c_str(), text.size() + 1);
  return true;
}

// A directory that only this user may enter.
bool privateDirectory(const char* dir) {
  struct stat st;
  return dir != nullptr && dir[0] == '/' && lstat(dir, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
         (st.st_mode & 077) == 0;
}

// "qvxmenu-PID-": the start of the names a menu makes, so a later menu can
// tell the ones a killed menu left behind.
std::string namePrefix(long pid) { return "qvxmenu-" + std::to_string(pid) + "-"; }

// The menu that made `name` ("qvxmenu-PID-XXXXXX") is not a process here.
bool leftByAGoneMenu(const char* name) {
  if (std::strncmp(name, "qvxmenu-", 8) != 0) return false;
  char* end = nullptr;
  long pid = std::strtol(name + 8, &end, 10);
  if (end == name + 8 || *end != '-' || pid <= 0 || pid == getpid()) return false;
  return kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// Removes the block `name` in `dirFd` when no menu holds its lock. A menu in
// another PID namespace is no process here, but its lock is seen.
bool removeUnlockedBlock(int dirFd, const char* name) {
  int fd = openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool removed = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
                 flock(fd, LOCK_EX | LOCK_NB) == 0 && unlinkat(dirFd, name, 0) == 0;
  close(fd);
  return removed;
}

// Removes what menus that were killed (SIGKILL, a power cut) left in `dir`:
// only this user's own blocks that no menu holds, and the private
// directories they were in. True when something was removed.
bool removeLeftOvers(const std::string& dir) {
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return false;
  const int fd = dirfd(d);
  bool removed = false;
  while (struct dirent* e = readdir(d)) {
    if (!leftByAGoneMenu(e->d_name)) continue;
    struct stat st;
    if (fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || st.st_uid != geteuid()) continue;
    if (S_ISREG(st.st_mode)) {
      removed = removeUnlockedBlock(fd, e->d_name) || removed;
    } else if (S_ISDIR(st.st_mode) && (st.st_mode & 077) == 0) {
      // Only once its block went: an empty one may be a menu's that is
      // about to make its block in it.
      if (removeLeftOvers(dir + "/" + e->d_name)) removed = unlinkat(fd, e->d_name, AT_REMOVEDIR) == 0 || removed;
    }
  }
  closedir(d);
  return removed;
}

// Creates the block file in `dir`, locked. It is made exclusively (mkostemp:
// O_EXCL, mode 0600, so nothing that already has the name, a link included,
// is ever opened) under a name that no menu takes for a left-over, and gets
// its own name only once it holds the lock, so that another menu never
// finds it unlocked.
int createLockedBlock(const std::string& dir) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    std::string pattern = dir + "/qvxmenu-new-XXXXXX";
    std::vector<char> made(pattern.begin(), pattern.end());
    made.push_back('\0');
    int fd = mkostemp(made.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    fchmod(fd, 0600);
    // A file system without such locks still has the block, as before.
    (void)flock(fd, LOCK_EX | LOCK_NB);
    std::string name = dir + "/" + namePrefix(getpid()) + (made.data() + made.size() - 7);
    if (copyText(block.path, name) &&
        host::renameNoReplace(host::HostEntry(nullptr, made.data()), host::HostEntry(nullptr, block.path)))
      return fd;
    const int error = errno;
    unlink(made.data());
    close(fd);
    block.path[0] = '\0';
    if (error != EEXIST) {
      errno = error;
      return -1;
    }
  }
  return -1;
}

int createBlockFile() {
  std::string dir;
  if (privateDirectory(std::getenv("XDG_RUNTIME_DIR"))) {
    dir = std::getenv("XDG_RUNTIME_DIR");
    removeLeftOvers(dir);
  } else {
    const char* tmp = std::getenv("TMPDIR");
    std::string base = tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp";
    removeLeftOvers(base);
    std::string pattern = base + "/" + namePrefix(getpid()) + "XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data()) == nullptr) return -1;
    dir = buf.data();
    if (!copyText(block.dir, dir)) {
      rmdir(dir.c_str());
      errno = ENAMETOOLONG;
      return -1;
    }
  }
  int fd = createLockedBlock(dir);
  if (fd < 0) {
    const int error = errno;
    if (block.dir[0] != '\0') rmdir(block.dir);
    block.dir[0] = '\0';
    errno = error;
  }
  return fd;
}

// The block as the menu made it, with `mailbox` in its mailbox, and the
// previous vector's value after it.
bool writeBlock(int fd, const uint8_t* mailbox) {
  uint8_t head[kMailboxBlockSize] = {};
  uint32_t length = static_cast<uint32_t>(previousValue.size());
  for (int i = 0; i < 4; ++i) head[i] = static_cast<uint8_t>(length >> (8 * i));
  std::memcpy(head + kMailboxOffset, mailbox, kMailboxSize);
  std::memcpy(head + kSignatureOffset, kMailboxSignature, sizeof kMailboxSignature);
  return writeAllAt(fd, head, sizeof head, 0) &&
         writeAllAt(fd, previousValue.data(), previousValue.size(), kMailboxBlockSize);
}

}  // namespace

std::string mailboxText(const uint8_t* mailbox, size_t size) {
  size_t n = 0;
  while (n < size && mailbox[n] != 0) ++n;
  return std::string(reinterpret_cast<const char*>(mailbox), n);
}

bool installMailbox() {
  if (block.fd >= 0) return true;
  const char* previous = std::getenv(kMailboxVariable);
  hadPrevious = previous != nullptr;
  previousValue = previous != nullptr ? previous : "";

  int fd = createBlockFile();
  if (fd < 0) return false;
  uint8_t mailbox[kMailboxSize] = {};
  std::memcpy(mailbox, kMailboxSignature, sizeof kMailboxSignature);
  if (!writeBlock(fd, mailbox)) {
    int saved = errno;
    close(fd);
    unlinkNow();
    errno = saved;
    return false;
  }
  block.fd = fd;
  pathText = block.path;
  host::addSignalCleanup(unlinkAtSignal, kRemoveSignals);
  setenv(kMailboxVariable, block.path, 1);
  return true;
}

bool readMailbox(uint8_t (&mailbox)[kMailboxSize]) {
  if (block.fd < 0) return false;
  return readAllAt(block.fd, mailbox, kMailboxSize, kMailboxOffset);
}

void resetMailbox() {
  if (block.fd >= 0) writeAllAt(block.fd, kMailboxSignature, sizeof kMailboxSignature, kMailboxOffset);
}

void rewriteMailboxBlock() {
  if (block.fd < 0) return;
  uint8_t mailbox[kMailboxSize] = {};
  // A file cut short holds no request (a request is only written into a
  // whole block).
  if (!readAllAt(block.fd, mailbox, kMailboxSize, kMailboxOffset)) {
    std::memset(mailbox, 0, sizeof mailbox);
    std::memcpy(mailbox, kMailboxSignature, sizeof kMailboxSignature);
  }
  // Nothing to do when it fails: the next program's requests find no menu,
  // as they would have without this.
  if (writeBlock(block.fd, mailbox) &&
      ftruncate(block.fd, static_cast<off_t>(kMailboxBlockSize + previousValue.size())) != 0) {
  }
  fchmod(block.fd, 0600);
}

void removeMailbox() {
  if (block.fd < 0) return;
  unlinkNow();
  close(block.fd);
  block.fd = -1;
  pathText.clear();
  host::removeSignalCleanup(unlinkAtSignal);
  if (hadPrevious) {
    setenv(kMailboxVariable, previousValue.c_str(), 1);
  } else {
    unsetenv(kMailboxVariable);
  }
}

const std::string& mailboxPath() { return pathText; }

bool leaveRequest(const std::string& request, std::string& error) {
  const char* where = std::getenv(kMailboxVariable);
  if (where == nullptr || where[0] == '\0') {
    error = "no menu is running (QVXINT60 is not set)";
    return false;
  }
  if (request.size() > kMailboxSize) {
    error = "the request is " + std::to_string(request.size()) + " characters long; the mailbox holds " +
            std::to_string(kMailboxSize);
    return false;
  }
  if (std::memchr(request.data(), '\0', request.size()) != nullptr) {
    error = "the request holds a zero byte";
    return false;
  }
  int fd = open(where, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = std::string(where) + ": " + std::strerror(errno);
    return false;
  }
  struct stat st;
  char signature[sizeof kMailboxSignature];
  bool ours = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
              st.st_size >= static_cast<off_t>(kMailboxBlockSize) &&
              readAllAt(fd, signature, sizeof signature, kSignatureOffset) &&
              std::memcmp(signature, kMailboxSignature, sizeof signature) == 0;
  if (!ours) {
    close(fd);
    error = std::string(where) + ": not the mailbox of a running menu";
    return false;
  }
  uint8_t text[kMailboxSize] = {};
  std::memcpy(text, request.data(), request.size());
  size_t count = request.size() < kMailboxSize ? request.size() + 1 : kMailboxSize;
  bool written = writeAllAt(fd, text, count, kMailboxOffset);
  int saved = errno;
  close(fd);
  if (!written) {
    error = std::string(where) + ": " + std::strerror(saved);
    return false;
  }
  return true;
}

}  // namespace qvx::dos
