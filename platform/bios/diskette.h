// The BIOS diskette services (reset, verify a sector).
//
// A diskette "can be read" when its drive (A: or B:) is mounted and its host
// directory exists and can be listed; any other drive answers "drive not
// ready", so nothing behind an empty drive is touched. The drives counted in
// the equipment list are in equipment.h.
#pragma once

#include <cstdint>

namespace qvx::bios {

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
