// The modem sets' interval timer; see interval_timer.h.
#include "prospect/interval_timer.h"

#include "platform/host/clock.h"

namespace qvx::prospect {

bool hundredthsNow(uint32_t& now) {
  int64_t ms = 0;
  if (!host::clock().monotonicMs(ms)) return false;
  now = static_cast<uint32_t>(static_cast<uint64_t>(ms / 10));
  return true;
}

void IntervalTimer::start(int32_t hundredths) {
  limit_ = hundredths;
  uint32_t now = 0;
  start_ = hundredthsNow(now) ? now : 0;
}

bool IntervalTimer::expired() const {
  uint32_t now = 0;
  // Without a clock no wait could ever end; every timer counts as run out.
  if (!hundredthsNow(now)) return true;
  // The difference is taken in unsigned arithmetic and read as signed, so the
  // counter wrapping at 32 bits does not end a wait early or make it endless.
  // (The monotonic clock, unlike the time of day, does not go back at
  // midnight, where a wait would otherwise have lasted a day.)
  return static_cast<int32_t>(now - start_) > limit_;
}

void idle() { host::clock().sleepMs(1); }

}  // namespace qvx::prospect
