// The PC's speaker and its timer, and the timer-tick wait.
//
// Ports 0x42 and 0x43 (channel 2 of the interval timer) and 0x61 (speaker
// gate and data) are modelled as far as a beep uses them: the control word
// 0xB6 selects channel 2 with its divisor written low byte first, and the
// speaker sounds while bits 0 and 1 of port 0x61 are both set. A terminal
// has no tone of its own, so every time the speaker starts to sound the
// console rings its bell once. Other ports read 0xFF and ignore writes.
//
// A timer tick is 1/18.2 s. Waiting for n ticks sleeps n / 18.2 seconds
// through the clock service, so tests run on host::FakeClock without waiting.
#pragma once

#include <cstdint>

namespace qvx::bios {

void portOut(uint16_t port, uint8_t value);
uint8_t portIn(uint16_t port);

// What the speaker did, for tests.
struct SpeakerState {
  uint16_t divisor = 0;  // last divisor loaded into channel 2 (0 stands for 65536)
  bool sounding = false;
  int tones = 0;          // times the speaker started to sound
  int64_t soundingMs = 0;  // time waited for ticks while it sounded
};
const SpeakerState& speakerState();
void resetSpeaker();

constexpr unsigned kTicksPerTenSeconds = 182;

// Returns after `ticks` timer ticks (at once for 0). The page is shown first.
void waitTimerTicks(uint32_t ticks);

// Milliseconds in `ticks` timer ticks, rounded to the nearest.
int64_t ticksToMs(uint32_t ticks);

}  // namespace qvx::bios
