// DOS attributes on the host; see attributes.h for the rules.
#include "platform/dos/attributes.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/msdos_fs.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "platform/dos/drives.h"
#include "platform/host/faults.h"

namespace qvx::dos {
namespace {

constexpr const char* kDosAttrib = "user.DOSATTRIB";
constexpr const char* kStamp = "user.QVXSTAMP";
constexpr uint8_t kStoredBits = kAttrHidden | kAttrSystem | kAttrArchive;

// getxattrat (Linux 6.13 on), which C libraries of before then do not name:
// the number is the same on the architectures that share the newer table.
#if !defined(SYS_getxattrat) && (defined(__x86_64__) || defined(__i386__) || defined(__aarch64__) || \
                                 defined(__arm__) || defined(__riscv) || defined(__powerpc__) || defined(__s390x__))
#define SYS_getxattrat 464
#endif

// An extended attribute of a name in an open directory, read through the
// directory's descriptor in one call: by a path through /proc/self/fd it
// costs twice as long, which a search of tens of thousands of files pays
// for each. -1 with ENOSYS where the host has no such call (or a filter
// of the process's calls refuses it): the caller goes by the path.
ssize_t getXattrAt(int dirFd, const char* name, const char* key, char* value, size_t size) {
#ifdef SYS_getxattrat
  static bool missing = false;
  if (!missing) {
    struct {
      uint64_t value;
      uint32_t size;
      uint32_t flags;
    } args{reinterpret_cast<uintptr_t>(value), static_cast<uint32_t>(size), 0};
    long n = syscall(SYS_getxattrat, dirFd, name, 0, key, &args, sizeof args);
    if (n >= 0 || (errno != ENOSYS && errno != EPERM)) return n;
    missing = errno == ENOSYS;
  }
#endif
  errno = ENOSYS;
  return -1;
}

// The file whose attributes are read or changed: an entry reached by its
// name, or (fd >= 0) a file open by descriptor, which stays the very file
// whatever takes its name meanwhile. Extended attributes have *at calls
// only on newer hosts: by name they go through the entry's path for calls
// otherwise.
struct Target {
  const host::HostEntry& at;
  int fd = -1;

  ssize_t getX(const char* key, char* value, size_t size) const {
    if (fd >= 0) return fgetxattr(fd, key, value, size);
    if (at.in) {
      ssize_t n = getXattrAt(at.dirFd(), at.name.c_str(), key, value, size);
      if (n >= 0 || errno != ENOSYS) return n;
    }
    return getxattr(path(), key, value, size);
  }
  int setX(const char* key, const void* value, size_t size) const {
    return fd >= 0 ? fsetxattr(fd, key, value, size, 0) : setxattr(path(), key, value, size, 0);
  }
  void removeX(const char* key) const {
    if (fd >= 0) {
      fremovexattr(fd, key);
    } else {
      removexattr(path(), key);
    }
  }
  const char* path() const {
    if (path_.empty()) path_ = at.pathForCalls();
    return path_.c_str();
  }
  bool status(struct stat& st) const {
    return fd >= 0 ? fstat(fd, &st) == 0 : fstatat(at.dirFd(), at.name.c_str(), &st, 0) == 0;
  }
  bool changeMode(mode_t m) const {
    return fd >= 0 ? fchmod(fd, m) == 0 : fchmodat(at.dirFd(), at.name.c_str(), m, 0) == 0;
  }
  // The FAT attribute byte, through the descriptor or one opened for it.
  bool fatIoctl(unsigned long request, uint32_t& attr) const {
    int own = fd >= 0 ? fd : openat(at.dirFd(), at.name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (own < 0) return false;
    bool ok = ioctl(own, request, &attr) == 0;
    int error = errno;
    if (own != fd) close(own);
    errno = error;
    return ok;
  }

  mutable std::string path_;
};

// The stored attribute: the leading hex text of user.DOSATTRIB.
bool storedAttributes(const Target& t, uint8_t& attr) {
  char value[256];
  ssize_t n = t.getX(kDosAttrib, value, sizeof value - 1);
  if (n < 3) return false;
  value[n] = '\0';
  if (value[0] != '0' || (value[1] != 'x' && value[1] != 'X')) return false;
  char* end;
  unsigned long v = std::strtoul(value + 2, &end, 16);
  if (end == value + 2) return false;
  attr = static_cast<uint8_t>(v & 0xFF);
  return true;
}

std::string stampText(const struct stat& st) {
  char text[64];
  std::snprintf(text, sizeof text, "%" PRIdMAX " %" PRIdMAX ".%09ld", static_cast<intmax_t>(st.st_size),
                static_cast<intmax_t>(st.st_mtim.tv_sec), static_cast<long>(st.st_mtim.tv_nsec));
  return text;
}

// True when the file was cleared by us and has not been written since.
bool stampMatches(const Target& t, const struct stat& st, bool& hasStamp) {
  char value[64];
  ssize_t n = t.getX(kStamp, value, sizeof value - 1);
  hasStamp = n > 0;
  if (!hasStamp) return false;
  value[n] = '\0';
  return stampText(st) == value;
}

// user.DOSATTRIB and, when the archive bit is cleared, the stamp of the
// file as it is now.
bool storeAttributes(const Target& t, uint8_t attributes) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(attributes & (kStoredBits | kAttrReadOnly)));
  if (t.setX(kDosAttrib, text, std::strlen(text) + 1) != 0) {
    // No extended attributes here: the bit cannot be kept, and the file is
    // simply taken again next time.
    return errno == ENOTSUP;
  }
  if (attributes & kAttrArchive) {
    t.removeX(kStamp);
    return true;
  }
  struct stat st;
  if (!t.status(st)) return false;
  std::string stamp = stampText(st);
  if (t.setX(kStamp, stamp.c_str(), stamp.size()) != 0) return errno == ENOTSUP;
  return true;
}

