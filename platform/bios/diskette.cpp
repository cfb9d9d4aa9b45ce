// Diskette services on the host; see diskette.h.
#include "platform/bios/diskette.h"

#include <dirent.h>

#include "platform/host/mounts.h"

namespace qvx::bios {
namespace {

// A mounted A: or B: whose directory can be listed holds a readable disk.
uint8_t hostStatus(uint8_t drive) {
  if (drive > 1 || !host::driveMounted(drive)) return kDiskNotReady;
  DIR* d = opendir(host::driveRoot(drive).c_str());
  if (d == nullptr) return kDiskNotReady;
  closedir(d);
  return kDiskOk;
}

Diskette hostDiskette;
Diskette* current = &hostDiskette;

}  // namespace

uint8_t Diskette::reset(uint8_t drive) { return hostStatus(drive); }

uint8_t Diskette::verify(uint8_t drive, uint8_t, uint8_t, uint8_t, uint8_t) { return hostStatus(drive); }

Diskette& diskette() { return *current; }
void setDiskette(Diskette* replacement) { current = replacement != nullptr ? replacement : &hostDiskette; }

}  // namespace qvx::bios
