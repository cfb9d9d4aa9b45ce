// The interval timer that each modem set keeps: a limit and a start time,
// both 32-bit counts of hundredths of a second.
#pragma once

#include <cstdint>

namespace qvx::prospect {

class IntervalTimer {
 public:
  // The limit becomes `hundredths`; the start time becomes now.
  void start(int32_t hundredths);
  // More than the limit has passed since the start (a strict comparison).
  bool expired() const;

 private:
  int32_t limit_ = 0;
  uint32_t start_ = 0;
};

// Hundredths of a second from the monotonic clock (milliseconds / 10,
// rounded down), as a count that wraps at 32 bits. False when the clock
// cannot be read.
bool hundredthsNow(uint32_t& now);

// Lets the processor rest between two polls of a wait. The waits still poll
// (a clock reading or a register read each round); one round per millisecond
// is plenty at 300 baud, where a character takes 33 ms, and keeps a pause of
// six tenths of a second from keeping a processor busy.
void idle();

}  // namespace qvx::prospect
