// The serial controller model register by register, over a fake line.
#include "platform/serial/uart.h"

#include <gtest/gtest.h>

#include "platform/host/clock.h"

namespace qvx::serial {
namespace {

// Drives one controller through register writes and reads, then checks the registers and what a
// fake line recorded. The fixture installs a fake clock and resets the controller before each
// test. Tests change the line's fields directly, and the controller's next register access picks
// the change up, so the order of reads matters: several reads clear or move state. The last test
// runs a controller with no line.
class UartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::setClock(&clock);
    uart.reset(LineFormat{});
  }
  // The clock is a member and dies with the fixture, so it is unhooked first.
  void TearDown() override { host::setClock(nullptr); }

  host::FakeClock clock;
  FakeLine line;
  // Declared after the line whose address it takes, so it is destroyed before it.
  Uart uart{&line};
};

TEST_F(UartTest, DivisorAndLineControlReachTheLineOnceDlabIsCleared) {
  struct Case {
    uint16_t divisor;
    uint8_t lcr;
    LineFormat format;
  };
  // The rate is 115200 / divisor: 115200 / 1047 gives 110. In 0x1A, the low bits 10 mean 7 data
  // bits, 0x08 turns parity on and 0x10 makes it even; 0x04 would add the second stop bit.
  const Case cases[] = {
      {384, 0x03, {300, 8, Parity::none, 1}},   {12, 0x1A, {9600, 7, Parity::even, 1}},
      {1047, 0x0E, {110, 7, Parity::odd, 2}},   {96, 0x28 | 0x03, {1200, 8, Parity::mark, 1}},
      {1, 0x38 | 0x04, {115200, 5, Parity::space, 2}},
  };
  for (const Case& c : cases) {
    line.formats.clear();
    // While DLAB is set, the data and interrupt-enable registers hold the divisor's low and high
    // bytes: 1047 is 0x17, then 0x04.
    uart.write(kRegLineControl, kLcrDlab);
    uart.write(kRegData, static_cast<uint8_t>(c.divisor & 0xFF));
    uart.write(kRegInterruptEnable, static_cast<uint8_t>(c.divisor >> 8));
    EXPECT_TRUE(line.formats.empty()) << "no half-loaded divisor goes to the device";
    EXPECT_EQ(uart.read(kRegData) | uart.read(kRegInterruptEnable) << 8, c.divisor);
    uart.write(kRegLineControl, c.lcr);
    ASSERT_EQ(line.formats.size(), 1u) << int(c.lcr);
    EXPECT_EQ(line.formats[0], c.format) << int(c.lcr);
    uart.write(kRegLineControl, c.lcr);  // unchanged: not applied again
    EXPECT_EQ(line.formats.size(), 1u);
  }
}

TEST_F(UartTest, TransmitAndReceiveKeepEveryByte) {
  uart.write(kRegData, 'A');
  EXPECT_EQ(line.sentText(), "A");
  EXPECT_EQ(uart.read(kRegLineStatus), kLsrHoldingEmpty | kLsrTransmitterEmpty);

  // No room at the device: the byte waits in the holding register and goes
  // out once there is room.
  line.room = false;
  uart.write(kRegData, 'B');
  EXPECT_EQ(uart.read(kRegLineStatus) & kLsrHoldingEmpty, 0);
  line.room = true;
  line.idle = false;
  // This status read is itself what passes the waiting 'B' on, so it must precede the check of the
  // sent text.
  EXPECT_EQ(uart.read(kRegLineStatus), kLsrHoldingEmpty);
  EXPECT_EQ(line.sentText(), "AB");
  EXPECT_EQ(uart.bytesSent(), 2u);

  line.deliver("xy");
  EXPECT_EQ(uart.read(kRegLineStatus) & kLsrDataReady, kLsrDataReady);
  EXPECT_EQ(uart.read(kRegData), 'x');
  EXPECT_EQ(uart.read(kRegData), 'y');
  EXPECT_EQ(uart.read(kRegLineStatus) & kLsrDataReady, 0);
  EXPECT_EQ(uart.read(kRegData), 'y') << "the register keeps the last byte";
}

