// A serial line on a host tty (a serial device, a USB adapter, or a
// pseudo-terminal): termios gives framing and speed, the modem-control
// ioctls give DTR, RTS and the status lines. The port is used as the PC's
// controller would use it: raw bytes, no flow control by the kernel, and no
// waiting for carrier.
#pragma once

#include "platform/serial/line.h"

namespace qvx::serial {

class TtyLine : public Line {
 public:
  TtyLine() = default;
  TtyLine(const TtyLine&) = delete;
  TtyLine& operator=(const TtyLine&) = delete;
  ~TtyLine() override { close(); }

  // Opens the device and puts it in raw mode: eight data bits, no parity,
  // one stop bit, at the speed it had. False with errno set (ENOTTY for a
  // device that is not a terminal); nothing stays open then.
  bool open(const char* path);
  // The settings are left as the program made them, as a DOS program leaves
  // the controller's registers when it ends.
  void close();
  bool isOpen() const { return fd_ >= 0; }
  // The format the device is set to (after open, the speed it had).
  const LineFormat& format() const { return applied_; }

  void configure(const LineFormat& format) override;
  int receive() override;
  bool transmit(uint8_t byte) override;
  bool transmitReady() override;
  bool transmitIdle() override;
  uint8_t modemLines() override;
  void setModemControl(bool dtr, bool rts) override;
  void setBreak(bool on) override;

 private:
  void drain();

  int fd_ = -1;
  bool modemControl_ = true;  // false once the device turns the modem ioctls down
  bool sentSinceConfigure_ = false;
  int dtr_ = -1;  // last state set, -1 unknown
  int rts_ = -1;
  LineFormat applied_;
};

}  // namespace qvx::serial
