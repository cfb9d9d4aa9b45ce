// Time as the programs see it: a monotonic millisecond clock for waits, and
// the package's date and time. The package never sets the host clock: setting
// the date keeps an offset in $XDG_STATE_HOME/qvx/clock (default
// ~/.local/state/qvx/clock), and the package's time is the host time plus it.
//
// The clock is a replaceable service so tests run without real waits.
#pragma once

#include <cstdint>

namespace qvx::dos {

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

// The package's date and time in seconds since 1970 (host time + offset).
// Reads the offset at every call.
int64_t packageTime();

// The offset that setting the date keeps, as its file holds it now, for a
// program that reads the time often: only setPackageDate changes it.
int64_t packageDateOffset();

struct DateTime {
  int year, month, day;  // month 1..12
  int hour, minute, second, hundredths;
  int weekday;  // 0 = Sunday
};
// The package's local date and time.
DateTime packageDateTime();

// Sets the package's date, keeping the time of day. Dates that DOS refuses
// (years outside 1980..2099, days that do not exist) change nothing and give
// false.
bool setPackageDate(int year, int month, int day);

}  // namespace qvx::dos
