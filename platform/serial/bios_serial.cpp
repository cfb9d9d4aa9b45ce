// The BIOS serial port services; see bios_serial.h.
#include "platform/serial/bios_serial.h"

#include "platform/host/clock.h"

namespace qvx::serial {
namespace {

// Divisors for the eight speeds of the parameter byte.
constexpr uint16_t kDivisors[8] = {1047, 768, 384, 192, 96, 48, 24, 12};

// Polls a register until all of `mask` is set or the time-out has passed.
bool waitFor(SerialPorts& ports, uint16_t address, uint8_t mask) {
  host::Clock& clock = host::clock();
  int64_t start = 0;
  // Without a clock there is no deadline to measure, so a single poll decides.
  if (!clock.monotonicMs(start)) return (ports.in(address) & mask) == mask;
  for (;;) {
    // The register is read before the time is checked, so a bit that came on during the last sleep
    // still counts.
    if ((ports.in(address) & mask) == mask) return true;
    int64_t now = 0;
    // A clock that fails midway ends the wait as a time-out instead of looping on.
    if (!clock.monotonicMs(now) || now - start >= kBiosWaitMs) return false;
    clock.sleepMs(1);  // a byte takes 1 ms even at 9600 baud; no need to spin
  }
}

}  // namespace

SerialStatus biosInitialise(SerialPorts& ports, uint16_t port, uint8_t parameter) {
  uint16_t base = ports.portAddress(port);
  if (base == 0) return SerialStatus{kBiosTimedOut, 0};
  // The top three bits pick the speed: 0x43 >> 5 is 2, divisor 384, and 115200 / 384 is 300 baud.
  uint16_t divisor = kDivisors[parameter >> 5];
  // With DLAB set, the next two writes reach the divisor latch instead of the data and interrupt
  // enable registers. 1047 is 0x417, sent as 0x17 and then 0x04.
  ports.out(static_cast<uint16_t>(base + kRegLineControl), kLcrDlab);
  ports.out(static_cast<uint16_t>(base + kRegData), static_cast<uint8_t>(divisor & 0xFF));
  ports.out(static_cast<uint16_t>(base + kRegInterruptEnable), static_cast<uint8_t>(divisor >> 8));
  // Bits 4-0 of the parameter are the line control register's own layout.
  ports.out(static_cast<uint16_t>(base + kRegLineControl), static_cast<uint8_t>(parameter & 0x1F));
  // This must follow the write that clears DLAB, or it would zero the divisor's high byte.
  ports.out(static_cast<uint16_t>(base + kRegInterruptEnable), 0);
  return biosStatus(ports, port);
}

uint8_t biosSend(SerialPorts& ports, uint16_t port, uint8_t ch) {
  uint16_t base = ports.portAddress(port);
  if (base == 0) return kBiosTimedOut;
  ports.out(static_cast<uint16_t>(base + kRegModemControl), kMcrDtr | kMcrRts);
  // Each wait has its own time-out, so a call can take nearly twice kBiosWaitMs. If the handshake
  // fails, the second wait is skipped.
  bool ready = waitFor(ports, static_cast<uint16_t>(base + kRegModemStatus), kLineDsr | kLineCts) &&
               waitFor(ports, static_cast<uint16_t>(base + kRegLineStatus), kLsrHoldingEmpty);
  if (!ready) return static_cast<uint8_t>(ports.in(static_cast<uint16_t>(base + kRegLineStatus)) | kBiosTimedOut);
  ports.out(static_cast<uint16_t>(base + kRegData), ch);
  return ports.in(static_cast<uint16_t>(base + kRegLineStatus));
}

uint8_t biosReceive(SerialPorts& ports, uint16_t port, uint8_t& ch) {
  ch = 0;
  uint16_t base = ports.portAddress(port);
  if (base == 0) return kBiosTimedOut;
  // Writing DTR alone is what drops RTS, which an earlier biosSend may have left on.
  ports.out(static_cast<uint16_t>(base + kRegModemControl), kMcrDtr);
  bool ready = waitFor(ports, static_cast<uint16_t>(base + kRegModemStatus), kLineDsr) &&
               waitFor(ports, static_cast<uint16_t>(base + kRegLineStatus), kLsrDataReady);
  uint8_t lsr = ports.in(static_cast<uint16_t>(base + kRegLineStatus));
  if (!ready) return static_cast<uint8_t>(lsr | kBiosTimedOut);
  ch = ports.in(static_cast<uint16_t>(base + kRegData));
  // The mask keeps bits 1 to 4. Data ready is dropped, and bit 7 too, so a set bit 7 in the result
  // can only mean a time-out.
  return lsr & 0x1E;
}

// Nothing is waited for here; both registers are read once, as they stand.
SerialStatus biosStatus(SerialPorts& ports, uint16_t port) {
  uint16_t base = ports.portAddress(port);
  if (base == 0) return SerialStatus{kBiosTimedOut, 0};
  uint8_t line = ports.in(static_cast<uint16_t>(base + kRegLineStatus));
  return SerialStatus{line, ports.in(static_cast<uint16_t>(base + kRegModemStatus))};
}

}  // namespace qvx::serial
