// Equipment list and diskette services on the host; see equipment.h.
#include "platform/bios/equipment.h"

#include <cstdlib>
#include <cstring>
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

bool initialVideoModeMonochrome() {
  const char* noColor = std::getenv("NO_COLOR");
  const char* term = std::getenv("TERM");
  return (noColor != nullptr && noColor[0] != '\0') || (term != nullptr && std::strcmp(term, "dumb") == 0);
}

uint16_t equipmentList() {
  uint16_t word = initialVideoModeMonochrome() ? kEquipVideoMono80 : kEquipVideoColour80;
  unsigned diskettes = (host::driveMounted(0) ? 1u : 0u) + (host::driveMounted(1) ? 1u : 0u);
  if (diskettes > 0) word = static_cast<uint16_t>(word | kEquipDiskettes | ((diskettes - 1) << 6));
  return word;
}

uint8_t Diskette::reset(uint8_t drive) { return hostStatus(drive); }

uint8_t Diskette::verify(uint8_t drive, uint8_t, uint8_t, uint8_t, uint8_t) { return hostStatus(drive); }

Diskette& diskette() { return *current; }
void setDiskette(Diskette* replacement) { current = replacement != nullptr ? replacement : &hostDiskette; }

}  // namespace qvx::bios
