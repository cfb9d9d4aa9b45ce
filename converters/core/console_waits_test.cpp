// The timed pause against a fake clock and fake keys.
#include "converters/core/console_waits.h"

#include <gtest/gtest.h>

#include "platform/dos/console_keys.h"
#include "platform/host/clock.h"

namespace qvx::core {
namespace {

// Runs timedWait against a fake clock and fake keys, which each test adjusts before the call. Both
// are installed through process-wide setters and live in the fixture, so TearDown must unset them
// before they are destroyed.
class TimedWaitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::setClock(&clock);
    dos::setKeys(&keys);
  }
  void TearDown() override {
    host::setClock(nullptr);
    dos::setKeys(nullptr);
  }
  host::FakeClock clock;
  dos::FakeKeys keys;
};

TEST_F(TimedWaitTest, WaitsTenMillisecondsAndThrowsEarlierKeysAway) {
  keys.waiting = 2;
  EXPECT_EQ(timedWait(100), 100);  // limit 10 ms: (10 * 1000 + 50) / 100
  EXPECT_EQ(keys.discarded, 2);
  EXPECT_EQ(keys.reads, 0);
}

TEST_F(TimedWaitTest, AKeyDuringTheWaitEndsItAndIsConsumed) {
  keys.arriveAfterPolls = 2;
  int32_t r = timedWait(100);
  // Below 100 means that the key ended the wait early: 9 ms would give (9 * 1000 + 50) / 100 = 90.
  EXPECT_LT(r, 100);
  EXPECT_EQ(keys.reads, 1);
}

TEST_F(TimedWaitTest, AnUnreadableClockReturnsAtOnce) {
  clock.readable = false;
  EXPECT_EQ(timedWait(100), 0);
}

}  // namespace
}  // namespace qvx::core
