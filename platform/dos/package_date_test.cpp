// The package date kept as an offset, never the host clock.
#include "platform/dos/package_date.h"

#include <gtest/gtest.h>

#include "platform/dos/machine.h"
#include "platform/host/clock.h"
#include "tests/support/test_support.h"

namespace qvx::dos {
namespace {

TEST(PackageDate, SetDateKeepsAnOffsetBesideTheHostClock) {
  test::TempDir state;
  test::ScopedEnv xdg("XDG_STATE_HOME", state.path().c_str());
  test::ScopedEnv tz("TZ", "UTC");
  // localtime_r, unlike localtime, need not look at TZ again by itself, and the hours below hold
  // only in UTC.
  tzset();
  host::FakeClock fake;
  fake.hostSeconds = 1766491200;  // 2025-12-23 12:00:00 UTC
  host::setClock(&fake);

  EXPECT_EQ(packageTime(), fake.hostSeconds);
  // Noon is kept, so the stored offset is 647092800 - 1766491200 = -1119398400 seconds.
  ASSERT_TRUE(setPackageDate(1990, 7, 4));
  DateTime d = packageDateTime();
  EXPECT_EQ(d.year, 1990);
  EXPECT_EQ(d.month, 7);
  EXPECT_EQ(d.day, 4);
  EXPECT_EQ(d.hour, 12);
  EXPECT_TRUE(state.exists("qvx/clock"));

  fake.hostSeconds += 3600;  // the offset moves with the host clock
  EXPECT_EQ(packageDateTime().hour, 13);

  EXPECT_FALSE(setPackageDate(1979, 12, 31));
  // 1990 is no leap year, so February ends on the 28th; 1992 divides by 4 and not by 100, so the
  // 29th is taken below.
  EXPECT_FALSE(setPackageDate(1990, 2, 29));
  EXPECT_FALSE(setPackageDate(1990, 13, 1));
  EXPECT_TRUE(setPackageDate(1992, 2, 29));
  EXPECT_EQ(packageDateTime().year, 1992);
  // The fake is a local of this test, so the pointer to it must not outlive the test.
  host::setClock(nullptr);
}

TEST(Machine, VersionAndDrives) {
  {
    test::ScopedEnv v("QVXDOSVER", "2.10");
    EXPECT_EQ(dosVersion().major, 2);
    EXPECT_EQ(dosVersion().minor, 10);
  }
  test::ScopedEnv v("QVXDOSVER", nullptr);
  EXPECT_EQ(dosVersion().major, 3);
  EXPECT_EQ(dosVersion().minor, 30);
  EXPECT_GE(logicalDrives(), 3);
  uint32_t bytes = 0;
  EXPECT_TRUE(freeDiskSpace(0, bytes));
  EXPECT_GT(bytes, 0u);
  // Drive 26 is Z: (1 is A:), so this expects a host with nothing mounted there.
  EXPECT_FALSE(freeDiskSpace(26, bytes));
}

}  // namespace
}  // namespace qvx::dos
