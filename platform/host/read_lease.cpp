// Read leases; see read_lease.h.
#include "platform/host/read_lease.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>

namespace qvx::host {
namespace {

// The process's one SIGIO policy (read_lease.h).
void ignoreLeaseBreakSignal() {
  struct sigaction now {};
  if (sigaction(SIGIO, nullptr, &now) == 0 && now.sa_handler == SIG_DFL) std::signal(SIGIO, SIG_IGN);
}

}  // namespace

// The file's time comes from the host's real-time clock, so that is the one
// it is measured against.
int64_t msUntilQuiet(const struct stat& st) {
  struct timespec now;
  if (clock_gettime(CLOCK_REALTIME, &now) != 0) return 0;
  int64_t ageMs = (static_cast<int64_t>(now.tv_sec) - st.st_mtim.tv_sec) * 1000 +
                  (static_cast<int64_t>(now.tv_nsec) - st.st_mtim.tv_nsec) / 1000000;
  if (ageMs >= kQuietMs || ageMs <= -kQuietMs) return 0;
  return kQuietMs - ageMs;
}

ReadLease::ReadLease(int fd) : fd_(fd) {
  static const bool policySet = (ignoreLeaseBreakSignal(), true);
  (void)policySet;
  if (fcntl(fd_, F_SETLEASE, F_RDLCK) == 0) {
    state_ = State::held;
  } else {
    state_ = errno == EAGAIN ? State::writing : State::none;
  }
}

ReadLease::~ReadLease() {
  if (!held()) return;
  int error = errno;
  (void)fcntl(fd_, F_SETLEASE, F_UNLCK);
  errno = error;
}

// While a writer waits, the host gives the lease's type as the one it is
// being broken to (F_UNLCK).
bool ReadLease::broken() const { return held() && fcntl(fd_, F_GETLEASE) != F_RDLCK; }

}  // namespace qvx::host
