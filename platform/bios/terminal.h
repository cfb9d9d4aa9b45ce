// The user's terminal as the console.
//
// Taken on first use: raw mode (no echo, no line editing, no signal keys, so
// Ctrl-C, Ctrl-S and Ctrl-Z are keys as on the PC), the alternate screen,
// autowrap off. The page is drawn by the Renderer, one write per frame.
//
// The terminal is put back on every way out: normal exit (atexit), a
// terminating signal (SIGTERM, SIGHUP, SIGINT, SIGQUIT) and a crash signal
// (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT); the signal then goes on to what
// handled it before, so the program still ends as it would have. A signal
// the program ignores stays ignored. Putting back is async-signal-safe: one
// write of kLeaveSequence and tcsetattr (the clean-ups of
// host/signal_cleanups.h, the mode of host/terminal_mode.h).
//
// Job control: at SIGTSTP (kill -TSTP, or a shell's Ctrl-Z while a child
// program runs) the terminal is given back the same way before the program
// stops; when it goes on in the foreground (SIGCONT) it is taken again and
// the page drawn whole. A child program that held the terminal gets it back
// in the normal mode, on the alternate screen.
//
// When the terminal goes away (end of input, or a read error) there is no
// one left to press a key: the terminal is put back and the program ends as
// on SIGHUP.
//
// The page is placed on the terminal by the Renderer: centred on a larger
// one, 24 of its rows on a terminal of 24. A terminal smaller than that
// shows a message instead of the page until it is made large enough
// (SIGWINCH); keys typed meanwhile, blind, are dropped, but Esc and Ctrl-C
// end the program there (leaveSmallScreen, console.h).
//
// One TerminalConsole at a time owns the terminal.
#pragma once

#include <cstddef>

#include "platform/bios/console.h"
#include "platform/bios/renderer.h"

namespace qvx::bios {

class TerminalConsole : public Console {
 public:
  // Reads keys from `inputFd`, draws on `outputFd`.
  TerminalConsole(int inputFd, int outputFd) : in_(inputFd), out_(outputFd) {}
  ~TerminalConsole() override;
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  void present(const VideoPage& page) override;
  bool keyWaiting() override;
  Keystroke readKey() override;
  void bell() override;
  void releaseForChild(const VideoPage& page) override;
  void reclaimAfterChild(const VideoPage& page) override;
  void shutdown(const VideoPage& page) override;

  // Puts the terminal back and lets it go; the next use takes it again.
  void stop();

 private:
  void start();
  void querySize();
  // Acts on what the signal handlers asked for (a new size, a whole redraw);
  // true when they asked for something.
  bool catchUp();
  bool readAvailable(int timeoutMs);
  void dropBlindKeys();
  void send(Output& out);
  void hangUp();
  int64_t nowMs();

  int in_;
  int out_;
  bool started_ = false;
  int rows_ = kRows;
  int columns_ = kColumns;
  bool tooSmall_ = false;
  const VideoPage* shown_ = nullptr;
  Renderer renderer_;
  KeyParser parser_;
  Output output_;
};

// The console on standard input and output.
Console& terminalConsole();

// Writes all of `data` to `fd`, waiting while the terminal takes no more
// for now; gives up when it is gone. Async-signal-safe.
void writeAll(int fd, const char* data, size_t size);

}  // namespace qvx::bios
