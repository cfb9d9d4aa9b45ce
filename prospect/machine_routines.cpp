// SETDATE, DISK_SPACE and HANDLES; see machine_routines.h.
#include "prospect/machine_routines.h"

#include <cerrno>

#include "platform/dos/drives.h"
#include "platform/dos/machine.h"
#include "platform/dos/package_date.h"

namespace qvx::prospect {

void startWithStandardHandleTable() {
  if (dos::handleTableSize() > kStandardHandles) dos::setHandleTableSize(kStandardHandles);
}

// DOS took the year as a 16-bit number and month and day as bytes; numbers
// that do not fit are handed on whole rather than cut to their low bits
// (month 263 would have become July), so DOS refuses them.
// The date service refuses a date before it touches anything, so errno
// still 0 after a refusal means DOS's own refusal, and anything else a
// clock file that could not be written.
DateResult setDate(int32_t year, int32_t month, int32_t day) {
  errno = 0;
  if (dos::setPackageDate(year, month, day)) return DateResult::set;
  return errno == 0 ? DateResult::notADate : DateResult::notKept;
}

uint32_t diskSpace(int32_t drive) {
  if (drive < 0 || drive > dos::kDriveCount) return 0;
  uint32_t bytes = 0;
  return dos::freeDiskSpace(drive, bytes) ? bytes : 0;
}

int32_t handles() {
  if (dos::dosVersion().major < 3) return 0;
  int count = dos::handleTableSize();
  if (count >= kHandleTableEntries) return count;
  // The new table keeps the handles already open in its first places, as
  // the process's descriptors stay where they are.
  if (dos::setHandleTableSize(kHandleTableEntries)) return kHandleTableEntries;
  return dos::handleTableSize();
}

}  // namespace qvx::prospect
