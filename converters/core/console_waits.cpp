// The console waits; see console_waits.h.
#include "converters/core/console_waits.h"

#include <cstdint>

#include "platform/dos/console_keys.h"
#include "platform/host/clock.h"

namespace qvx::core {

int32_t timedWait(int16_t count) {
  // 32-bit arithmetic as the original; a count near the int16 limits cannot
  // overflow here.
  int32_t limit = ((int32_t{count} + 5) * 100) / 1000;
  host::Clock& clock = host::clock();
  int64_t start = 0;
  if (!clock.monotonicMs(start)) return 0;
  dos::KeySession session;
  dos::KeySource& keys = dos::keys();
  keys.discardWaiting();
  int64_t elapsed = 0;
  for (;;) {
    int64_t now = 0;
    if (!clock.monotonicMs(now)) break;  // a clock that stops cannot end the wait
    elapsed = now - start;
    if (elapsed >= limit) break;
    if (keys.keyWaiting()) {
      keys.readKey();
      break;
    }
  }
  if (elapsed > INT32_MAX / 1000) elapsed = INT32_MAX / 1000;
  return static_cast<int32_t>((elapsed * 1000 + 50) / 100);
}

void waitForKey() {
  dos::KeySession session;
  dos::keys().readKey();
}

}  // namespace qvx::core
