// The package's state directory and its files; see state_dir.h.
#include "platform/host/state_dir.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qvx::host {
namespace {

// A descriptor closed at the end of its scope.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  void reset(int fd = -1) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

void makeDirectories(const std::string& dir) {
  for (size_t pos = dir.find('/', 1); pos != std::string::npos; pos = dir.find('/', pos + 1)) {
    mkdir(dir.substr(0, pos).c_str(), 0700);
  }
  mkdir(dir.c_str(), 0700);
}

// Said once, so a program that reads the date often does not repeat it;
// errno tells the callers that report a failure.
void refuse(const std::string& dir, const char* why) {
  static std::string said;
  if (said != dir + why) {
    said = dir + why;
    std::fprintf(stderr, "%s: the state directory %s is %s: going on without it\n", program_invocation_short_name,
                 dir.c_str(), why);
  }
  errno = EACCES;
}

// The state directory open by descriptor, or -1. It is opened from its
// parent without following a link: a link of another user's in a shared
// $XDG_STATE_HOME (to a private directory of ours, say) is refused, and the
// owner and mode are those of the directory held, so a swap after the check
// changes nothing.
int openStateDirectory(bool create) {
  const std::string dir = stateDirectoryPath();
  if (dir.empty()) {
    errno = ENOENT;  // no home to keep it in
    return -1;
  }
  const size_t slash = dir.rfind('/');
  const std::string parentPath = slash == 0 ? "/" : dir.substr(0, slash);
  const char* name = dir.c_str() + slash + 1;
  Fd parent(open(parentPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (parent.get() < 0 && errno == ENOENT && create) {
    makeDirectories(parentPath);
    parent.reset(open(parentPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  }
  if (parent.get() < 0) return -1;
  constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  int fd = openat(parent.get(), name, kFlags);
  if (fd < 0 && errno == ENOENT && create) {
    mkdirat(parent.get(), name, 0700);
    fd = openat(parent.get(), name, kFlags);
  }
  if (fd < 0) {
    // O_NOFOLLOW with O_DIRECTORY answers a link with ENOTDIR.
    const int error = errno;
    struct stat st;
    if (fstatat(parent.get(), name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
      refuse(dir, "a symbolic link");
    } else {
      errno = error;
    }
    return -1;
  }
  struct stat st;
  const char* why = nullptr;
  if (fstat(fd, &st) != 0) {
    close(fd);
    return -1;
  }
  if (st.st_uid != geteuid()) {
    why = "not owned by you";
  } else if ((st.st_mode & 022) != 0) {
    why = "writable by others";
  }
  if (why != nullptr) {
    refuse(dir, why);
    close(fd);
    return -1;
  }
  return fd;
}

bool writeAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// A new file under a temporary name beside `name`: nothing already there (a
// link included) is ever opened. -1 when none can be made.
int createTemporary(int dir, const char* name, std::string& temporary) {
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = std::string(".") + name + "." + std::to_string(getpid()) + "." + std::to_string(counter++);
    int fd = openat(dir, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

}  // namespace

std::string homeDirectory() {
  // A relative HOME would put the state wherever the program happens to be
  // started: it is not taken, as XDG takes no relative base either.
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return home;
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  struct passwd entry;
  struct passwd* found = nullptr;
  while (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE && buffer.size() < (1u << 20)) {
    buffer.resize(buffer.size() * 2);
  }
  if (found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] != '/') return "";
  return found->pw_dir;
}

std::vector<std::string> configDirectories() {
  std::vector<std::string> bases;
  const char* configHome = std::getenv("XDG_CONFIG_HOME");
  if (configHome != nullptr && configHome[0] == '/') {
    bases.push_back(configHome);
  } else if (std::string home = homeDirectory(); !home.empty()) {
    bases.push_back(home + "/.config");
  }
  const char* configDirs = std::getenv("XDG_CONFIG_DIRS");
  std::string_view dirs = configDirs != nullptr && configDirs[0] != '\0' ? configDirs : "/etc/xdg";
  while (!dirs.empty()) {
    size_t end = dirs.find(':');
    std::string_view entry = dirs.substr(0, end);
    dirs = end == std::string_view::npos ? std::string_view() : dirs.substr(end + 1);
    if (!entry.empty() && entry[0] == '/') bases.emplace_back(entry);  // relative entries are not taken
  }
  return bases;
}

std::string stateDirectoryPath() {
  const char* xdg = std::getenv("XDG_STATE_HOME");
  if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + "/qvx";
  std::string home = homeDirectory();
  if (home.empty()) return "";
  return home + "/.local/state/qvx";
}

bool stateDirectoryUsable(bool create) {
  Fd dir(openStateDirectory(create));
  return dir.get() >= 0;
}

bool readStateFile(const char* name, std::string& text, size_t limit) {
  text.clear();
  Fd dir(openStateDirectory(false));
  if (dir.get() < 0) return false;
  // O_NONBLOCK: a FIFO put in the file's place must not hold the program.
  Fd fd(openat(dir.get(), name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat st;
  if (fd.get() < 0 || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  char buffer[4096];
  while (text.size() < limit) {
    ssize_t n = read(fd.get(), buffer, std::min(sizeof buffer, limit - text.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  return true;
}

bool writeStateFile(const char* name, const std::string& text) {
  Fd dir(openStateDirectory(true));
  if (dir.get() < 0) return false;
  std::string temporary;
  Fd fd(createTemporary(dir.get(), name, temporary));
  if (fd.get() < 0) return false;
  bool ok = writeAll(fd.get(), text.data(), text.size()) && fsync(fd.get()) == 0;
  int closed = close(fd.get());
  fd.reset();
  ok = ok && closed == 0 && renameat(dir.get(), temporary.c_str(), dir.get(), name) == 0;
  if (!ok) {
    unlinkat(dir.get(), temporary.c_str(), 0);
    return false;
  }
  fsync(dir.get());  // the new name too, not only the data
  return true;
}

bool appendStateLog(const char* name, const std::string& record, size_t limit) {
  Fd dir(openStateDirectory(true));
  if (dir.get() < 0) return false;
  // Menus logging at once take turns on the directory, so none can move the
  // log aside under another's hand. Where the file system has no such locks
  // they still append whole records.
  while (flock(dir.get(), LOCK_EX) != 0 && errno == EINTR) {
  }
  const std::string older = std::string(name) + ".1";
  // At most: make it, move it aside, make it again, write.
  for (int turn = 0; turn < 4; ++turn) {
    Fd fd(openat(dir.get(), name, O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
      if (errno != ENOENT) return false;  // a link (ELOOP), or no right to it
      // Made exclusively: nothing already there (a link included) is
      // opened, and a log that another program made meanwhile stays.
      Fd made(openat(dir.get(), name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
      if (made.get() < 0 && errno != EEXIST) return false;
      continue;
    }
    // A second name would let the log write into another file.
    struct stat st;
    if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() || st.st_nlink != 1) return false;
    if (st.st_size > 0 && static_cast<size_t>(st.st_size) + record.size() > limit) {
      if (renameat(dir.get(), name, dir.get(), older.c_str()) != 0) return false;
      continue;
    }
    return writeAll(fd.get(), record.data(), record.size());
  }
  return false;
}

}  // namespace qvx::host