uint8_t attributesOf(const Target& t, const struct stat& st) {
  uint8_t attr = 0;
  if (S_ISDIR(st.st_mode)) attr |= kAttrDirectory;
  if ((st.st_mode & S_IWUSR) == 0) attr |= kAttrReadOnly;
  std::string name = t.at.baseName();
  if (name[0] == '.' && name != "." && name != "..") attr |= kAttrHidden;
  if (S_ISDIR(st.st_mode)) return attr;

  if (host::onFatFileSystem(t.at, st)) {
    uint32_t fat = 0;
    if (t.fatIoctl(FAT_IOCTL_GET_ATTRIBUTES, fat)) return static_cast<uint8_t>(attr | (fat & kStoredBits));
    return static_cast<uint8_t>(attr | kAttrArchive);
  }
  uint8_t stored = 0;
  if (!storedAttributes(t, stored)) return static_cast<uint8_t>(attr | kAttrArchive);
  attr |= static_cast<uint8_t>(stored & kStoredBits);
  bool hasStamp = false;
  if (!(stored & kAttrArchive) && !stampMatches(t, st, hasStamp) && hasStamp) attr |= kAttrArchive;
  return attr;
}

bool changeAttributes(const Target& t, const struct stat& st, uint8_t attributes) {
  bool readOnly = (attributes & kAttrReadOnly) != 0;
  bool wasReadOnly = (st.st_mode & S_IWUSR) == 0;
  mode_t mode = st.st_mode & 07777;
  if (readOnly != wasReadOnly) mode = readOnly ? (mode & ~mode_t{S_IWUSR | S_IWGRP | S_IWOTH}) : (mode | S_IWUSR);
  auto setMode = [&](mode_t m) { return (st.st_mode & 07777) == m || t.changeMode(m); };
  if (S_ISDIR(st.st_mode)) return setMode(mode);

  if (host::onFatFileSystem(t.at, st)) {
    if (!setMode(mode)) return false;
    uint32_t fat = 0;
    if (!t.fatIoctl(FAT_IOCTL_GET_ATTRIBUTES, fat)) return false;
    fat = (fat & ~uint32_t{kStoredBits | kAttrReadOnly}) | (attributes & (kStoredBits | kAttrReadOnly));
    return t.fatIoctl(FAT_IOCTL_SET_ATTRIBUTES, fat);
  }

  // The host lets only a user who may write the file change its user
  // extended attributes (root aside), so they are written while it is
  // writable: a file being made writable is made so first, one being made
  // read-only only last, and one that stays read-only is made writable for
  // the moment when the host refuses otherwise.
  if (wasReadOnly && !readOnly && !setMode(mode)) return false;
  bool ok = storeAttributes(t, attributes);
  if (!ok && errno == EACCES && wasReadOnly && readOnly && t.changeMode(mode | S_IWUSR)) {
    ok = storeAttributes(t, attributes);
    int error = errno;
    if (!t.changeMode(mode) && ok) return false;
    errno = error;
  }
  if (!ok) return false;
  return wasReadOnly || !readOnly || setMode(mode);
}

}  // namespace

uint8_t hostAttributes(const host::HostEntry& at, const struct stat& st) { return attributesOf(Target{at, -1, {}}, st); }

uint8_t openFileAttributes(const host::HostEntry& at, int fd, const struct stat& st) {
  return attributesOf(Target{at, fd, {}}, st);
}

bool setOpenFileAttributes(const host::HostEntry& at, int fd, uint8_t attributes) {
  if (host::faultNow(host::FaultOp::setAttributes)) return false;
  struct stat st;
  if (fstat(fd, &st) != 0) return false;
  return changeAttributes(Target{at, fd, {}}, st, attributes);
}

bool getAttributes(const char* dosPath, uint8_t& attributes) {
  host::HostEntry at;
  struct stat st;
  if (!locate(dosPath, at, Lookup::asGiven)) return false;
  if (fstatat(at.dirFd(), at.name.c_str(), &st, 0) != 0 &&
      !(retryCaseBlind(at) && fstatat(at.dirFd(), at.name.c_str(), &st, 0) == 0))
    return false;
  attributes = hostAttributes(at, st);
  return true;
}

bool setAttributes(const char* dosPath, uint8_t attributes) {
  host::HostEntry at;
  if (!locate(dosPath, at, Lookup::asGiven)) return false;
  if (host::faultNow(host::FaultOp::setAttributes)) return false;
  struct stat st;
  if (fstatat(at.dirFd(), at.name.c_str(), &st, 0) != 0 &&
      !(retryCaseBlind(at) && fstatat(at.dirFd(), at.name.c_str(), &st, 0) == 0))
    return false;
  return changeAttributes(Target{at, -1, {}}, st, attributes);
}

}  // namespace qvx::dos
