// The console: what shows the video page and where keystrokes come from, and
// the BIOS keyboard services on top of it.
//
// The real console is the user's terminal (terminal.h); tests install a
// HeadlessConsole instead: keys in, cells out (the cells are videoPage()).
// The page is shown whenever the program waits: before every key wait, before
// the bell, before a timer-tick wait, and before a child program runs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/bios/key_parser.h"
#include "platform/bios/video.h"

namespace qvx::bios {

class Console {
 public:
  virtual ~Console() = default;
  // Brings the display up to date with `page`.
  virtual void present(const VideoPage& page) = 0;
  virtual bool keyWaiting() = 0;
  // Waits for a keystroke.
  virtual Keystroke readKey() = 0;
  virtual void bell() = 0;
  // Hands the display to a child program (normal mode, last frame shown,
  // cursor where the page has it) and takes it back with a full redraw.
  virtual void releaseForChild(const VideoPage& page) = 0;
  virtual void reclaimAfterChild(const VideoPage& page) = 0;
  // The program ends: the page is shown a last time and the display given
  // back for good. Nothing is shown once the display was already given back
  // (a signal, or a hang-up, put it back first).
  virtual void shutdown(const VideoPage& page) = 0;
};

Console& console();
// Installs a replacement (tests); nullptr puts the terminal back.
void setConsole(Console* replacement);

// BIOS keyboard services: read key (shows the page, then waits) and key
// status (a keystroke is waiting; nothing is taken).
Keystroke readKey();
bool keyStatus();

// Shows the page now.
void presentScreen();
// Around a child program: the page is shown, the terminal handed over, and
// afterwards taken back and redrawn.
void releaseScreenForChild();
void reclaimScreenAfterChild();
// At the end of the program.
void endScreen();

// How the program ends when Esc or Ctrl-C is pressed at the message of a
// terminal too small for the page: `leave` (the program's own way out, its
// exit routine), or without one exit code 0, so the atexit clean-ups run.
void setSmallScreenExit(void (*leave)());
// Called by the terminal console at that key.
[[noreturn]] void leaveSmallScreen();

// A console for tests. Typed bytes go through the same KeyParser as a
// terminal's (a lone Esc at the end of a typed text stands alone), keystrokes
// can be pressed directly, and what was shown and rung is counted. Reading
// with nothing left gives Esc, counted in `exhaustedReads`, so a loop under
// test that wants more keys than its script holds ends instead of hanging.
class HeadlessConsole : public Console {
 public:
  void type(const char* bytes, size_t count);
  void type(const char* text);
  void press(Keystroke key);
  size_t pending() const { return count_; }

  void present(const VideoPage& page) override;
  bool keyWaiting() override { return count_ > 0; }
  Keystroke readKey() override;
  void bell() override { ++bells; }
  void releaseForChild(const VideoPage& page) override;
  void reclaimAfterChild(const VideoPage& page) override;
  void shutdown(const VideoPage& page) override;

  int presents = 0;
  int bells = 0;
  int releases = 0;
  int reclaims = 0;
  int exhaustedReads = 0;
  int reads = 0;
  bool released = false;
  bool shutDown = false;

 private:
  static constexpr size_t kCapacity = 256;
  KeyParser parser_;
  int64_t nowMs_ = 0;
  Keystroke keys_[kCapacity] = {};
  size_t head_ = 0;
  size_t count_ = 0;
};

}  // namespace qvx::bios
