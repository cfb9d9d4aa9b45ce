// A tmux server of the test's own with one pane (80x25 unless told), for
// end-to-end runs on a real terminal: keys go in with send-keys, what a user
// sees comes out of capture-pane.
#pragma once

#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace qvx::test {

class TmuxSession {
 public:
  // A fresh server on a socket in `dir` each time: a server told to quit may
  // still be going away on its socket when the next one is started.
  explicit TmuxSession(const std::string& dir) : dir_(dir) {}
  ~TmuxSession() { stop(); }
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // "" when tmux is not installed (the test then skips).
  static std::string tmuxPath();

  // Runs `shellScript` (written to a file in `dir`) in a new pane of
  // `columns` x `rows`.
  bool start(const std::string& shellScript, int columns = 80, int rows = 25);
  void stop();
  RunResult tmux(std::vector<std::string> args);
  std::string capture(bool withEscapes = false);
  std::string display(const char* format);
  // Waits (up to `timeoutMs`) until the pane shows `text`.
  bool waitFor(const std::string& text, int timeoutMs = 10000);
  bool keys(std::vector<std::string> names);

 private:
  std::string dir_;
  std::string socket_;
  int servers_ = 0;
  bool running_ = false;
};

void pauseMs(int ms);

}  // namespace qvx::test
