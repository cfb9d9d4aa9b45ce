// Watching a directory over inotify; see directory_watch.h.
#include "platform/host/directory_watch.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <string_view>
#include <unistd.h>
#include <unordered_set>

#include "platform/host/clock.h"
#include "platform/host/inotify_events.h"
#include "platform/host/read_lease.h"

namespace qvx::host {
namespace {

FakeDirectoryWatch* fakeWatch = nullptr;

constexpr int kLookMs = 1000;
// Names due to be looked at again within this much of each other are looked
// at in one wake-up.
constexpr int64_t kTogetherMs = 50;
// The host queues a writer's close before the file stops counting as open
// for writing, so a lease asked for at once may still be refused: a file
// whose close came is looked at again this much later, before its writer
// counts as another still at it.
constexpr int kAfterCloseMs = 20;

enum class Look {
  report,
  gone,     // or a directory
  writing,  // still open for writing: its writer's close will tell
  later,    // no lease to be had and modified just now: looked at again
};

// Whether `name` is a file to report: still there and, when a regular file,
// held open for writing by nobody. A read lease tells: the host refuses one
// while the file is open for writing, and one that a writer broke while it
// was held says so. The lease is given back at once; a writer that opens the
// file in between is kept waiting only for that long. Where no lease can be
// had, a file modified just now waits until it has been left alone for a
// while (`laterMs`). Whatever cannot be opened here is reported as it
// stands, for the caller's own open to refuse and tell.
Look look(int dirFd, const char* name, int64_t& laterMs) {
  struct stat st;
  if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return Look::gone;
  if (S_ISDIR(st.st_mode)) return Look::gone;
  if (!S_ISREG(st.st_mode)) return Look::report;
  int fd = openat(dirFd, name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno != ENOENT ? Look::report : Look::gone;
  Look result = Look::report;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    ReadLease lease(fd);
    if (lease.state() == ReadLease::State::writing || lease.broken()) {
      result = Look::writing;
    } else if (lease.state() == ReadLease::State::none && (laterMs = msUntilQuiet(st)) > 0) {
      result = Look::later;
    }
  }
  ::close(fd);
  return result;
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
                               IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF |
                                   IN_ONLYDIR | IN_EXCL_UNLINK);
    if (watch_ < 0) return false;
    watchParent();
    // Removed before the watch began: no event would ever tell.
    checkRemoved();
    return true;
  }

  // Names that were only to be looked at again, and must wait longer, make
  // no news: the wait goes on.
  bool wait(int timeoutMs, WatchNews& news) override {
    news = WatchNews{};
    int64_t deadline = timeoutMs < 0 ? -1 : hostMonotonicMs() + timeoutMs;
    std::unordered_set<std::string> reported;
    for (;;) {
      std::vector<std::string> names;
      std::unordered_set<std::string> closed;  // names whose writer's close came
      bool relist = false;
      if (!gone_ && stop_ == 0) {
        if (!waitForEvents(wakeAt(deadline)) || !readEvents(names, closed, relist)) return false;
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
      takeDue(names);
      for (const std::string& name : names) {
        if (accept_ && !accept_(name.c_str())) continue;
        if (reported.count(name) != 0) continue;
        int64_t laterMs = 0;
        switch (look(dir_->fd(), name.c_str(), laterMs)) {
          case Look::report:
            news.files.push_back(name);
            reported.insert(name);
            again_.erase(name);
            break;
          case Look::gone:
            again_.erase(name);
            break;
          case Look::writing:
            // A name the caller asked to see again keeps its time.
            if (closed.count(name) != 0) again_[name] = hostMonotonicMs() + kAfterCloseMs;
            break;
          case Look::later:
            again_[name] = hostMonotonicMs() + laterMs;
            break;
        }
      }
      if (!news.empty() || (deadline >= 0 && hostMonotonicMs() >= deadline)) return true;
    }
  }

  void lookAgain(const std::string& name, int afterMs) override {
    again_[name] = hostMonotonicMs() + std::max(afterMs, 0);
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

  // The deadline of the caller, or sooner, when a name is to be looked at
  // again before it.
  int64_t wakeAt(int64_t deadline) const {
    for (const auto& [name, due] : again_) {
      if (deadline < 0 || due < deadline) deadline = due;
    }
    return deadline;
  }

  // The names whose time to be looked at again has come.
  void takeDue(std::vector<std::string>& names) {
    int64_t now = hostMonotonicMs();
    for (auto it = again_.begin(); it != again_.end();) {
      if (it->second > now + kTogetherMs) {
        ++it;
        continue;
      }
      names.push_back(it->first);
      it = again_.erase(it);
    }
  }

  // Until an event or a signal is there, or the time (-1: none) is up.
  bool waitForEvents(int64_t deadline) {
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

  // Takes every event there is; the names of files completed, in order, and
  // those that a writer closed among them.
  bool readEvents(std::vector<std::string>& names, std::unordered_set<std::string>& closed, bool& relist) {
    return takeInotifyEvents(notify_, [&](const struct inotify_event& e) {
      if (e.mask & IN_Q_OVERFLOW) relist = true;
      if (e.wd == parentWatch_ && parentWatch_ >= 0) {
        if (e.mask & IN_IGNORED) parentWatch_ = -1;  // the parent went first: looks from now on
        if (e.mask & IN_ISDIR) checkRemoved();
        return;
      }
      if (e.wd != watch_) return;
      if (e.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT)) gone_ = true;
      if ((e.mask & (IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_ATTRIB)) && !(e.mask & IN_ISDIR) && e.len > 0) {
        names.emplace_back(e.name);
        if (e.mask & IN_CLOSE_WRITE) closed.insert(e.name);
      }
    });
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
  std::map<std::string, int64_t> again_;  // names to look at again, and when (monotonic ms)
};

// What watchDirectory hands out while a fake is set.
class FakeHandle : public DirectoryWatch {
 public:
  explicit FakeHandle(FakeDirectoryWatch& fake) : fake_(fake) {}
  bool wait(int timeoutMs, WatchNews& news) override { return fake_.wait(timeoutMs, news); }
  void lookAgain(const std::string& name, int afterMs) override { fake_.lookAgain(name, afterMs); }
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

void FakeDirectoryWatch::lookAgain(const std::string& name, int afterMs) { lookedAgain.emplace_back(name, afterMs); }

int FakeDirectoryWatch::stopRequested() { return pendingStop; }

void setDirectoryWatchFake(FakeDirectoryWatch* fake) { fakeWatch = fake; }

}  // namespace qvx::host
