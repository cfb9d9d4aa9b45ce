// The Hayes modem commands of a modem set, built on the set's low-level
// steps (modem_link.h): sending a command text with its pause and echo read,
// waiting for a numeric result code, dialling and setting the modem up. Both
// sets share this code; they differ in their link and in the last set-up
// command.
#pragma once

#include <cstdint>
#include <string_view>

#include "prospect/modem_link.h"

namespace qvx::prospect {

// Timer limits in hundredths of a second.
constexpr int32_t kCommandPause = 60;
constexpr int32_t kEchoWait = 12;
constexpr int32_t kDialResultWait = 200;
constexpr int32_t kResetResultWait = 3;
constexpr int32_t kSetupResultWait = 12;
constexpr int kResultAttempts = 10;
// 300 baud, no parity, one stop bit, eight data bits.
constexpr uint8_t kModemPortSetup = 0x43;

class Dialler {
 public:
  Dialler(ModemLink& link, const char* setupCommand) : link_(link), setupCommand_(setupCommand) {}

  // A pause of more than six tenths of a second, then each character, each
  // followed by a short wait for its echo and a read that throws the echo
  // away (the read happens even when nothing came).
  void sendCommandText(std::string_view text);
  // Up to ten attempts of `hundredths` each; every character that comes
  // uses one up. The digit '0' to '7' (a numeric result code), or 0 when
  // none came.
  int waitForResultDigit(int32_t hundredths);

  // Dials and leaves the modem in command mode (";"), so the agent carries
  // on the call on the telephone; then hangs the modem up.
  void dial(std::string_view number);
  // Selects port `port`, sets it and the modem up: 0 when the modem answered
  // the set-up command with "0" (OK), else 1.
  int reset(uint16_t port);

 private:
  ModemLink& link_;
  const char* setupCommand_;
};

// The set-up commands: echo on, result codes on and as digits, and the rings
// before the modem answers.
constexpr const char* kRegisterSetSetup = "AT E1 Q0 V0 S0=0\r";
constexpr const char* kBiosSetSetup = "AT E1 Q0 V0 S0=255\r";

}  // namespace qvx::prospect
