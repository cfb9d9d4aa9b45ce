// The package date; see package_date.h.
#include "platform/dos/package_date.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string>
#include <time.h>

#include "platform/host/clock.h"
#include "platform/host/state_dir.h"

namespace qvx::dos {
namespace {

// A file that cannot be read, does not start with a number or overflows counts as offset 0, which
// leaves the package on host time; the newline writeOffset adds is ignored.
int64_t readOffset() {
  std::string text;
  if (!host::readStateFile("clock", text, 64)) return 0;
  char* end = nullptr;
  // strtoll never clears errno, so an ERANGE left by an earlier call would discard a good offset.
  errno = 0;
  long long offset = std::strtoll(text.c_str(), &end, 10);
  if (end == text.c_str() || errno == ERANGE) return 0;
  return offset;
}

bool writeOffset(int64_t offset) { return host::writeStateFile("clock", std::to_string(offset) + "\n"); }

bool leapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

}  // namespace

int64_t packageTime() { return host::clock().hostTime() + readOffset(); }

int64_t packageDateOffset() { return readOffset(); }

DateTime packageDateTime() {
  time_t t = static_cast<time_t>(packageTime());
  struct tm tm;
  localtime_r(&t, &tm);
  // Nothing in the package reads the hundredths; waits use the monotonic clock.
  return DateTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, 0, tm.tm_wday};
}

bool setPackageDate(int year, int month, int day) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year < 1980 || year > 2099 || month < 1 || month > 12 || day < 1) return false;
  int last = days[month - 1] + (month == 2 && leapYear(year) ? 1 : 0);
  if (day > last) return false;

  // One reading serves both the sum and the difference below, so a tick between them cannot slip
  // into the offset.
  int64_t hostNow = host::clock().hostTime();
  time_t now = static_cast<time_t>(hostNow + readOffset());
  struct tm tm;
  localtime_r(&now, &tm);
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  // Lets mktime work out daylight saving for the new date; the old date's flag could move the
  // hour.
  tm.tm_isdst = -1;
  time_t wanted = mktime(&tm);
  // -1 is the last second of 1969 UTC, before any accepted year, so here it means failure.
  if (wanted == static_cast<time_t>(-1)) return false;
  return writeOffset(static_cast<int64_t>(wanted) - hostNow);
}

}  // namespace qvx::dos
