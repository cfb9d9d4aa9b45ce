// Watching a directory over inotify; see directory_watch.h.
#include "platform/host/directory_watch.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <string_view>
#include <unistd.h>

#include "platform/host/clock.h"
#include "platform/host/read_lease.h"

namespace qvx::host {
namespace {

FakeDirectoryWatch* fakeWatch = nullptr;

constexpr int kLookMs = 1000;

// Whether `name` is a file to report: still there and, when a regular file,
// held open for writing by nobody. A read lease tells: the host refuses one
// while the file is open for writing, and one that a writer broke while it
// was held says so. The lease is given back at once; a writer that opens the
// file in between is kept waiting only for that long. Where no lease can be
// had the file counts as closed, as the event said. Whatever cannot be
// opened here is reported as it stands, for the caller's own open to refuse
// and tell.
bool reportable(int dirFd, const char* name) {
  struct stat st;
  if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (S_ISDIR(st.st_mode)) return false;
  if (!S_ISREG(st.st_mode)) return true;
  int fd = openat(dirFd, name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno != ENOENT;
  bool writing = false;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    ReadLease lease(fd);
    writing = lease.state() == ReadLease::State::writing || lease.broken();
  }
  ::close(fd);
  return !writing;
}

class InotifyWatch : public DirectoryWatch {
 public:
  InotifyWatch(std::shared_ptr<const OpenDirectory> dir, NameFilter accept)
      : dir_(std::move(dir)), accept_(std::move(accept)) {}

  ~InotifyWatch() override {
    if (notify_ >= 0) ::close(notify_);
    if (signals_ >= 0) {
      // A stop signal that came after the last wait is taken too, so giving
      // the mask back does not end the program by it half-way out.
      takeSignals();
      ::close(signals_);
    }
    if (masked_) sigprocmask(SIG_SETMASK, &savedMask_, nullptr);
  }

  bool start(SignalSet stopOn) {
    sigset_t stops;
    sigemptyset(&stops);
    for (int sig = 1; sig < 64; ++sig) {
      if (stopOn & signalBit(sig)) sigaddset(&stops, sig);
    }
    if (sigprocmask(SIG_BLOCK, &stops, &savedMask_) != 0) return false;
    masked_ = true;
    signals_ = signalfd(-1, &stops, SFD_NONBLOCK | SFD_CLOEXEC);
    if (signals_ < 0) return false;
    notify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (notify_ < 0) return false;
    // The open directory itself, wherever its name has gone meanwhile.
    std::string path = HostEntry(dir_, ".").pathForCalls();
    watch_ = inotify_add_watch(notify_, path.c_str(),
                               IN_CLOSE_WRITE | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR |
                                   IN_EXCL_UNLINK);
    if (watch_ < 0) return false;
    watchParent();
    // Removed before the watch began: no event would ever tell.
    checkRemoved();
    return true;
  }

  bool wait(int timeoutMs, WatchNews& news) override {
    news = WatchNews{};
    std::vector<std::string> names;
    bool relist = false;
    if (!gone_ && stop_ == 0) {
      if (!waitForEvents(timeoutMs) || !readEvents(names, relist)) return false;
    }
    takeSignals();
    news.gone = gone_;
    news.stopSignal = stop_;
    if (relist && !gone_) {
      news.relisted = true;
      names.clear();
      if (!forEachName(HostEntry(dir_, "."), [&](const char* name) {
            if (std::string_view(name) != "." && std::string_view(name) != "..") names.emplace_back(name);
          }))
        gone_ = news.gone = errno == ENOENT;
    }
    for (const std::string& name : names) {
      if (accept_ && !accept_(name.c_str())) continue;
      if (std::find(news.files.begin(), news.files.end(), name) != news.files.end()) continue;
      if (reportable(dir_->fd(), name.c_str())) news.files.push_back(name);
    }
    return true;
  }

  int stopRequested() override {
    takeSignals();
    return stop_;
  }

 private:
  // A directory that is removed while a descriptor holds it (ours, or the
  // caller's) has no event of its own until the last one is closed: its
  // parent's event, or failing a watch there a look every second, tells.
  void watchParent() {
    std::shared_ptr<const OpenDirectory> parent = OpenDirectory::open(dir_->fd(), "..", dir_->hostPath() + "/..");
    // The root is its own parent, and a second watch on it would replace
    // the first one's events.
    if (parent == nullptr || (parent->device() == dir_->device() && parent->inode() == dir_->inode())) return;
    std::string path = HostEntry(parent, ".").pathForCalls();
    parentWatch_ = inotify_add_watch(notify_, path.c_str(), IN_DELETE | IN_ONLYDIR);
  }

