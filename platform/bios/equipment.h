// The BIOS equipment list.
//
// Diskette drives are the drives A: and B: that QVXMOUNT maps; the initial
// video mode is monochrome 80x25 when NO_COLOR is set and not empty or TERM
// is "dumb", else colour 80x25. The diskette services are in diskette.h.
#pragma once

#include <cstdint>

namespace qvx::bios {

enum : uint16_t {
  kEquipDiskettes = 0x0001,         // bit 0: diskette drives present
  kEquipVideoMask = 0x0030,         // bits 4-5: initial video mode
  kEquipVideoColour80 = 0x0020,
  kEquipVideoMono80 = 0x0030,
  kEquipDisketteCountMask = 0x00C0,  // bits 6-7: diskette drives - 1
};

uint16_t equipmentList();
// The diskette drives an equipment word reports (0 to 4).
inline int disketteDrives(uint16_t equipment) {
  if ((equipment & kEquipDiskettes) == 0) return 0;
  return ((equipment & kEquipDisketteCountMask) >> 6) + 1;
}
// The initial video mode of the equipment list is monochrome.
bool initialVideoModeMonochrome();

}  // namespace qvx::bios
