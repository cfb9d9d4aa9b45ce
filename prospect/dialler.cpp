// Hayes modem commands over a modem set's link; see dialler.h.
#include "prospect/dialler.h"

#include <string>

namespace qvx::prospect {
namespace {

// A character that would end or edit the modem's command line (a carriage
// return ends it; the modem reads seven bits, so 0x8D counts as one too).
bool endsOrEditsCommand(char c) {
  unsigned low = static_cast<unsigned char>(c) & 0x7Fu;
  return low < 0x20 || low == 0x7F;
}

}  // namespace

void Dialler::sendCommandText(std::string_view text) {
  link_.timer.start(kCommandPause);
  while (!link_.timer.expired()) idle();
  for (char c : text) {
    link_.sendChar(static_cast<uint8_t>(c));
    link_.timer.start(kEchoWait);
    while (!link_.dataReady() && !link_.timer.expired()) idle();
    link_.readChar();
  }
}

int Dialler::waitForResultDigit(int32_t hundredths) {
  for (int attempt = 0; attempt < kResultAttempts; ++attempt) {
    link_.timer.start(hundredths);
    bool ready;
    while (!(ready = link_.dataReady()) && !link_.timer.expired()) idle();
    if (!ready) continue;
    uint8_t ch = link_.readChar();
    if (ch >= '0' && ch <= '7') return ch;
  }
  return 0;
}

void Dialler::dial(std::string_view number) {
  // The number is sent inside the dial command: a carriage return (or other
  // control character) in it would end that command early and have the rest
  // taken as a command of its own, so those are left out.
  std::string digits;
  for (char c : number)
    if (!endsOrEditsCommand(c)) digits += c;
  sendCommandText("ATD");
  sendCommandText(digits);
  sendCommandText(";\r");
  waitForResultDigit(kDialResultWait);
  sendCommandText("ATH0\r");
}

int Dialler::reset(uint16_t port) {
  link_.portNumber = port;
  link_.initialise(kModemPortSetup);
  sendCommandText("ATZ\r");
  waitForResultDigit(kResetResultWait);
  sendCommandText("AT F1\r");
  waitForResultDigit(kResetResultWait);
  sendCommandText(setupCommand_);
  return waitForResultDigit(kSetupResultWait) == '0' ? 0 : 1;
}

}  // namespace qvx::prospect
