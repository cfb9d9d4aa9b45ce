// A program of the package on a pseudo-terminal (80x25 unless told), as a
// user's terminal would run it: what it draws is replayed into a small
// terminal model, so a test reads the screen cell by cell, types keys,
// resizes the terminal, and waits for the program's end and exit status.
// The program runs without core files (a test may crash it on purpose).
#pragma once

#include <string>
#include <sys/types.h>
#include <termios.h>
#include <vector>

#include "platform/bios/ansi_replayer.h"
#include "tests/support/test_support.h"

namespace qvx::test {

class PtyScreen {
 public:
  PtyScreen() = default;
  ~PtyScreen();
  PtyScreen(const PtyScreen&) = delete;
  PtyScreen& operator=(const PtyScreen&) = delete;

  // Starts `program` with `args` (cwd, env and unsetEnv of `options` apply)
  // on a terminal of `rows` x `columns`.
  bool start(const std::string& program, const std::vector<std::string>& args, const RunOptions& options = {},
             int rows = 25, int columns = 80);
  void type(const std::string& bytes);
  // A new size, as a user drags the window (SIGWINCH to the foreground).
  void resize(int rows, int columns);
  // The terminal's mode, as its programs have it now.
  struct termios mode() const;
  // Reads what came for up to `ms` milliseconds.
  void pump(int ms);
  // Pumps until a row of the screen holds `text` (up to `timeoutMs`).
  bool waitFor(const std::string& text, int timeoutMs = 10000);
  // Pumps until what the program sent holds `text` at `from` or after it;
  // where it ends, or std::string::npos when it never came.
  size_t waitForOutput(const std::string& text, size_t from = 0, int timeoutMs = 10000);
  // Waits for the program to end: its exit code, or -1 when a signal ended
  // it (`signal` then tells which); -2 when it did not end in time.
  int wait(int timeoutMs = 10000);
  pid_t pid() const { return pid_; }
  int signal = 0;

  std::string row(int r) const { return screen.rowText(r, 0, screen.width); }
  // Every row of the terminal, one per line, for failure messages.
  std::string text() const;

  bios::test::AnsiReplayer screen;
  // Every byte the terminal got, as it came (the echo of what was typed
  // among them).
  std::string received;

 private:
  int master_ = -1;
  pid_t pid_ = -1;
  bool ended_ = false;
  int status_ = 0;
};

}  // namespace qvx::test
