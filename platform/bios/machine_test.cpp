// Equipment list, diskette services, speaker ports and the timer-tick wait.
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

#include "platform/bios/console.h"
#include "platform/bios/diskette.h"
#include "platform/bios/equipment.h"
#include "platform/bios/speaker.h"
#include "platform/host/clock.h"
#include "platform/host/mounts.h"
#include "tests/support/test_support.h"

namespace qvx::bios {
namespace {

using test::ScopedEnv;
using test::TempDir;

// The tests reach the BIOS services through process-wide state: SetUp installs a headless console
// and a fake clock, mount() points drive letters at temporary directories, and each test then
// calls a service and reads the effect from its result, the speaker state or the two fakes. A test
// that depends on drives must call mount() first.
class MachineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.mkdir("a");
    tree.mkdir("b");
    tree.mkdir("c");
    setConsole(&screen);
    host::setClock(&clock);
    resetSpeaker();
  }
  void TearDown() override {
    // The installed console and clock are members of this fixture, so both pointers are withdrawn
    // before the members are destroyed.
    setConsole(nullptr);
    host::setClock(nullptr);
    host::initMounts();
  }
  void mount(const std::string& letters) {
    std::string text;
    for (char letter : letters) {
      text += std::string(1, letter) + "=" + tree.file(std::string(1, char(std::tolower(letter)))) + ";";
    }
    // Assignment alone would build the new ScopedEnv before destroying the old one, whose
    // destructor would then have the last word on the variable.
    mounts.reset();
    mounts = std::make_unique<ScopedEnv>("QVXMOUNT", text.c_str());
    host::initMounts();
  }
  TempDir tree;
  HeadlessConsole screen;
  host::FakeClock clock;
  std::unique_ptr<ScopedEnv> mounts;
};

TEST_F(MachineTest, EquipmentListCountsTheDisketteMountsAndTheVideoMode) {
  // Bit 0 says a diskette drive exists, bits 6-7 hold their number less one, bits 4-5 the video
  // mode (2 colour, 3 monochrome). A and B in colour: 0x01 + 0x40 + 0x20 = 0x61.
  struct Case {
    const char* drives;
    const char* noColor;
    const char* term;
    uint16_t word;
  } cases[] = {
      {"C", nullptr, "xterm", 0x0020},
      {"AC", nullptr, "xterm", 0x0021},
      {"ABC", nullptr, "xterm", 0x0061},
      {"BC", nullptr, "xterm", 0x0021},  // one diskette drive, whichever letter
      {"AC", "1", "xterm", 0x0031},
      {"AC", "", "xterm", 0x0021},  // NO_COLOR set but empty does not count
      {"C", nullptr, "dumb", 0x0030},
  };
  for (const Case& c : cases) {
    mount(c.drives);
    ScopedEnv noColor("NO_COLOR", c.noColor);
    ScopedEnv term("TERM", c.term);
    EXPECT_EQ(equipmentList(), c.word) << c.drives << " " << (c.noColor ? c.noColor : "-") << " " << c.term;
  }
}

TEST_F(MachineTest, ADisketteIsReadyWhenItsDirectoryCanBeListed) {
  mount("ABC");
  EXPECT_EQ(diskette().reset(0), kDiskOk);
  EXPECT_EQ(diskette().verify(0, 0, 20, 4, 1), kDiskOk);
  EXPECT_EQ(diskette().verify(1, 0, 20, 4, 1), kDiskOk);
  EXPECT_EQ(diskette().verify(2, 0, 20, 4, 1), kDiskNotReady) << "C: is no diskette";

  ASSERT_EQ(rmdir(tree.file("b").c_str()), 0);  // the disk was taken out
  EXPECT_EQ(diskette().reset(1), kDiskNotReady);
  EXPECT_EQ(diskette().verify(1, 0, 20, 4, 1), kDiskNotReady);

  // Directory a still exists here; only its mount is gone.
  mount("C");
  EXPECT_EQ(diskette().verify(0, 0, 20, 4, 1), kDiskNotReady) << "no drive A: at all";
}

TEST_F(MachineTest, TheSpeakerRingsTheBellOnceForEachTone) {
  // 0xB6 announces a divisor for channel 2, low byte first: 0x4B, then 0x05 make 0x054B = 1355.
  portOut(0x43, 0xB6);
  portOut(0x42, 0x4B);
  portOut(0x42, 0x05);
  EXPECT_EQ(speakerState().divisor, 1355);
  EXPECT_EQ(screen.bells, 0);

  portOut(0x61, static_cast<uint8_t>(portIn(0x61) | 0x03));
  EXPECT_EQ(screen.bells, 1);
  EXPECT_EQ(screen.presents, 1) << "the screen is shown before the bell";
  portOut(0x61, 0x03);  // still on: no second ring
  waitTimerTicks(3);
  portOut(0x61, static_cast<uint8_t>(portIn(0x61) & ~0x03));
  EXPECT_FALSE(speakerState().sounding);
  EXPECT_EQ(speakerState().soundingMs, 165);
  EXPECT_EQ(screen.bells, 1);

  portOut(0x61, 0x01);  // the gate alone does not sound
  EXPECT_EQ(screen.bells, 1);
  portOut(0x61, 0x03);
  EXPECT_EQ(speakerState().tones, 2);
}

TEST_F(MachineTest, TimerTicksSleepOneEighteenPointTwoThOfASecondEach) {
  // Rounded to the nearest millisecond: 3 ticks are 164.8, so 165. The largest count needs a
  // 64-bit result.
  struct Case {
    uint32_t ticks;
    int64_t ms;
  } cases[] = {{0, 0}, {1, 55}, {3, 165}, {18, 989}, {182, 10000}, {0xFFFFFFFF, 235987214011}};
  for (const Case& c : cases) {
    clock.slept = 0;
    waitTimerTicks(c.ticks);
    EXPECT_EQ(clock.slept, c.ms) << c.ticks;
    EXPECT_EQ(ticksToMs(c.ticks), c.ms);
  }
}

}  // namespace
}  // namespace qvx::bios