  void checkRemoved() {
    struct stat st;
    if (fstat(dir_->fd(), &st) != 0 || st.st_nlink == 0) gone_ = true;
  }

  // Until an event or a signal is there, or the time is up.
  bool waitForEvents(int timeoutMs) {
    int64_t deadline = timeoutMs < 0 ? -1 : hostMonotonicMs() + timeoutMs;
    for (;;) {
      struct pollfd fds[2] = {{notify_, POLLIN, 0}, {signals_, POLLIN, 0}};
      int left = -1;
      if (deadline >= 0) left = static_cast<int>(std::max<int64_t>(0, deadline - hostMonotonicMs()));
      bool looking = parentWatch_ < 0 && (left < 0 || left > kLookMs);
      int n = poll(fds, 2, looking ? kLookMs : left);
      if (n > 0) return true;
      if (n == 0) {
        if (!looking) return true;
        checkRemoved();
        if (gone_) return true;
        continue;
      }
      if (errno != EINTR) return false;
    }
  }

  // Takes every event there is; the names of files completed, in order.
  bool readEvents(std::vector<std::string>& names, bool& relist) {
    alignas(struct inotify_event) char buffer[16384];
    for (;;) {
      ssize_t n = read(notify_, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return errno == EAGAIN;
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const struct inotify_event*>(buffer + at);
        at += static_cast<ssize_t>(sizeof(struct inotify_event) + e->len);
        if (e->mask & IN_Q_OVERFLOW) relist = true;
        if (e->wd == parentWatch_ && parentWatch_ >= 0) {
          if (e->mask & IN_IGNORED) parentWatch_ = -1;  // the parent went first: looks from now on
          if (e->mask & IN_ISDIR) checkRemoved();
          continue;
        }
        if (e->wd != watch_) continue;
        if (e->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT)) gone_ = true;
        if ((e->mask & (IN_CLOSE_WRITE | IN_MOVED_TO)) && !(e->mask & IN_ISDIR) && e->len > 0) names.emplace_back(e->name);
      }
    }
  }

  void takeSignals() {
    struct signalfd_siginfo info;
    while (read(signals_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
      if (stop_ == 0) stop_ = static_cast<int>(info.ssi_signo);
    }
  }

  std::shared_ptr<const OpenDirectory> dir_;
  NameFilter accept_;
  int notify_ = -1;
  int watch_ = -1;
  int parentWatch_ = -1;  // -1: none, so a look every kLookMs tells of a removal
  int signals_ = -1;
  bool masked_ = false;
  sigset_t savedMask_;
  bool gone_ = false;
  int stop_ = 0;
};

// What watchDirectory hands out while a fake is set.
class FakeHandle : public DirectoryWatch {
 public:
  explicit FakeHandle(FakeDirectoryWatch& fake) : fake_(fake) {}
  bool wait(int timeoutMs, WatchNews& news) override { return fake_.wait(timeoutMs, news); }
  int stopRequested() override { return fake_.stopRequested(); }

 private:
  FakeDirectoryWatch& fake_;
};

}  // namespace

std::unique_ptr<DirectoryWatch> watchDirectory(const HostEntry& directory, SignalSet stopOn, NameFilter accept) {
  if (fakeWatch != nullptr) {
    fakeWatch->accept = std::move(accept);
    ++fakeWatch->watches;
    return std::make_unique<FakeHandle>(*fakeWatch);
  }
  std::shared_ptr<const OpenDirectory> dir = OpenDirectory::open(directory);
  if (dir == nullptr) return nullptr;
  auto watch = std::make_unique<InotifyWatch>(std::move(dir), std::move(accept));
  if (!watch->start(stopOn)) {
    int error = errno;
    watch.reset();
    errno = error;
    return nullptr;
  }
  return watch;
}

bool FakeDirectoryWatch::wait(int timeoutMs, WatchNews& news) {
  timeouts.push_back(timeoutMs);
  news = WatchNews{};
  if (script.empty()) {
    news.stopSignal = pendingStop != 0 ? pendingStop : SIGTERM;
    return true;
  }
  news = std::move(script.front());
  script.pop_front();
  if (accept) {
    news.files.erase(std::remove_if(news.files.begin(), news.files.end(),
                                    [&](const std::string& name) { return !accept(name.c_str()); }),
                     news.files.end());
  }
  return true;
}

int FakeDirectoryWatch::stopRequested() { return pendingStop; }

void setDirectoryWatchFake(FakeDirectoryWatch* fake) { fakeWatch = fake; }

}  // namespace qvx::host