TEST_F(UartTest, ModemControlAndStatusLines) {
  uart.write(kRegModemControl, kMcrDtr | kMcrRts);
  EXPECT_TRUE(line.dtr);
  EXPECT_TRUE(line.rts);
  uart.write(kRegModemControl, kMcrDtr);
  EXPECT_TRUE(line.dtr);
  EXPECT_FALSE(line.rts);

  line.lines = kLineCts | kLineDsr | kLineRi;
  EXPECT_EQ(uart.read(kRegModemStatus), kLineCts | kLineDsr | kLineRi);
  line.lines = kLineDsr | kLineDcd;  // CTS dropped, RI ended, DCD came
  // Change bits: 0x01 for CTS, 0x04 for RI ending, 0x08 for DCD; DSR held steady, so 0x02 stays
  // clear.
  EXPECT_EQ(uart.read(kRegModemStatus), kLineDsr | kLineDcd | 0x01 | 0x04 | 0x08);
  EXPECT_EQ(uart.read(kRegModemStatus), kLineDsr | kLineDcd) << "reading clears the changes";
}

TEST_F(UartTest, InterruptIdentification) {
  EXPECT_EQ(uart.read(kRegInterruptId), kIirNone);
  line.deliver("z");
  EXPECT_EQ(uart.read(kRegInterruptId), kIirNone) << "nothing enabled";
  uart.write(kRegInterruptEnable, 0x0B);  // received data, holding empty, modem status
  // Received data outranks the holding-empty cause, which shows only after the byte is read.
  EXPECT_EQ(uart.read(kRegInterruptId), 0x04);
  uart.read(kRegData);
  EXPECT_EQ(uart.read(kRegInterruptId), 0x02);
  EXPECT_EQ(uart.read(kRegInterruptId), kIirNone) << "reading it cleared the holding-empty one";
  line.lines = kLineDsr;
  EXPECT_EQ(uart.read(kRegInterruptId), 0x00);
  uart.read(kRegModemStatus);
  EXPECT_EQ(uart.read(kRegInterruptId), kIirNone);
  // Bit 0x20 never comes, whatever is pending.
  line.deliver("q");
  uart.write(kRegData, 'w');
  // RegisterLink::readChar waits on that bit and relies on its absence for its pause.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(uart.read(kRegInterruptId) & 0xF8, 0);
}

TEST_F(UartTest, LoopbackFeedsTheReceiverAndTheStatusLines) {
  uart.write(kRegModemControl, kMcrLoop | kMcrDtr | kMcrOut2);
  EXPECT_FALSE(line.dtr) << "outputs held inactive";
  uart.write(kRegData, 0x55);
  EXPECT_TRUE(line.sent.empty());
  EXPECT_EQ(uart.read(kRegLineStatus) & kLsrDataReady, kLsrDataReady);
  EXPECT_EQ(uart.read(kRegData), 0x55);
  // DTR comes back as DSR and OUT2 as DCD; the mask drops the change bits.
  EXPECT_EQ(uart.read(kRegModemStatus) & 0xF0, kLineDsr | kLineDcd);
}

TEST(UartWithoutDevice, SendsIntoNothingWithTheLinesOff) {
  Uart uart(nullptr);
  uart.write(kRegData, 'A');
  EXPECT_EQ(uart.read(kRegLineStatus), kLsrHoldingEmpty | kLsrTransmitterEmpty);
  EXPECT_EQ(uart.read(kRegModemStatus), 0);
  // Bytes dropped for want of a device are not counted as sent.
  EXPECT_EQ(uart.bytesSent(), 0u);
}

}  // namespace
}  // namespace qvx::serial
