// DOS attributes on the host; see attributes.h for the rules.
#include "platform/dos/attributes.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/msdos_fs.h>
#include <sys/ioctl.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "platform/dos/drives.h"
#include "platform/dos/faults.h"

namespace qvx::dos {
namespace {

constexpr const char* kDosAttrib = "user.DOSATTRIB";
constexpr const char* kStamp = "user.QVXSTAMP";
constexpr uint8_t kStoredBits = kAttrHidden | kAttrSystem | kAttrArchive;

bool onFat(const std::string& hostPath) {
  struct statfs fs;
  return statfs(hostPath.c_str(), &fs) == 0 && fs.f_type == MSDOS_SUPER_MAGIC;
}

bool fatAttributes(const std::string& hostPath, uint32_t& attr) {
  int fd = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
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
bool storeAttributes(const std::string& host, uint8_t attributes) {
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
  if (stat(host.c_str(), &st) != 0) return false;
  std::string stamp = stampText(st);
  if (setxattr(host.c_str(), kStamp, stamp.c_str(), stamp.size(), 0) != 0) return errno == ENOTSUP;
  return true;
}

}  // namespace

uint8_t hostAttributes(const std::string& hostPath, const char* name, const struct stat& st) {
  uint8_t attr = 0;
  if (S_ISDIR(st.st_mode)) attr |= kAttrDirectory;
  if ((st.st_mode & S_IWUSR) == 0) attr |= kAttrReadOnly;
  if (name[0] == '.' && std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) attr |= kAttrHidden;
  if (S_ISDIR(st.st_mode)) return attr;

  if (onFat(hostPath)) {
    uint32_t fat = 0;
    if (fatAttributes(hostPath, fat)) return static_cast<uint8_t>(attr | (fat & kStoredBits));
    return static_cast<uint8_t>(attr | kAttrArchive);
  }
  uint8_t stored = 0;
  if (!storedAttributes(hostPath, stored)) return static_cast<uint8_t>(attr | kAttrArchive);
  attr |= static_cast<uint8_t>(stored & kStoredBits);
  bool hasStamp = false;
  if (!(stored & kAttrArchive) && !stampMatches(hostPath, st, hasStamp) && hasStamp) attr |= kAttrArchive;
  return attr;
}

bool getAttributes(const char* dosPath, uint8_t& attributes) {
  std::string host;
  if (!resolvePath(dosPath, host)) return false;
  struct stat st;
  if (stat(host.c_str(), &st) != 0) return false;
  size_t slash = host.rfind('/');
  attributes = hostAttributes(host, host.c_str() + slash + 1, st);
  return true;
}

bool setAttributes(const char* dosPath, uint8_t attributes) {
  std::string host;
  if (!resolvePath(dosPath, host)) return false;
  if (faultNow(FaultOp::setAttributes)) return false;
  struct stat st;
  if (stat(host.c_str(), &st) != 0) return false;

  bool readOnly = (attributes & kAttrReadOnly) != 0;
  bool wasReadOnly = (st.st_mode & S_IWUSR) == 0;
  mode_t mode = st.st_mode & 07777;
  if (readOnly != wasReadOnly) mode = readOnly ? (mode & ~mode_t{S_IWUSR | S_IWGRP | S_IWOTH}) : (mode | S_IWUSR);
  auto setMode = [&](mode_t m) { return (st.st_mode & 07777) == m || chmod(host.c_str(), m) == 0; };
  if (S_ISDIR(st.st_mode)) return setMode(mode);

  if (onFat(host)) {
    if (!setMode(mode)) return false;
    int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC);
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
  bool ok = storeAttributes(host, attributes);
  if (!ok && errno == EACCES && wasReadOnly && readOnly && chmod(host.c_str(), mode | S_IWUSR) == 0) {
    ok = storeAttributes(host, attributes);
    int error = errno;
    if (chmod(host.c_str(), mode) != 0 && ok) return false;
    errno = error;
  }
  if (!ok) return false;
  return wasReadOnly || !readOnly || setMode(mode);
}

}  // namespace qvx::dos
