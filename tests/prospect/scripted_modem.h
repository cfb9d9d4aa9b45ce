// A scripted Hayes-command modem at the far end of a pseudo-terminal, for
// the modem routines' tests: it echoes what it hears and answers every
// command line (ended by a carriage return) with a numeric result code,
// "0\r" (OK) unless the script says otherwise. It keeps every byte it heard
// with the clock time it arrived.
//
// With the fake clock, ModemClock lets the modem answer at every clock
// reading, and waits (in real time, briefly) until the bytes have crossed the
// pseudo-terminal; so the routines meet a modem that answers at once, and
// every time the test sees is the fake clock's. With the real clock the modem
// serves on a thread of its own.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/clock.h"
#include "platform/serial/pseudo_terminal.h"
#include "platform/serial/serial_ports.h"

namespace qvx::test {

class ScriptedModem {
 public:
  ScriptedModem();
  ~ScriptedModem() { stop(); }
  ScriptedModem(const ScriptedModem&) = delete;
  ScriptedModem& operator=(const ScriptedModem&) = delete;

  bool ready() const { return open_; }
  const std::string& devicePath() const { return pty_.slavePath(); }

  // The script.
  bool echo = true;
  bool answers = true;
  // Replies by command line (without its carriage return); others get "0\r".
  std::map<std::string, std::string> replies;

  struct Heard {
    int64_t ms;
    char byte;
  };
  std::vector<Heard> heard;
  std::vector<std::string> commands;
  std::string heardText() const;
  // Clock time of the first byte of the piece that starts at `offset` of the
  // heard text, and of the last byte before it (the start time when none).
  int64_t at(size_t offset) const { return heard[offset].ms; }
  int64_t gapBefore(size_t offset, int64_t startMs) const {
    return heard[offset].ms - (offset == 0 ? startMs : heard[offset - 1].ms);
  }

  // Takes what the program has sent, `sentTotal` bytes in all, and answers
  // it; returns once the answers are waiting at the program's end.
  void serveAt(int64_t nowMs, uint64_t sentTotal);

  // Serves on a thread with the real clock until stop().
  void start();
  void stop();

 private:
  void take(uint8_t byte, int64_t ms, std::string& out);

  serial::PseudoTerminal pty_;
  bool open_ = false;
  std::string line_;
  std::thread thread_;
  std::atomic<bool> running_{false};
};

// The fake clock, with the modem answering at every reading.
class ModemClock : public host::FakeClock {
 public:
  ModemClock(ScriptedModem& modem, serial::SerialPorts& ports, int com) : modem_(modem), ports_(ports), com_(com) {}
  bool monotonicMs(int64_t& ms) override {
    bool ok = FakeClock::monotonicMs(ms);
    modem_.serveAt(ms, ports_.bytesSent(com_));
    return ok;
  }

 private:
  ScriptedModem& modem_;
  serial::SerialPorts& ports_;
  int com_;
};

}  // namespace qvx::test
