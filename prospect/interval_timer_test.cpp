// The modem sets' interval timer: hundredths from the millisecond clock, a
// strict comparison, and a count that wraps at 32 bits.
#include "prospect/interval_timer.h"

#include <gtest/gtest.h>

#include "platform/host/clock.h"

namespace qvx::prospect {
namespace {

TEST(IntervalTimer, ExpiresOnlyOnceMoreThanTheLimitHasPassed) {
  struct Case {
    int64_t startMs;
    int32_t limit;
    int64_t laterMs;
    bool expired;
  };
  const int64_t wrap = int64_t{1} << 32;  // hundredths, in ten-millisecond steps
  const Case cases[] = {
      {1000, 12, 120, false},  // 12 hundredths: not more than the limit
      {1000, 12, 130, true},
      {1009, 12, 121, true},  // 100 -> 113 hundredths
      {1009, 12, 120, false},
      {1000, 0, 9, false},
      {1000, 0, 10, true},
      {wrap * 10 - 50, 10, 100, false},  // across the 32-bit wrap
      {wrap * 10 - 50, 10, 110, true},
      {1000, 60, 601, false},
      {1000, 60, 610, true},
  };
  host::FakeClock clock;
  clock.stepMs = 0;
  host::setClock(&clock);
  for (const Case& c : cases) {
    clock.nowMs = c.startMs;
    IntervalTimer timer;
    timer.start(c.limit);
    clock.nowMs = c.startMs + c.laterMs;
    EXPECT_EQ(timer.expired(), c.expired) << c.startMs << " +" << c.laterMs << " limit " << c.limit;
  }
  // Without a clock no wait may last for ever.
  IntervalTimer timer;
  timer.start(100);
  clock.readable = false;
  EXPECT_TRUE(timer.expired());
  host::setClock(nullptr);
}

}  // namespace
}  // namespace qvx::prospect
