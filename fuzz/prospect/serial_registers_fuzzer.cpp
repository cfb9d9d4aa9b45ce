// Drives the serial controller model and the BIOS services with arbitrary
// register reads and writes, service calls and line events, over a fake
// line and the fake clock.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/host/clock.h"
#include "platform/serial/bios_serial.h"
#include "platform/serial/line.h"
#include "platform/serial/serial_ports.h"

namespace {

using namespace qvx::serial;

void check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool once = [] {
    for (const char* name : {"QVXCOM1", "QVXCOM2", "QVXCOM3", "QVXCOM4"}) setenv(name, "", 1);
    return true;
  }();
  (void)once;
  // Long steps of the clock keep each time-out to a few polls.
  qvx::host::FakeClock clock;
  clock.stepMs = 100;
  qvx::host::setClock(&clock);
  if (size > 4096) size = 4096;
  FakeLine line;
  SerialPorts ports;
  ports.attach(0, &line);

  size_t i = 0;
  auto next = [&]() -> uint8_t { return i < size ? data[i++] : 0; };
  while (i < size) {
    uint8_t op = next();
    uint16_t port = static_cast<uint16_t>(next() % 6);  // past the table too
    uint16_t address = static_cast<uint16_t>(0x3F8 + (op & 7));
    switch (op >> 3) {
      case 0: ports.in(address); break;
      case 1: ports.out(address, next()); break;
      case 2: biosInitialise(ports, port, next()); break;
      case 3: biosSend(ports, port, next()); break;
      case 4: {
        uint8_t ch = 0;
        biosReceive(ports, port, ch);
        break;
      }
      case 5: biosStatus(ports, port); break;
      case 6: line.deliver(std::string(1, static_cast<char>(next()))); break;
      case 7: line.lines = static_cast<uint8_t>(next() & 0xF0); break;
      case 8: line.room = !line.room; break;
      case 9: ports.setPortAddress(port, static_cast<uint16_t>(next() << 8 | next())); break;
      default: break;
    }
  }
  for (const LineFormat& f : line.formats)
    check(f.baud >= 1 && f.baud <= 115200 && f.dataBits >= 5 && f.dataBits <= 8 && f.stopBits >= 1 &&
          f.stopBits <= 2);
  check(line.sent.size() == ports.bytesSent(0));
  qvx::host::setClock(nullptr);
  return 0;
}
