// The PC's serial ports as a program sees them: the BIOS table of port
// addresses in its data area (segment 0x40, one word per port from offset 0)
// and the controllers (uart.h) that answer I/O reads and writes at those
// addresses. The BIOS services in bios_serial.h go through the same table.
//
// COM1 to COM4 sit at 0x3F8, 0x2F8, 0x3E8 and 0x2E8 when their host device
// exists; QVXCOM1 to QVXCOM4 name the devices (default /dev/ttyS0 to
// /dev/ttyS3; an empty value means no device). An absent port has address 0
// in the table. A device is opened when a program first reaches its
// controller, not before: opening a serial device raises DTR, which a modem
// may act on.
#pragma once

#include <cstdint>
#include <string>

#include "platform/serial/tty_line.h"
#include "platform/serial/uart.h"

namespace qvx::serial {

constexpr int kPortCount = 4;
constexpr uint16_t kPortBases[kPortCount] = {0x3F8, 0x2F8, 0x3E8, 0x2E8};

class SerialPorts {
 public:
  // Finds the devices named by QVXCOM1 to QVXCOM4; opens none of them.
  SerialPorts();
  SerialPorts(const SerialPorts&) = delete;
  SerialPorts& operator=(const SerialPorts&) = delete;

  // Puts `line` behind COMn (0 = COM1) at its standard address, whether or
  // not a host device exists (tests). The line must outlive its use here.
  void attach(int com, Line* line);

  // The BIOS table word of port `number` (0040:2 x number). The table has
  // four words; past it the data area holds other things, so a port number
  // beyond it reads as an absent port rather than as an address that would
  // point a program at some other device.
  uint16_t portAddress(uint16_t number) const;
  // A program may change the table, as it could poke the data area.
  void setPortAddress(uint16_t number, uint16_t address);

  // I/O reads and writes. An address that no controller decodes reads 0 and
  // ignores writes. (The PC's bus floated to 0xFF there, which a polling
  // program takes for "data ready, every line on"; with 0 a program finds a
  // missing port silent, and every wait on it runs to its time-out.)
  uint8_t in(uint16_t address);
  void out(uint16_t address, uint8_t value);

  // The host device behind COMn, and the error number of a failed open (0
  // while none failed); a port whose device cannot be opened behaves as a
  // controller with nothing connected.
  const std::string& devicePath(int com) const { return ports_[com].path; }
  int openError(int com) const { return ports_[com].error; }
  // Opens COMn's device now, as the first access to its controller would:
  // 0, or the error number that leaves the port silent (ENODEV when no
  // device is named, ENOTTY for one that is no terminal device).
  int open(int com);
  // Bytes COMn's device has taken for sending.
  uint64_t bytesSent(int com) const { return ports_[com].uart.bytesSent(); }

 private:
  struct Port {
    bool present = false;
    bool ready = false;  // the device was opened (or the attempt failed)
    int error = 0;
    std::string path;
    TtyLine tty;
    Uart uart;
  };
  Uart* controllerAt(uint16_t address, uint16_t& offset);
  static void openDevice(Port& p);

  Port ports_[kPortCount];
  uint16_t table_[kPortCount] = {0, 0, 0, 0};
};

}  // namespace qvx::serial
