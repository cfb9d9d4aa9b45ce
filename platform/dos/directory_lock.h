// One run at a time in a directory. A failure returns false with errno set, so strerror gives the
// standard message ("No such file or directory", "No space left on device").
#pragma once

#include <functional>

namespace qvx::dos {

// An advisory lock on a directory, so that one run at a time writes there;
// held until release or the end of the process (it dies with it).
class DirectoryLock {
 public:
  enum class Result { taken, busy, failed };
  DirectoryLock() = default;
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;
  ~DirectoryLock() { release(); }

  // Takes the lock without waiting; busy when another process holds it,
  // failed (errno set) when the directory cannot be opened or locked.
  [[nodiscard]] Result tryTake(const char* dosDirectory);
  // Waits for the lock that tryTake found busy. With `giveUp`, asked every
  // 50 ms meanwhile, the wait ends when it says so (false, errno ECANCELED).
  [[nodiscard]] bool wait(const std::function<bool()>& giveUp = nullptr);
  bool held() const { return held_; }
  void release();

 private:
  int fd_ = -1;
  bool held_ = false;
};

}  // namespace qvx::dos
