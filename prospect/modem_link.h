// How each modem set reaches its serial port: the low-level steps (send a
// character, is a character ready, read a character), the set's own port
// number and its own interval timer. RegisterLink drives the controller's
// registers at the port's base address; BiosLink goes through the BIOS
// serial services. dialler.h builds the modem commands on either.
#pragma once

#include <cstdint>

#include "platform/serial/serial_ports.h"
#include "prospect/interval_timer.h"

namespace qvx::prospect {

class ModemLink {
 public:
  explicit ModemLink(serial::SerialPorts& ports) : ports_(ports) {}
  virtual ~ModemLink() = default;
  ModemLink(const ModemLink&) = delete;
  ModemLink& operator=(const ModemLink&) = delete;

  virtual void sendChar(uint8_t ch) = 0;
  virtual bool dataReady() = 0;
  // The character's low seven bits.
  virtual uint8_t readChar() = 0;

  // Sets the port up with the BIOS's initialise service (both sets do).
  void initialise(uint8_t parameter);

  // 0 is the first serial port; kept until the set is reset again.
  uint16_t portNumber = 0;
  IntervalTimer timer;

 protected:
  serial::SerialPorts& ports_;
};

// The direct set. The base address is read from the BIOS table at every
// access, so it follows the table.
class RegisterLink : public ModemLink {
 public:
  using ModemLink::ModemLink;
  void sendChar(uint8_t ch) override;
  bool dataReady() override;
  uint8_t readChar() override;

 private:
  uint16_t base() const { return ports_.portAddress(portNumber); }
  // Reads the register at base + `offset` until all of `mask` is set or the
  // timer has run out.
  void waitForBits(uint16_t offset, uint8_t mask);
};

class BiosLink : public ModemLink {
 public:
  using ModemLink::ModemLink;
  void sendChar(uint8_t ch) override;
  bool dataReady() override;
  uint8_t readChar() override;
};

}  // namespace qvx::prospect
