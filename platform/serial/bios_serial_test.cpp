// The BIOS serial services and the port table, over fake lines and the fake
// clock.
#include "platform/serial/bios_serial.h"

#include <gtest/gtest.h>

#include "platform/host/clock.h"
#include "tests/support/test_support.h"

namespace qvx::serial {
namespace {

// The BIOS services run against a SerialPorts whose port 0 is a FakeLine, with a fake clock in
// place of the host's, so time-outs are measured without real waiting. Tests set the line's state,
// call a service, then look at its result and at what the line recorded. The environment variables
// are declared before ports and so are set before it is constructed. The table test at the end
// stands outside the fixture and sets its own variables.
class BiosSerialTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::setClock(&clock);
    ports.attach(0, &line);
  }
  // The clock is a member of the fixture, so it must be uninstalled before it is destroyed.
  void TearDown() override { host::setClock(nullptr); }

  // No host device may be reached from these tests.
  test::ScopedEnv com1{"QVXCOM1", ""}, com2{"QVXCOM2", ""}, com3{"QVXCOM3", ""}, com4{"QVXCOM4", ""};
  host::FakeClock clock;
  FakeLine line;
  SerialPorts ports;
};

// For example, 0x2E is 001 01 1 10: speed index 1 (150 baud), odd parity, two stop bits, seven
// data bits.
TEST_F(BiosSerialTest, InitialiseSetsSpeedAndFramingFromTheParameterByte) {
  struct Case {
    uint8_t parameter;
    LineFormat format;
  };
  const Case cases[] = {
      {0x43, {300, 8, Parity::none, 1}},   {0xE3, {9600, 8, Parity::none, 1}}, {0x1A, {110, 7, Parity::even, 1}},
      {0x2E, {150, 7, Parity::odd, 2}},    {0xB3, {2400, 8, Parity::none, 1}}, {0x80, {1200, 5, Parity::none, 1}},
  };
  for (const Case& c : cases) {
    line.formats.clear();
    SerialStatus s = biosInitialise(ports, 0, c.parameter);
    // Several registers are written, yet the line must be configured just once, with the final
    // format and no half-set one.
    ASSERT_EQ(line.formats.size(), 1u) << int(c.parameter);
    EXPECT_EQ(line.formats[0], c.format) << int(c.parameter);
    EXPECT_EQ(s.line, kLsrHoldingEmpty | kLsrTransmitterEmpty);
    // Only the upper four bits are the line states; the lower four of this register report changes
    // and are left out.
    EXPECT_EQ(s.modem & 0xF0, kLineCts | kLineDsr | kLineDcd);
  }
}

TEST_F(BiosSerialTest, SendAndReceiveWithTheHandshake) {
  EXPECT_EQ(biosSend(ports, 0, 'A'), kLsrHoldingEmpty | kLsrTransmitterEmpty);
  EXPECT_EQ(line.sentText(), "A");
  EXPECT_TRUE(line.dtr);
  EXPECT_TRUE(line.rts);

  line.deliver("\xB0");
  uint8_t ch = 0;
  EXPECT_EQ(biosReceive(ports, 0, ch), 0);
  EXPECT_EQ(ch, 0xB0) << "all eight bits; the caller keeps what it wants";
  EXPECT_TRUE(line.dtr);
  // The send above had raised RTS, so this shows that receive turns it off.
  EXPECT_FALSE(line.rts);
  EXPECT_EQ(biosStatus(ports, 0).line & kLsrDataReady, 0);
}

