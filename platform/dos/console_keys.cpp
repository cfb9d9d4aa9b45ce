// The converters' keyboard on the host console; see console_keys.h.
#include "platform/dos/console_keys.h"

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "platform/host/signal_cleanups.h"
#include "platform/host/terminal_mode.h"

namespace qvx::dos {
namespace {

// Bytes that follow an Esc within this time belong to the same key.
constexpr int kSequenceMs = 50;

// The terminal is put back at these signals while a wait runs: every one
// that ends the converter (Ctrl-C and Ctrl-\ among them, since the wait
// keeps the signal keys), and the stop of Ctrl-Z, after which the wait goes
// on in raw mode again.
constexpr host::SignalSet kRestoreSignals = host::kEndSignals | host::kCrashSignals | host::kStopSignal;

bool readable(int timeoutMs) {
  struct pollfd p{STDIN_FILENO, POLLIN, 0};
  int n;
  do {
    n = poll(&p, 1, timeoutMs);
  } while (n < 0 && errno == EINTR);
  return n > 0;
}

int readByte() {
  unsigned char c;
  for (;;) {
    ssize_t n = read(STDIN_FILENO, &c, 1);
    if (n == 1) return c;
    if (n < 0 && errno == EINTR) continue;
    return -1;
  }
}

class ConsoleKeys : public KeySource {
 public:
  void begin() override {
    if (depth_++ > 0) return;
    owner_ = host::saveTerminalMode(STDIN_FILENO, kRestoreSignals);
    if (owner_) host::enterRawMode(host::RawMode::keys);
  }
  void end() override {
    if (depth_ == 0 || --depth_ > 0) return;
    if (owner_) host::releaseTerminalMode();
    owner_ = false;
  }
  void discardWaiting() override {
    if (isatty(STDIN_FILENO)) tcflush(STDIN_FILENO, TCIFLUSH);
  }
  bool keyWaiting() override { return raw() && readable(0); }
  int readKey() override {
    // Nobody can press a key when standard input is not a terminal, and a
    // pipe may stay open for long: the wait ends at once.
    if (!isatty(STDIN_FILENO)) return -1;
    int c = readByte();
    if (c == 0x1B && raw()) {
      while (readable(kSequenceMs)) {
        if (readByte() < 0) break;
      }
    }
    return c;
  }

 private:
  bool raw() const { return owner_ && host::inRawMode(); }

  int depth_ = 0;
  bool owner_ = false;
};

ConsoleKeys console;
KeySource* current = &console;

}  // namespace

KeySource& keys() { return *current; }
void setKeys(KeySource* replacement) { current = replacement != nullptr ? replacement : &console; }

}  // namespace qvx::dos
