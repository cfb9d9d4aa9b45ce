// Following a directory's names over inotify; see directory_follow.h.
#include "platform/host/directory_follow.h"

#include <cerrno>
#include <sys/inotify.h>
#include <unistd.h>

#include "platform/host/inotify_events.h"

namespace qvx::host {
namespace {

// Not owned. While it is set, followDirectory makes no inotify call, and the handles given out
// refer to it, so it must outlive them.
FakeDirectoryFollow* fakeFollow = nullptr;

class InotifyFollow : public DirectoryFollow {
 public:
  InotifyFollow(int notify, int watch) : notify_(notify), watch_(watch) {}
  // Closing the inotify descriptor drops its watch too, so the watch needs no removal of its own.
  ~InotifyFollow() override { ::close(notify_); }

  bool takeChanges(const std::function<void(const char* name, bool came)>& change) override {
    // Once the directory is gone, each later call reports a loss, even with nothing queued.
    bool whole = !gone_;
    bool read = takeInotifyEvents(notify_, [&](const struct inotify_event& e) {
      // The kernel's overflow event carries watch descriptor -1, so it must be tested before the
      // comparison below drops it.
      if (e.mask & IN_Q_OVERFLOW) whole = false;
      if (e.wd != watch_) return;
      // Moved elsewhere, it still holds the same names; removed or
      // unmounted, nothing more will be told of it.
      if (e.mask & (IN_DELETE_SELF | IN_IGNORED | IN_UNMOUNT)) {
        gone_ = true;
        whole = false;
      }
      // Events about the directory itself carry no name.
      if (e.len == 0) return;
      if (e.mask & (IN_CREATE | IN_MOVED_TO)) change(e.name, true);
      if (e.mask & (IN_DELETE | IN_MOVED_FROM)) change(e.name, false);
    });
    return read && whole;
  }

 private:
  int notify_;
  int watch_;
  bool gone_ = false;
};

}  // namespace

std::unique_ptr<DirectoryFollow> followDirectory(const HostEntry& directory) {
  if (fakeFollow != nullptr) {
    ++fakeFollow->follows;
    // The caller owns and destroys only this thin handle; the queue and counters stay in the fake,
    // shared by its handles.
    struct Handle : DirectoryFollow {
      explicit Handle(FakeDirectoryFollow& f) : fake(f) {}
      bool takeChanges(const std::function<void(const char*, bool)>& change) override {
        return fake.takeChanges(change);
      }
      FakeDirectoryFollow& fake;
    };
    return std::make_unique<Handle>(*fakeFollow);
  }
  int notify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (notify < 0) return nullptr;
  // An open directory's "." through /proc/self/fd: the very directory that
  // is open, wherever its name has gone meanwhile.
  std::string path = directory.pathForCalls();
  // Writes and mode changes are not asked for, since they alter no name. Overflow, IN_IGNORED and
  // IN_UNMOUNT arrive unasked.
  int watch = inotify_add_watch(notify, path.c_str(),
                                IN_CREATE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM | IN_DELETE_SELF | IN_ONLYDIR);
  if (watch < 0) {
    // close() may overwrite errno, which the caller reads for the cause.
    int error = errno;
    ::close(notify);
    errno = error;
    return nullptr;
  }
  return std::make_unique<InotifyFollow>(notify, watch);
}

bool FakeDirectoryFollow::takeChanges(const std::function<void(const char* name, bool came)>& change) {
  ++takes;
  bool whole = !lost;
  lost = false;
  while (!changes.empty()) {
    // Taken off the queue before the callback runs, so a change the callback queues is handed on
    // in this same call.
    Change c = std::move(changes.front());
    changes.pop_front();
    change(c.name.c_str(), c.came);
  }
  return whole;
}

void setDirectoryFollowFake(FakeDirectoryFollow* fake) { fakeFollow = fake; }

}  // namespace qvx::host
