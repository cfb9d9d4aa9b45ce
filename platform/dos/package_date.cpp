// The package date; see package_date.h.
#include "platform/dos/package_date.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "platform/host/clock.h"

namespace qvx::dos {
namespace {

std::string stateDir() {
  const char* xdg = std::getenv("XDG_STATE_HOME");
  if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + "/qvx";
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr ? home : "/tmp") + "/.local/state/qvx";
}

int64_t readOffset() {
  std::string path = stateDir() + "/clock";
  FILE* f = std::fopen(path.c_str(), "r");
  if (f == nullptr) return 0;
  long long offset = 0;
  if (std::fscanf(f, "%lld", &offset) != 1) offset = 0;
  std::fclose(f);
  return offset;
}

void makeDirs(const std::string& dir) {
  for (size_t pos = 1; pos != std::string::npos; pos = dir.find('/', pos + 1)) {
    mkdir(dir.substr(0, pos).c_str(), 0700);
  }
  mkdir(dir.c_str(), 0700);
}

bool writeOffset(int64_t offset) {
  std::string dir = stateDir();
  makeDirs(dir);
  std::string path = dir + "/clock";
  std::string temp = path + ".new";
  FILE* f = std::fopen(temp.c_str(), "w");
  if (f == nullptr) return false;
  bool ok = std::fprintf(f, "%" PRId64 "\n", offset) > 0;
  ok = (std::fflush(f) == 0) && ok;
  ok = (fsync(fileno(f)) == 0) && ok;
  ok = (std::fclose(f) == 0) && ok;
  return ok && std::rename(temp.c_str(), path.c_str()) == 0;
}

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

  int64_t hostNow = host::clock().hostTime();
  time_t now = static_cast<time_t>(hostNow + readOffset());
  struct tm tm;
  localtime_r(&now, &tm);
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_isdst = -1;
  time_t wanted = mktime(&tm);
  if (wanted == static_cast<time_t>(-1)) return false;
  return writeOffset(static_cast<int64_t>(wanted) - hostNow);
}

}  // namespace qvx::dos
