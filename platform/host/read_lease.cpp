// Read leases; see read_lease.h.
#include "platform/host/read_lease.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>

namespace qvx::host {
namespace {

// The process's one SIGIO policy (read_lease.h).
void ignoreLeaseBreakSignal() {
  struct sigaction now {};
  if (sigaction(SIGIO, nullptr, &now) == 0 && now.sa_handler == SIG_DFL) std::signal(SIGIO, SIG_IGN);
}

}  // namespace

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
