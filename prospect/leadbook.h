// The machine-level routines of the prospect manager, with the state they
// keep for the whole run: the serial ports and the two modem sets, each with
// its own port number and interval timer. CL_DIAL and RSET_MOD drive the
// controller's registers; CLIP_DIAL and RESET_MOD go through the BIOS.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/serial/serial_ports.h"
#include "prospect/dialler.h"
#include "prospect/machine_routines.h"
#include "prospect/modem_link.h"

namespace qvx::prospect {

class Leadbook {
 public:
  // The ports come from QVXCOM1 to QVXCOM4; none is opened yet.
  Leadbook()
      : registerLink_(ports_), biosLink_(ports_), registerSet_(registerLink_, kRegisterSetSetup),
        biosSet_(biosLink_, kBiosSetSetup) {}

  serial::SerialPorts& ports() { return ports_; }

  // The dialling routines expect the reset of their own set first, which
  // chooses and sets up the port; before it they use the first port as it is.
  void clDial(std::string_view number) { registerSet_.dial(number); }
  int32_t rsetMod(int32_t port) { return registerSet_.reset(portNumber(port)); }
  void clipDial(std::string_view number) { biosSet_.dial(number); }
  int32_t resetMod(int32_t port) { return biosSet_.reset(portNumber(port)); }

 private:
  // Port numbers are 16-bit; one that does not fit selects no port rather
  // than wrapping round to the first ones.
  static uint16_t portNumber(int32_t port) {
    return port >= 0 && port <= 0xFFFF ? static_cast<uint16_t>(port) : uint16_t{0xFFFF};
  }

  serial::SerialPorts ports_;
  RegisterLink registerLink_;
  BiosLink biosLink_;
  Dialler registerSet_;
  Dialler biosSet_;
};

}  // namespace qvx::prospect
