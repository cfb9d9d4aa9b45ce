// The host's clocks as the programs see them: a monotonic millisecond clock
// for waits and timers, the host time, and sleeping.
//
// The clock is a replaceable service so tests run without real waits.
#pragma once

#include <cstdint>

namespace qvx::host {

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds from an arbitrary start; false when the clock cannot be read.
  virtual bool monotonicMs(int64_t& ms) = 0;
  // Host time in seconds since 1 January 1970.
  virtual int64_t hostTime() = 0;
  // Sleeps, for the waits that do not poll.
  virtual void sleepMs(int64_t ms) = 0;
};

Clock& clock();
// The host's monotonic clock in milliseconds, never a replacement: for the
// deadlines of waits that poll() makes in real time.
int64_t hostMonotonicMs();
// Installs a replacement (tests); nullptr puts the host clock back.
void setClock(Clock* replacement);

// A clock under the test's control: every monotonic reading advances the time
// by `stepMs`, so polling loops end; sleeping advances it by the sleep.
class FakeClock : public Clock {
 public:
  bool monotonicMs(int64_t& ms) override;
  int64_t hostTime() override { return hostSeconds; }
  void sleepMs(int64_t ms) override;

  int64_t nowMs = 0;
  int64_t stepMs = 1;
  int64_t hostSeconds = 0;
  int64_t slept = 0;  // total milliseconds slept
  bool readable = true;
};

}  // namespace qvx::host
