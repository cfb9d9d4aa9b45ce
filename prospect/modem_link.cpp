// The two modem sets' low-level steps; see modem_link.h.
#include "prospect/modem_link.h"

#include "platform/serial/bios_serial.h"

namespace qvx::prospect {

using serial::kLineCts;
using serial::kLineDsr;
using serial::kLsrDataReady;
using serial::kLsrHoldingEmpty;
using serial::kMcrDtr;
using serial::kMcrRts;
using serial::kRegData;
using serial::kRegInterruptId;
using serial::kRegLineStatus;
using serial::kRegModemControl;
using serial::kRegModemStatus;

void ModemLink::initialise(uint8_t parameter) { serial::biosInitialise(ports_, portNumber, parameter); }

void RegisterLink::waitForBits(uint16_t offset, uint8_t mask) {
  timer.start(1);
  while ((ports_.in(static_cast<uint16_t>(base() + offset)) & mask) != mask && !timer.expired()) idle();
}

// DTR and RTS on, wait a moment for the modem's CTS and DSR and for room in
// the transmitter; the character goes out even when a wait ran out.
void RegisterLink::sendChar(uint8_t ch) {
  ports_.out(static_cast<uint16_t>(base() + kRegModemControl), kMcrDtr | kMcrRts);
  waitForBits(kRegModemStatus, kLineCts | kLineDsr);
  waitForBits(kRegLineStatus, kLsrHoldingEmpty);
  ports_.out(static_cast<uint16_t>(base() + kRegData), ch);
}

bool RegisterLink::dataReady() {
  uint8_t lsr = ports_.in(static_cast<uint16_t>(base() + kRegLineStatus));
  ports_.in(static_cast<uint16_t>(base() + kRegModemStatus));
  return (lsr & kLsrDataReady) != 0;
}

// DTR on, RTS off. The wait looks for bit 0x20 of the interrupt
// identification register, which the standard controller never sets, so it
// is in effect a pause of one timer interval before the read.
uint8_t RegisterLink::readChar() {
  ports_.out(static_cast<uint16_t>(base() + kRegModemControl), kMcrDtr);
  waitForBits(kRegInterruptId, 0x20);
  return static_cast<uint8_t>(ports_.in(static_cast<uint16_t>(base() + kRegData)) & 0x7F);
}

void BiosLink::sendChar(uint8_t ch) { serial::biosSend(ports_, portNumber, ch); }

bool BiosLink::dataReady() { return (serial::biosStatus(ports_, portNumber).line & kLsrDataReady) != 0; }

uint8_t BiosLink::readChar() {
  uint8_t ch = 0;
  serial::biosReceive(ports_, portNumber, ch);
  return static_cast<uint8_t>(ch & 0x7F);
}

}  // namespace qvx::prospect
