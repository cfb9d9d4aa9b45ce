// A pseudo-terminal for tests of code that drives a terminal from inside
// the test's own process (the terminal's mode, the console): the slave is
// the terminal handed to that code, in the mode a new terminal has and 25 x
// 80; the master is the user's side, for typing keys, reading what was sent
// and resizing. A program run on a terminal of its own is PtyScreen's, the
// far end of a serial line serial::PseudoTerminal's.
#pragma once

#include <string>
#include <termios.h>

namespace qvx::test {

class PtyPair {
 public:
  PtyPair();  // a failure to open is a test failure
  ~PtyPair();
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  const std::string& slaveName() const { return slaveName_; }
  // A new size, as a user drags the window (no SIGWINCH: the test sends it).
  void resize(int rows, int columns);
  void type(const std::string& bytes);
  // Everything sent to the terminal so far.
  std::string drain();
  // The slave's mode now.
  struct termios mode() const;
  // The mode as it was when opened (input, output, control and local modes).
  bool inOriginalMode() const;
  // The mode of a full screen: no line editing, echo, signal keys, CR
  // translation or flow control.
  bool inScreenRawMode() const;

  int master = -1;  // the test may close either end itself (and set -1)
  int slave = -1;
  struct termios original {};

 private:
  std::string slaveName_;
};

}  // namespace qvx::test
