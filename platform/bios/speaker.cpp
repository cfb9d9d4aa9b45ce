// Speaker, timer channel 2 and the timer-tick wait; see speaker.h.
#include "platform/bios/speaker.h"

#include "platform/bios/console.h"
#include "platform/host/clock.h"

namespace qvx::bios {
namespace {

// State behind the modelled ports: the value last written to the gate, how far a divisor load has
// got, and the speaker record handed out by speakerState().
struct Ports {
  uint8_t gate = 0;          // port 0x61
  bool channel2 = false;     // 0x43 last selected channel 2, low/high byte access
  bool highByteNext = false;
  uint8_t lowByte = 0;
  SpeakerState speaker;
};

Ports ports;

// Only the change from silent to sounding counts as a tone, so writing 3 to port 0x61 twice rings
// once; bit 0 or 1 must clear before the next ring.
void updateSpeaker() {
  bool on = (ports.gate & 0x03) == 0x03;
  if (on && !ports.speaker.sounding) {
    ++ports.speaker.tones;
    // Shown first, so the page is up to date when the bell rings.
    presentScreen();
    console().bell();
  }
  ports.speaker.sounding = on;
}

}  // namespace

void portOut(uint16_t port, uint8_t value) {
  switch (port) {
    case 0x43:
      // Channel bits 6-7 = 2, access bits 4-5 = 3 (low byte, then high byte).
      ports.channel2 = (value & 0xF0) == 0xB0;
      ports.highByteNext = false;
      break;
    case 0x42:
      if (!ports.channel2) break;
      // The divisor changes only on the second byte: 0xA9 then 0x04 gives 0x04A9, or 1193.
      if (!ports.highByteNext) {
        ports.lowByte = value;
      } else {
        ports.speaker.divisor = static_cast<uint16_t>(ports.lowByte | (value << 8));
      }
      ports.highByteNext = !ports.highByteNext;
      break;
    case 0x61:
      ports.gate = value;
      updateSpeaker();
      break;
    default:
      break;
  }
}

uint8_t portIn(uint16_t port) { return port == 0x61 ? ports.gate : 0xFF; }

const SpeakerState& speakerState() { return ports.speaker; }
void resetSpeaker() { ports = Ports{}; }

int64_t ticksToMs(uint32_t ticks) {
  // Adding half the divisor rounds to nearest: 3 ticks give 30091 / 182 = 165. The product needs
  // 64 bits, as 32 would overflow past 429496 ticks.
  return static_cast<int64_t>((uint64_t{ticks} * 10000 + kTicksPerTenSeconds / 2) / kTicksPerTenSeconds);
}

void waitTimerTicks(uint32_t ticks) {
  if (ticks == 0) return;
  presentScreen();
  int64_t ms = ticksToMs(ticks);
  host::clock().sleepMs(ms);
  if (ports.speaker.sounding) ports.speaker.soundingMs += ms;
}

}  // namespace qvx::bios
