// The host clock and the fake one; see clock.h.
#include "platform/host/clock.h"

#include <cerrno>
#include <ctime>
#include <time.h>

namespace qvx::host {
namespace {

bool readMonotonic(int64_t& ms) {
  struct timespec ts;
  if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0) return false;
  ms = static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
  return true;
}

class HostClock : public Clock {
 public:
  bool monotonicMs(int64_t& ms) override { return readMonotonic(ms); }
  int64_t hostTime() override { return static_cast<int64_t>(std::time(nullptr)); }
  void sleepMs(int64_t ms) override {
    if (ms <= 0) return;
    struct timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000};
    // A signal ends nanosleep early with the time left written back to ts, so the loop sleeps only
    // the remainder.
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
  }
};

HostClock hostClock;
// Not owned: a replacement must outlive its use here or be taken out with setClock(nullptr) first.
Clock* current = &hostClock;

}  // namespace

Clock& clock() { return *current; }
void setClock(Clock* replacement) { current = replacement != nullptr ? replacement : &hostClock; }

bool FakeClock::monotonicMs(int64_t& ms) {
  if (!readable) return false;
  // The reading is taken before the step: from 0 with stepMs 3, calls give 0, then 3.
  ms = nowMs;
  nowMs += stepMs;
  return true;
}

void FakeClock::sleepMs(int64_t ms) {
  if (ms <= 0) return;
  nowMs += ms;
  slept += ms;
}

int64_t hostMonotonicMs() {
  // Stays 0 when the clock cannot be read.
  int64_t ms = 0;
  (void)readMonotonic(ms);
  return ms;
}

}  // namespace qvx::host
