// The equipment list on the host; see equipment.h.
#include "platform/bios/equipment.h"

#include "platform/host/mounts.h"
#include "platform/host/output_style.h"

namespace qvx::bios {

bool initialVideoModeMonochrome() { return host::colourRefused(); }

uint16_t equipmentList() {
  uint16_t word = initialVideoModeMonochrome() ? kEquipVideoMono80 : kEquipVideoColour80;
  // Only the count is kept, so B: mounted alone gives the same word as A: alone.
  unsigned diskettes = (host::driveMounted(0) ? 1u : 0u) + (host::driveMounted(1) ? 1u : 0u);
  // One drive adds 0x0001, two add 0x0041; with none, the unsigned `diskettes - 1` would wrap and
  // set every bit from 6 up.
  if (diskettes > 0) word = static_cast<uint16_t>(word | kEquipDiskettes | ((diskettes - 1) << 6));
  return word;
}

}  // namespace qvx::bios
