// A pseudo-terminal pair to stand in for a serial cable in tests: a program
// opens the slave by its path as its serial device (QVXCOM1=...), and the
// test plays the device at the far end on the master side.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qvx::serial {

class PseudoTerminal {
 public:
  PseudoTerminal() = default;
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;
  ~PseudoTerminal();

  // Opens the pair. The slave is kept open here too, in raw mode, so the
  // master sees no hang-up while the program has it closed, and no line
  // discipline echoes or translates what passes. False with errno set.
  bool open();
  const std::string& slavePath() const { return path_; }

  // Reads what the program sent, waiting up to `timeoutMs` of real time for
  // the first byte: the count read, 0 when nothing came, -1 on an error.
  int read(uint8_t* buffer, size_t size, int timeoutMs);
  // Sends bytes to the program.
  bool write(const std::string& bytes);
  // Bytes sent to the program and not read by it yet.
  int waitingAtSlave() const;

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string path_;
};

}  // namespace qvx::serial