TEST_F(BiosSerialTest, WaitsGiveUpAfterTheTimeOut) {
  // Without DSR the BIOS neither sends nor receives.
  line.lines = kLineCts;
  // This byte is waiting all along, so the receive below can fail only for want of DSR. It stays
  // queued and is read once DSR is on.
  line.deliver("x");
  int64_t before = clock.nowMs;
  EXPECT_EQ(biosSend(ports, 0, 'A') & kBiosTimedOut, kBiosTimedOut);
  EXPECT_GE(clock.nowMs - before, kBiosWaitMs);
  EXPECT_TRUE(line.sent.empty());
  // A start value other than 0 shows that the failed call clears ch itself.
  uint8_t ch = 1;
  EXPECT_EQ(biosReceive(ports, 0, ch) & kBiosTimedOut, kBiosTimedOut);
  EXPECT_EQ(ch, 0);

  // With the lines on, a receive with nothing coming times out too.
  line.lines = kLineCts | kLineDsr;
  EXPECT_EQ(biosReceive(ports, 0, ch), 0);
  EXPECT_EQ(ch, 'x');
  before = clock.nowMs;
  EXPECT_EQ(biosReceive(ports, 0, ch) & kBiosTimedOut, kBiosTimedOut);
  EXPECT_GE(clock.nowMs - before, kBiosWaitMs);
  // DSR is already on, so only the wait for data runs its full time; the upper bound leaves room
  // for the sleep steps.
  EXPECT_LT(clock.nowMs - before, 4 * kBiosWaitMs) << "sleeps between polls, no endless loop";
}

TEST_F(BiosSerialTest, PortsWithoutAnAddressAnswerAtOnce) {
  // Port 1 is inside the table but has no address, 4 is the first number past it, and 0xFFFF is
  // the largest possible.
  for (uint16_t port : {uint16_t{1}, uint16_t{4}, uint16_t{0xFFFF}}) {
    int64_t before = clock.nowMs;
    uint8_t ch = 7;
    EXPECT_EQ(biosSend(ports, port, 'A'), kBiosTimedOut);
    EXPECT_EQ(biosReceive(ports, port, ch), kBiosTimedOut);
    EXPECT_EQ(ch, 0);
    EXPECT_EQ(biosStatus(ports, port).line, kBiosTimedOut);
    EXPECT_EQ(biosInitialise(ports, port, 0x43).line, kBiosTimedOut);
    // The fake clock has not moved, so no wait was begun.
    EXPECT_EQ(clock.nowMs, before);
  }
  EXPECT_TRUE(line.sent.empty());
}

TEST_F(BiosSerialTest, TheTableDecidesWhichControllerAPortNumberReaches) {
  EXPECT_EQ(ports.portAddress(0), 0x3F8);
  EXPECT_EQ(ports.portAddress(1), 0);
  EXPECT_EQ(ports.in(0x2F8 + kRegLineStatus), 0) << "no controller there";
  EXPECT_EQ(ports.portAddress(4), 0) << "past the table";

  // Two port numbers now share one address, and the line attached to port 0 gets what is sent to
  // port 1.
  ports.setPortAddress(1, 0x3F8);
  biosSend(ports, 1, 'B');
  EXPECT_EQ(line.sentText(), "B");
  ports.out(0x3F8, 'C');  // the same controller by its registers
  EXPECT_EQ(line.sentText(), "BC");
}

TEST(SerialPortTable, FromTheDeviceVariables) {
  test::TempDir dir;
  dir.write("plain", "");
  test::ScopedEnv com1("QVXCOM1", "/dev/null");  // a character device, though not a terminal
  test::ScopedEnv com2("QVXCOM2", dir.file("missing").c_str());
  test::ScopedEnv com3("QVXCOM3", "");
  test::ScopedEnv com4("QVXCOM4", dir.file("plain").c_str());
  SerialPorts ports;
  EXPECT_EQ(ports.portAddress(0), 0x3F8);
  EXPECT_EQ(ports.portAddress(1), 0);
  EXPECT_EQ(ports.portAddress(2), 0);
  EXPECT_EQ(ports.portAddress(3), 0);

  // The device is opened at first use; one that is no terminal leaves a
  // silent controller and the reason.
  EXPECT_EQ(ports.openError(0), 0);
  // This first register read is what opens the device, so the error is 0 before it and set after
  // it.
  EXPECT_EQ(ports.in(0x3F8 + kRegModemStatus), 0);
  EXPECT_EQ(ports.openError(0), ENOTTY);
  EXPECT_EQ(ports.in(0x3F8 + kRegLineStatus) & kLsrDataReady, 0);
}

}  // namespace
}  // namespace qvx::serial
