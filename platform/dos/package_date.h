// The package's date and time. The package never sets the host clock:
// setting the date keeps an offset in $XDG_STATE_HOME/qvx/clock (default
// ~/.local/state/qvx/clock), and the package's time is the host time
// (host::clock(), so tests can fake it) plus it.
#pragma once

#include <cstdint>

namespace qvx::dos {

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
