// A program of the package on a pseudo-terminal of 80x25, as a user's
// terminal would run it: what it draws is replayed into a small terminal
// model, so a test reads the screen cell by cell, types keys, and waits for
// the program's end and exit status.
#pragma once

#include <string>
#include <sys/types.h>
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

  // Starts `program` with `args` (cwd, env and unsetEnv of `options` apply).
  bool start(const std::string& program, const std::vector<std::string>& args, const RunOptions& options = {});
  void type(const std::string& bytes);
  // Reads what came for up to `ms` milliseconds.
  void pump(int ms);
  // Pumps until a row of the screen holds `text` (up to `timeoutMs`).
  bool waitFor(const std::string& text, int timeoutMs = 10000);
  // Waits for the program to end: its exit code, or -1 when a signal ended
  // it (`signal` then tells which); -2 when it did not end in time.
  int wait(int timeoutMs = 10000);
  pid_t pid() const { return pid_; }
  int signal = 0;

  std::string row(int r) const { return screen.rowText(r); }
  // All 25 rows, one per line, for failure messages.
  std::string text() const;

  bios::test::AnsiReplayer screen;

 private:
  int master_ = -1;
  pid_t pid_ = -1;
  bool ended_ = false;
  int status_ = 0;
};

}  // namespace qvx::test
