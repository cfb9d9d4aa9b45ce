// The BIOS equipment list and the diskette services.
//
// Diskette drives are the drives A: and B: that QVXMOUNT maps; the initial
// video mode is monochrome 80x25 when NO_COLOR is set and not empty or TERM
// is "dumb", else colour 80x25. A diskette "can be read" when its drive is
// mounted and its host directory exists and can be listed; any other drive
// answers "drive not ready", so nothing behind an empty drive is touched.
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

// Diskette status bytes.
enum : uint8_t {
  kDiskOk = 0x00,
  kDiskNotReady = 0xAA,
};

// The diskette services, replaceable so tests can answer any status.
class Diskette {
 public:
  virtual ~Diskette() = default;
  // Drive numbers as the BIOS takes them: 0 = A:, 1 = B:.
  virtual uint8_t reset(uint8_t drive);
  virtual uint8_t verify(uint8_t drive, uint8_t head, uint8_t track, uint8_t sector, uint8_t count);
};

Diskette& diskette();
// Installs a replacement (tests); nullptr puts the host service back.
void setDiskette(Diskette* replacement);

}  // namespace qvx::bios
