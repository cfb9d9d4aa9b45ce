// The host side of one serial port: what the controller model in uart.h needs
// from a device (a host tty in tty_line.h, or FakeLine for tests). A line
// never blocks: every call answers at once, so the polling loops of the
// programs keep their own timing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qvx::serial {

enum class Parity : uint8_t { none, odd, even, mark, space };

// Character framing and speed, as the line control and divisor latch give them.
struct LineFormat {
  uint32_t baud = 9600;
  uint8_t dataBits = 8;  // 5..8
  Parity parity = Parity::none;
  uint8_t stopBits = 1;  // 1 or 2 (1.5 for five-bit characters is sent as 2)
  bool operator==(const LineFormat&) const = default;
};

// Modem status lines in the bit positions of the modem status register.
constexpr uint8_t kLineCts = 0x10;
constexpr uint8_t kLineDsr = 0x20;
constexpr uint8_t kLineRi = 0x40;
constexpr uint8_t kLineDcd = 0x80;

class Line {
 public:
  virtual ~Line() = default;
  // Applies framing and speed. Bytes already handed over go out as they were
  // framed when they were written.
  virtual void configure(const LineFormat& format) = 0;
  // The next received byte, or -1 when none is waiting.
  virtual int receive() = 0;
  // Hands a byte over for sending; false when the device has no room now.
  virtual bool transmit(uint8_t byte) = 0;
  virtual bool transmitReady() = 0;
  // Every byte handed over has left.
  virtual bool transmitIdle() = 0;
  // kLineCts | kLineDsr | kLineRi | kLineDcd as the device reports them.
  virtual uint8_t modemLines() = 0;
  virtual void setModemControl(bool dtr, bool rts) = 0;
  virtual void setBreak(bool on) = 0;
};

// A line under a test's control: bytes sent are kept with the time (clock
// milliseconds) at which they were handed over, bytes to receive are queued
// with `deliver`, and the status lines and the room to send are set at will.
class FakeLine : public Line {
 public:
  void configure(const LineFormat& f) override { formats.push_back(f); }
  int receive() override;
  bool transmit(uint8_t byte) override;
  bool transmitReady() override { return room; }
  bool transmitIdle() override { return idle; }
  uint8_t modemLines() override { return lines; }
  void setModemControl(bool dtrOn, bool rtsOn) override {
    dtr = dtrOn;
    rts = rtsOn;
  }
  void setBreak(bool on) override { breakOn = on; }

  // Queues bytes for the port to receive.
  void deliver(const std::string& bytes) { input += bytes; }
  std::string sentText() const;

  struct Sent {
    int64_t ms;
    uint8_t byte;
  };
  std::vector<Sent> sent;
  std::vector<LineFormat> formats;
  std::string input;
  size_t nextIn = 0;
  uint8_t lines = kLineCts | kLineDsr | kLineDcd;
  bool room = true;
  bool idle = true;
  bool dtr = false;
  bool rts = false;
  bool breakOn = false;
};

}  // namespace qvx::serial
