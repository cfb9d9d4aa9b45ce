// The fake clock that tests drive.
#include "platform/host/clock.h"

#include <gtest/gtest.h>

namespace qvx::host {
namespace {

TEST(FakeClockTest, EveryReadingAdvancesSoPollsEnd) {
  FakeClock fake;
  fake.stepMs = 3;
  int64_t a = 0, b = 0;
  ASSERT_TRUE(fake.monotonicMs(a));
  ASSERT_TRUE(fake.monotonicMs(b));
  EXPECT_EQ(b - a, 3);
  fake.readable = false;
  EXPECT_FALSE(fake.monotonicMs(a));
}

}  // namespace
}  // namespace qvx::host
