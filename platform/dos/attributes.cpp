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
#include <sys/xattr.h>
#include <unistd.h>

#include "platform/dos/drives.h"
#include "platform/host/faults.h"

namespace qvx::dos {
namespace {

constexpr const char* kDosAttrib = "user.DOSATTRIB";
constexpr const char* kStamp = "user.QVXSTAMP";
constexpr uint8_t kStoredBits = kAttrHidden | kAttrSystem | kAttrArchive;

bool fatAttributes(const host::HostEntry& at, uint32_t& attr) {
  int fd = openat(at.dirFd(), at.name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ioctl(fd, FAT_IOCTL_GET_ATTRIBUTES, &attr) == 0;
  close(fd);
  return ok;
}

// The stored attribute: the leading hex text of user.DOSATTRIB.
bool storedAttributes(const std::string& hostPath, uint8_t& attr) {
  char value[256];
  ssize_t n = getxattr(hostPath.c_str(), kDosAttrib, value, sizeof value - 1);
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
bool stampMatches(const std::string& hostPath, const struct stat& st, bool& hasStamp) {
  char value[64];
  ssize_t n = getxattr(hostPath.c_str(), kStamp, value, sizeof value - 1);
  hasStamp = n > 0;
  if (!hasStamp) return false;
  value[n] = '\0';
  return stampText(st) == value;
}

// user.DOSATTRIB and, when the archive bit is cleared, the stamp of the
// file as it is now.
bool storeAttributes(const host::HostEntry& at, uint8_t attributes) {
  std::string host = at.pathForCalls();
  char text[8];
  std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(attributes & (kStoredBits | kAttrReadOnly)));
  if (setxattr(host.c_str(), kDosAttrib, text, std::strlen(text) + 1, 0) != 0) {
    // No extended attributes here: the bit cannot be kept, and the file is
    // simply taken again next time.
    return errno == ENOTSUP;
  }
  if (attributes & kAttrArchive) {
    removexattr(host.c_str(), kStamp);
    return true;
  }
  struct stat st;
  if (fstatat(at.dirFd(), at.name.c_str(), &st, 0) != 0) return false;
  std::string stamp = stampText(st);
  if (setxattr(host.c_str(), kStamp, stamp.c_str(), stamp.size(), 0) != 0) return errno == ENOTSUP;
  return true;
}

}  // namespace

uint8_t hostAttributes(const host::HostEntry& at, const struct stat& st) {
  uint8_t attr = 0;
  if (S_ISDIR(st.st_mode)) attr |= kAttrDirectory;
  if ((st.st_mode & S_IWUSR) == 0) attr |= kAttrReadOnly;
  std::string name = at.baseName();
  if (name[0] == '.' && name != "." && name != "..") attr |= kAttrHidden;
  if (S_ISDIR(st.st_mode)) return attr;

  if (host::onFatFileSystem(at, st)) {
    uint32_t fat = 0;
    if (fatAttributes(at, fat)) return static_cast<uint8_t>(attr | (fat & kStoredBits));
    return static_cast<uint8_t>(attr | kAttrArchive);
  }
  std::string hostPath = at.pathForCalls();
  uint8_t stored = 0;
  if (!storedAttributes(hostPath, stored)) return static_cast<uint8_t>(attr | kAttrArchive);
  attr |= static_cast<uint8_t>(stored & kStoredBits);
  bool hasStamp = false;
  if (!(stored & kAttrArchive) && !stampMatches(hostPath, st, hasStamp) && hasStamp) attr |= kAttrArchive;
  return attr;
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
  auto changeMode = [&](mode_t m) { return fchmodat(at.dirFd(), at.name.c_str(), m, 0) == 0; };

  bool readOnly = (attributes & kAttrReadOnly) != 0;
  bool wasReadOnly = (st.st_mode & S_IWUSR) == 0;
  mode_t mode = st.st_mode & 07777;
  if (readOnly != wasReadOnly) mode = readOnly ? (mode & ~mode_t{S_IWUSR | S_IWGRP | S_IWOTH}) : (mode | S_IWUSR);
  auto setMode = [&](mode_t m) { return (st.st_mode & 07777) == m || changeMode(m); };
  if (S_ISDIR(st.st_mode)) return setMode(mode);

  if (host::onFatFileSystem(at, st)) {
    if (!setMode(mode)) return false;
    int fd = openat(at.dirFd(), at.name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    uint32_t fat = 0;
    bool ok = ioctl(fd, FAT_IOCTL_GET_ATTRIBUTES, &fat) == 0;
    fat = (fat & ~uint32_t{kStoredBits | kAttrReadOnly}) | (attributes & (kStoredBits | kAttrReadOnly));
    ok = ok && ioctl(fd, FAT_IOCTL_SET_ATTRIBUTES, &fat) == 0;
    int error = errno;
    close(fd);
    errno = error;
    return ok;
  }

  // The host lets only a user who may write the file change its user
  // extended attributes (root aside), so they are written while it is
  // writable: a file being made writable is made so first, one being made
  // read-only only last, and one that stays read-only is made writable for
  // the moment when the host refuses otherwise.
  if (wasReadOnly && !readOnly && !setMode(mode)) return false;
  bool ok = storeAttributes(at, attributes);
  if (!ok && errno == EACCES && wasReadOnly && readOnly && changeMode(mode | S_IWUSR)) {
    ok = storeAttributes(at, attributes);
    int error = errno;
    if (!changeMode(mode) && ok) return false;
    errno = error;
  }
  if (!ok) return false;
  return wasReadOnly || !readOnly || setMode(mode);
}

}  // namespace qvx::dos
