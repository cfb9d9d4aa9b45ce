// SETDATE, DISK_SPACE and HANDLES in process: the package's date, the free
// space of mounted drives, and the handle table as the process's open-file
// limit.
#include "prospect/machine_routines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dos/drives.h"
#include "platform/dos/machine.h"
#include "platform/dos/package_date.h"
#include "platform/host/clock.h"
#include "tests/support/test_support.h"

namespace qvx::prospect {
namespace {

TEST(SetDate, SetsThePackagesDateAndRefusesWhatDosRefuses) {
  test::TempDir state;
  test::ScopedEnv xdg("XDG_STATE_HOME", state.path().c_str());
  test::ScopedEnv tz("TZ", "UTC");
  tzset();
  host::FakeClock clock;
  clock.hostSeconds = 1766491200;  // 2025-12-23 12:00 UTC
  host::setClock(&clock);

  EXPECT_EQ(setDate(1990, 7, 4), DateResult::set);
  dos::DateTime d = dos::packageDateTime();
  EXPECT_EQ(d.year, 1990);
  EXPECT_EQ(d.month, 7);
  EXPECT_EQ(d.day, 4);
  EXPECT_EQ(clock.hostSeconds, 1766491200) << "the host clock is never touched";

  // 263 as a byte would be 7: numbers are not cut to fit.
  const int32_t refused[][3] = {{1990, 2, 30}, {1990, 263, 4}, {1990, 7, 260}, {65536 + 1990, 7, 4}, {1979, 1, 1}};
  for (const auto& r : refused) {
    EXPECT_EQ(setDate(r[0], r[1], r[2]), DateResult::notADate);
    d = dos::packageDateTime();
    EXPECT_EQ(d.year * 10000 + d.month * 100 + d.day, 19900704) << r[0] << "-" << r[1] << "-" << r[2];
  }
  host::setClock(nullptr);
}

class DiskSpace : public ::testing::Test {
 protected:
  void SetUp() override {
    mount = std::string("C=") + c.path() + ";D=" + d.path();
    dos::initDrives();
  }
  void TearDown() override { dos::initDrives(); }

  static uint64_t freeOn(const std::string& dir) { return std::filesystem::space(dir).available; }

  test::TempDir c, d;
  std::string mount;
};

TEST_F(DiskSpace, FreeBytesOfTheCurrentAndANamedDriveCappedAt32Bits) {
  test::ScopedEnv m("QVXMOUNT", mount.c_str());
  test::ScopedCwd cwd(d.path());
  dos::initDrives();
  for (int32_t drive : {0, 4}) {  // the current drive is D:
    uint64_t expected = freeOn(d.path());
    uint32_t got = diskSpace(drive);
    if (expected >= 0xFFFFFFFFull) {
      // A large disk reads as the largest count, not as its low 32 bits.
      EXPECT_EQ(got, 0xFFFFFFFFu) << drive;
    } else {
      // Other programs write meanwhile; the count is the file system's.
      EXPECT_NEAR(static_cast<double>(got), static_cast<double>(expected), 64.0 * 1024 * 1024) << drive;
    }
  }
  if (freeOn(d.path()) < 0x100000000ull) GTEST_SKIP() << "no file system here with more than 4 GiB free";
}

TEST_F(DiskSpace, NoSuchDriveGivesZero) {
  test::ScopedEnv m("QVXMOUNT", mount.c_str());
  dos::initDrives();
  for (int32_t drive : {1, 2, 5, 26, 27, -1, 1000}) EXPECT_EQ(diskSpace(drive), 0u) << drive;
}

// The handle table is the process's own open-file limit, so the fixture
// puts it back afterwards.
class Handles : public ::testing::Test {
 protected:
  void SetUp() override { saved = dos::handleTableSize(); }
  void TearDown() override {
    for (FILE* f : open) std::fclose(f);
    dos::setHandleTableSize(saved);
  }
  // Opens files until the table is full: the highest handle number reached.
  int fillTable() {
    int highest = -1;
    for (int i = 0; i < 200; ++i) {
      FILE* f = std::fopen("/dev/null", "r");
      if (f == nullptr) break;
      open.push_back(f);
      highest = std::max(highest, fileno(f));
    }
    return highest;
  }

  int saved = 0;
  std::vector<FILE*> open;
};

TEST_F(Handles, EnlargesTheStandardTableToFortyOnce) {
  startWithStandardHandleTable();
  ASSERT_EQ(dos::handleTableSize(), kStandardHandles);
  EXPECT_EQ(fillTable(), kStandardHandles - 1);

  EXPECT_EQ(handles(), 40);
  EXPECT_EQ(fillTable(), 39) << "forty handles, the ones open before kept";
  EXPECT_EQ(handles(), 40);
  EXPECT_EQ(dos::handleTableSize(), 40);

  ASSERT_TRUE(dos::setHandleTableSize(64));
  EXPECT_EQ(handles(), 64) << "a bigger table stays";
}

TEST_F(Handles, DosTwoHasNoTableToEnlarge) {
  test::ScopedEnv ver("QVXDOSVER", "2.10");
  startWithStandardHandleTable();
  EXPECT_EQ(handles(), 0);
  EXPECT_EQ(dos::handleTableSize(), kStandardHandles);
}

}  // namespace
}  // namespace qvx::prospect
