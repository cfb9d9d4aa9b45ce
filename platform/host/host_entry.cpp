// Host entries and open directories; see host_entry.h.
#include "platform/host/host_entry.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <linux/msdos_fs.h>
#include <memory>
#include <sys/statfs.h>
#include <unistd.h>

namespace qvx::host {
namespace {

// Reaches host files either through a shared open directory and a bare name or through a full
// path, and turns both into arguments for the *at calls. Entries hold the directory by shared_ptr,
// so its descriptor closes when the last holder goes. Siblings and parents of an entry keep that
// same directory. An entry's first lookup, found or failed, is kept, so status() goes on giving
// the old answer after a change on disk until statusIs or statusIsMissing replaces it.
bool fatMagic(const struct statfs& fs) { return fs.f_type == MSDOS_SUPER_MAGIC; }

// /proc/self/fd/N names the open directory itself, wherever it has gone.
// Without /proc the path it was opened by has to do.
bool procFdsAvailable() {
  static const bool available = access("/proc/self/fd", X_OK) == 0;
  return available;
}

}  // namespace

std::shared_ptr<const OpenDirectory> OpenDirectory::open(int at, const std::string& name, const std::string& hostPath) {
  int fd = ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st;
  if (fstat(fd, &st) != 0) {
    // close() may overwrite errno, and the caller is to see the error of fstat.
    int error = errno;
    ::close(fd);
    errno = error;
    return nullptr;
  }
  return std::shared_ptr<const OpenDirectory>(new OpenDirectory(fd, hostPath, st));
}

std::shared_ptr<const OpenDirectory> OpenDirectory::open(const HostEntry& directory) {
  if (directory.in && directory.name == ".") return directory.in;
  return open(directory.dirFd(), directory.name, directory.pathAsOpened());
}

OpenDirectory::OpenDirectory(int fd, std::string hostPath, const struct stat& st)
    : fd_(fd), hostPath_(std::move(hostPath)), device_(st.st_dev), inode_(st.st_ino) {}

OpenDirectory::~OpenDirectory() { ::close(fd_); }

bool OpenDirectory::onFat() const {
  // A failed fstatfs is stored as 0 too, so the directory then counts as not FAT and is not asked
  // about again.
  if (fat_ < 0) {
    struct statfs fs;
    fat_ = fstatfs(fd_, &fs) == 0 && fatMagic(fs) ? 1 : 0;
  }
  return fat_ == 1;
}

int HostEntry::dirFd() const { return in ? in->fd() : AT_FDCWD; }

std::string HostEntry::baseName() const {
  if (in) return name;
  size_t slash = name.rfind('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

namespace {

// A "." adds nothing, and the root gets no second slash: "/" and "F" give "/F", "/d" and "F" give
// "/d/F".
std::string join(const std::string& dir, const std::string& name) {
  if (name == ".") return dir;
  return dir == "/" ? "/" + name : dir + "/" + name;
}

}  // namespace

// With descriptor 7, F becomes /proc/self/fd/7/F, which works only while that directory stays
// open, so the string must not outlive the hold on it.
std::string HostEntry::pathForCalls() const {
  if (!in) return name;
  return join(procFdsAvailable() ? "/proc/self/fd/" + std::to_string(in->fd()) : in->hostPath(), name);
}

std::string HostEntry::pathAsOpened() const { return in ? join(in->hostPath(), name) : name; }

HostEntry HostEntry::sibling(const std::string& otherName) const {
  if (in) return HostEntry(in, otherName);
  size_t slash = name.rfind('/');
  return HostEntry(nullptr, slash == std::string::npos ? otherName : name.substr(0, slash + 1) + otherName);
}

HostEntry HostEntry::directory() const {
  if (in) return HostEntry(in, ".");
  size_t slash = name.rfind('/');
  if (slash == std::string::npos) return HostEntry(nullptr, ".");
  return HostEntry(nullptr, slash == 0 ? "/" : name.substr(0, slash));
}

// Open directories match only as the same object, not by device and inode. Full paths match by
// spelling up to the last slash: /a/F and /a/G agree, and a name without a slash has an empty
// prefix.
bool HostEntry::sameDirectoryAs(const HostEntry& other) const {
  if (in || other.in) return in == other.in;
  return name.substr(0, name.rfind('/') + 1) == other.name.substr(0, other.name.rfind('/') + 1);
}

const struct stat* HostEntry::status() {
  if (looked_ == 0) {
    if (fstatat(dirFd(), name.c_str(), &st_, AT_SYMLINK_NOFOLLOW) == 0) {
      looked_ = 1;
    } else {
      looked_ = -1;
      error_ = errno;
    }
  }
  if (looked_ > 0) return &st_;
  errno = error_;
  return nullptr;
}

void HostEntry::statusIs(const struct stat& st) {
  st_ = st;
  looked_ = 1;
}

void HostEntry::statusIsMissing() {
  looked_ = -1;
  error_ = ENOENT;
}

bool onFatFileSystem(const HostEntry& at, const struct stat& st) {
  // A different device number means the file lies on another file system than its directory, so
  // the directory's stored answer does not apply.
  if (at.in && st.st_dev == at.in->device()) return at.in->onFat();
  struct statfs fs;
  return statfs(at.pathForCalls().c_str(), &fs) == 0 && fatMagic(fs);
}

// Read in large pieces: a directory of tens of thousands of names takes a
// few reads, not one a few hundred names. A small one fits the first read,
// which needs no buffer of its own.
bool forEachName(const HostEntry& directory, const std::function<void(const char*)>& visit) {
  int fd = ::openat(directory.dirFd(), directory.name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  constexpr size_t kFirst = 32768;
  constexpr size_t kLarge = 262144;
  alignas(struct dirent64) char first[kFirst];
  std::unique_ptr<char[]> large;
  char* buffer = first;
  size_t size = kFirst;
  for (;;) {
    ssize_t n = getdents64(fd, buffer, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int error = errno;
      ::close(fd);
      errno = error;
      return false;
    }
    if (n == 0) break;
    for (ssize_t at = 0; at < n;) {
      const auto* e = reinterpret_cast<const struct dirent64*>(buffer + at);
      at += e->d_reclen;
      visit(e->d_name);
    }
    // A first read of more than 16384 bytes suggests many more names, so later reads use the large
    // buffer. The switch waits until visit has seen each record in the old one.
    if (large == nullptr && static_cast<size_t>(n) > kFirst / 2) {
      large.reset(new char[kLarge]);
      buffer = large.get();
      size = kLarge;
    }
  }
  ::close(fd);
  return true;
}

}  // namespace qvx::host
