// A model of the PC's standard serial controller (the 8250 family without
// FIFOs), register by register, over a Line. Programs that drive the port
// directly read and write these eight registers at base + 0 to 7; the BIOS
// services in bios_serial.h use them the same way.
//
//   +0  receive buffer (read) / transmit holding (write); divisor low with DLAB
//   +1  interrupt enable; divisor high with DLAB
//   +2  interrupt identification (read); writes are ignored (no FIFO)
//   +3  line control: word length, stop bits, parity, break, DLAB (bit 7)
//   +4  modem control: DTR, RTS, OUT1, OUT2, loopback
//   +5  line status: data ready, transmit holding register empty, transmitter empty
//   +6  modem status: CTS, DSR, RI, DCD and their changes since the last read
//   +7  scratch
//
// Host decisions: the device's own buffer stands behind the receive buffer
// register, so bytes that arrive while a program is not looking wait for it
// instead of overrunning the register, and the line status never reports an
// overrun, parity or framing error. A new speed or framing goes to the device
// when the line control register is written with DLAB clear, so the divisor
// can be loaded in two halves without a stray speed in between.
#pragma once

#include <cstdint>

#include "platform/serial/line.h"

namespace qvx::serial {

// Register offsets and bits that the programs use by number.
constexpr uint16_t kRegData = 0, kRegInterruptEnable = 1, kRegInterruptId = 2, kRegLineControl = 3,
                   kRegModemControl = 4, kRegLineStatus = 5, kRegModemStatus = 6, kRegScratch = 7;
constexpr uint8_t kLsrDataReady = 0x01, kLsrHoldingEmpty = 0x20, kLsrTransmitterEmpty = 0x40;
constexpr uint8_t kMcrDtr = 0x01, kMcrRts = 0x02, kMcrOut1 = 0x04, kMcrOut2 = 0x08, kMcrLoop = 0x10;
constexpr uint8_t kLcrDlab = 0x80, kLcrBreak = 0x40;
constexpr uint8_t kIirNone = 0x01;
// The divisor latch counts down from the controller's 1.8432 MHz clock / 16.
constexpr uint32_t kUartClock = 115200;

class Uart {
 public:
  // `line` may be null: a controller with nothing behind it (its device
  // could not be opened) that receives nothing and whose status lines are off.
  explicit Uart(Line* line = nullptr) : line_(line) {}
  void attach(Line* line) { line_ = line; }
  Line* line() const { return line_; }
  // Register values as a program finds them: the device's format, DTR and
  // RTS off, no interrupts.
  void reset(const LineFormat& format);

  uint8_t read(uint16_t offset);
  void write(uint16_t offset, uint8_t value);

  // The framing and speed that the registers describe.
  LineFormat format() const;
  // Bytes the device has taken for sending (tests wait for them to arrive).
  uint64_t bytesSent() const { return bytesSent_; }

 private:
  bool fetch();
  void sendHolding();
  uint8_t sampleModem();
  uint8_t lineStatus();
  uint8_t loopLines() const;
  void applyFormat();

  Line* line_;
  uint8_t rbr_ = 0;  // keeps the last byte received, as the register does
  bool rbrFull_ = false;
  uint8_t thr_ = 0;
  bool thrFull_ = false;  // a byte the device had no room for yet
  bool threInterrupt_ = false;
  uint8_t ier_ = 0, lcr_ = 0x03, mcr_ = 0, scratch_ = 0;
  uint16_t divisor_ = 12;
  uint8_t modem_ = 0;   // status lines as last seen
  uint8_t deltas_ = 0;  // changes not yet read
  bool modemSeen_ = false;
  LineFormat given_;  // what the line was last set to
  uint64_t bytesSent_ = 0;
};

}  // namespace qvx::serial
