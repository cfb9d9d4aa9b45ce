// The serial ports of the machine; see serial_ports.h.
#include "platform/serial/serial_ports.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>

namespace qvx::serial {

SerialPorts::SerialPorts() {
  static const char* const kVariables[kPortCount] = {"QVXCOM1", "QVXCOM2", "QVXCOM3", "QVXCOM4"};
  static const char* const kDefaults[kPortCount] = {"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyS2", "/dev/ttyS3"};
  for (int i = 0; i < kPortCount; ++i) {
    // Only an unset variable falls back to the default; one set to an empty string gives an empty
    // path.
    const char* value = std::getenv(kVariables[i]);
    Port& p = ports_[i];
    p.path = value != nullptr ? value : kDefaults[i];
    struct stat st;
    // Any character device counts; whether it is a terminal shows when it is
    // opened (a port that cannot be opened stays in the table, silent).
    p.present = !p.path.empty() && ::stat(p.path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
    table_[i] = p.present ? kPortBases[i] : 0;
  }
}

void SerialPorts::attach(int com, Line* line) {
  if (com < 0 || com >= kPortCount) return;
  Port& p = ports_[com];
  p.present = true;
  // Marks the port as opened already, so openDevice() returns early and never puts the host tty in
  // place of `line`.
  p.ready = true;
  p.error = 0;
  p.path = "(attached)";
  p.tty.close();
  p.uart.attach(line);
  p.uart.reset(LineFormat{});
  table_[com] = kPortBases[com];
}

uint16_t SerialPorts::portAddress(uint16_t number) const { return number < kPortCount ? table_[number] : 0; }

void SerialPorts::setPortAddress(uint16_t number, uint16_t address) {
  // Only the table word changes; controllerAt() goes by kPortBases, so the controller still
  // answers at its standard address.
  if (number < kPortCount) table_[number] = address;
}

Uart* SerialPorts::controllerAt(uint16_t address, uint16_t& offset) {
  for (int i = 0; i < kPortCount; ++i) {
    Port& p = ports_[i];
    // Each controller decodes eight addresses: 0x2FD lies in COM2's 0x2F8 to 0x2FF and gives
    // offset 5, the line status register.
    if (!p.present || address < kPortBases[i] || address > kPortBases[i] + 7) continue;
    openDevice(p);
    offset = static_cast<uint16_t>(address - kPortBases[i]);
    return &p.uart;
  }
  return nullptr;
}

void SerialPorts::openDevice(Port& p) {
  if (p.ready) return;
  // Set before the attempt, so a failed open is not tried again at every register access.
  p.ready = true;
  if (p.tty.open(p.path.c_str())) {
    p.uart.attach(&p.tty);
    p.uart.reset(p.tty.format());
  } else {
    // Zero would mean success to the caller of open(), hence the EIO fallback.
    p.error = errno != 0 ? errno : EIO;
    p.uart.attach(nullptr);
    p.uart.reset(LineFormat{});
  }
}

int SerialPorts::open(int com) {
  if (com < 0 || com >= kPortCount) return ENODEV;
  Port& p = ports_[com];
  if (!p.present) {
    struct stat st;
    if (p.path.empty()) return ENODEV;
    // A path that exists but was no character device at construction gives ENOTTY; `present` is
    // not worked out again.
    return ::stat(p.path.c_str(), &st) != 0 ? errno : ENOTTY;
  }
  openDevice(p);
  return p.error;
}

uint8_t SerialPorts::in(uint16_t address) {
  uint16_t offset = 0;
  Uart* uart = controllerAt(address, offset);
  return uart != nullptr ? uart->read(offset) : 0;
}

void SerialPorts::out(uint16_t address, uint8_t value) {
  uint16_t offset = 0;
  // A write may be the first access, so the device is opened and the registers reset before the
  // value lands.
  Uart* uart = controllerAt(address, offset);
  if (uart != nullptr) uart->write(offset, value);
}

}  // namespace qvx::serial
