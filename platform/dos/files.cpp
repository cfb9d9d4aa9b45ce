// File services; see files.h.
#include "platform/dos/files.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/dos/drives.h"
#include "platform/dos/faults.h"

namespace qvx::dos {
namespace {

constexpr int kCtrlZ = 0x1A;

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

std::string temporaryFor(const std::string& hostPath) {
  size_t slash = hostPath.rfind('/');
  std::string dir = slash == std::string::npos ? "" : hostPath.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
  return dir + "." + name + kTemporaryMark + std::to_string(getpid());
}

bool isTemporaryName(const char* name) {
  if (name[0] != '.') return false;
  const char* mark = nullptr;
  for (const char* p = std::strstr(name, kTemporaryMark); p != nullptr; p = std::strstr(p + 1, kTemporaryMark))
    mark = p;
  if (mark == nullptr) return false;
  const char* digits = mark + std::strlen(kTemporaryMark);
  if (*digits == '\0') return false;
  for (const char* p = digits; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return false;
  }
  return true;
}

bool syncDirectoryOf(const std::string& hostPath) {
  std::string dir = hostPath.substr(0, hostPath.rfind('/') + 1);
  int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return true;  // nothing to sync through
  bool ok = fsync(dfd) == 0 || errno == EINVAL;
  int error = errno;
  ::close(dfd);
  errno = error;
  return ok;
}

}  // namespace

DosFile::~DosFile() { close(); }

bool DosFile::open(const char* dosPath, bool textMode) {
  close();
  std::string host;
  if (!resolvePath(dosPath, host)) return false;
  if (faultNow(FaultOp::open)) return false;
  int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    errno = EACCES;  // DOS answers "access denied" for a directory
    return false;
  }
  fd_ = fd;
  text_ = textMode;
  buffer_ = storage_;
  return true;
}

void DosFile::openMemory(const void* data, size_t size, bool textMode) {
  close();
  memory_ = static_cast<const unsigned char*>(data);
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

void DosWriter::discard() {
  if (tempPath_.empty()) return;
  if (::unlink(tempPath_.c_str()) == 0) noteRemoved(tempPath_);
  tempPath_.clear();
}

bool DosWriter::create(const char* dosPath) {
  ignoreFileSizeSignal();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  discard();
  used_ = 0;
  std::string host;
  if (!resolvePath(dosPath, host)) return false;
  if (faultNow(FaultOp::create)) return false;
  struct stat st;
  if (lstat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return false;
  }
  std::string temp = temporaryFor(host);
  fd_ = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd_ < 0 && errno == EEXIST && ::unlink(temp.c_str()) == 0)  // left by a dead process of this number
    fd_ = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd_ < 0) return false;
  hostPath_ = host;
  tempPath_ = temp;
  noteCreated(temp);
  return true;
}

bool DosWriter::flush() {
  size_t done = 0;
  while (done < used_) {
    if (faultNow(FaultOp::write)) return false;
    ssize_t n = ::write(fd_, buffer_ + done, used_ - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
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
  if (ok && (faultNow(FaultOp::sync) || fsync(fd_) != 0)) {
    ok = false;
    error = errno;
  }
  bool closeFault = faultNow(FaultOp::close);
  if (closeFault) error = errno;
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

bool DosWriter::place() {
  if (fd_ >= 0 || tempPath_.empty()) {
    errno = EBADF;
    return false;
  }
  bool renamed = !faultNow(FaultOp::rename) &&
                 ::renameat2(AT_FDCWD, tempPath_.c_str(), AT_FDCWD, hostPath_.c_str(), RENAME_NOREPLACE) == 0;
  if (!renamed && (errno == EINVAL || errno == ENOSYS)) {
    // File systems without RENAME_NOREPLACE: a hard link cannot replace either.
    renamed = ::link(tempPath_.c_str(), hostPath_.c_str()) == 0;
    if (renamed) ::unlink(tempPath_.c_str());
  }
  int error = errno;
  if (!renamed) {
    discard();
    errno = error;
    return false;
  }
  noteRemoved(tempPath_);
  tempPath_.clear();
  noteCreated(hostPath_);
  // The new name must reach the disk too before anything relies on it.
  if (!syncDirectoryOf(hostPath_)) {
    error = errno;
    if (::unlink(hostPath_.c_str()) == 0) noteRemoved(hostPath_);
    errno = error;
    return false;
  }
  return true;
}

void removeLeftOverTemporaries(const char* dosDirectory) {
  std::string host;
  if (!resolvePath(dosDirectory, host)) return;
  DIR* d = opendir(host.c_str());
  if (d == nullptr) return;
  std::vector<std::string> names;
  while (struct dirent* e = readdir(d)) {
    if (isTemporaryName(e->d_name)) names.push_back(e->d_name);
  }
  closedir(d);
  for (const std::string& name : names) {
    std::string path = host == "/" ? "/" + name : host + "/" + name;
    if (::unlink(path.c_str()) == 0) noteRemoved(path);
  }
}

DirectoryLock::Result DirectoryLock::tryTake(const char* dosDirectory) {
  release();
  std::string host;
  if (!resolvePath(dosDirectory, host)) return Result::failed;
  fd_ = ::open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
  std::string host;
  struct stat st;
  if (!resolvePath(dosPath, host) || stat(host.c_str(), &st) != 0) return false;
  if (S_ISDIR(st.st_mode)) return true;
  errno = ENOTDIR;
  return false;
}

EntryKind entryKind(const char* dosPath) {
  std::string host;
  struct stat st;
  if (!resolvePath(dosPath, host) || lstat(host.c_str(), &st) != 0) return EntryKind::none;
  return S_ISDIR(st.st_mode) ? EntryKind::directory : EntryKind::other;
}

bool deleteFile(const char* dosPath) {
  std::string host;
  if (!resolvePath(dosPath, host)) return false;
  if (faultNow(FaultOp::remove)) return false;
  if (::unlink(host.c_str()) != 0) return false;
  noteRemoved(host);
  return true;
}

bool renameFile(const char* fromDosPath, const char* toDosPath) {
  std::string from, to;
  if (!resolvePath(fromDosPath, from) || !resolvePath(toDosPath, to)) return false;
  if (faultNow(FaultOp::rename)) return false;
  struct stat st;
  if (lstat(to.c_str(), &st) == 0) {
    errno = EACCES;
    return false;
  }
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    noteRemoved(from);
    noteCreated(to);
    return true;
  }
  if (errno == EEXIST) {
    errno = EACCES;
    return false;
  }
  if (errno != EINVAL && errno != ENOSYS) return false;
  // File systems without RENAME_NOREPLACE: a hard link cannot replace either.
  if (::link(from.c_str(), to.c_str()) != 0) {
    if (errno == EEXIST) errno = EACCES;
    return false;
  }
  noteCreated(to);
  if (::unlink(from.c_str()) != 0) return false;
  noteRemoved(from);
  return true;
}

bool pathExists(const char* dosPath) {
  std::string host;
  struct stat st;
  return resolvePath(dosPath, host) && lstat(host.c_str(), &st) == 0;
}

void* allocateZeroed(size_t size) {
  if (faultNow(FaultOp::allocate)) return nullptr;
  return std::calloc(1, size);
}

}  // namespace qvx::dos
