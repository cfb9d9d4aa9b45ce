// The converters' keyboard on the host console; see console_keys.h.
#include "platform/dos/console_keys.h"

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace qvx::dos {
namespace {

// Bytes that follow an Esc within this time belong to the same key.
constexpr int kSequenceMs = 50;

struct termios savedMode;
volatile sig_atomic_t rawActive = 0;
struct sigaction previous[3];
const int kSignals[3] = {SIGINT, SIGTERM, SIGHUP};

void restoreMode() {
  if (rawActive) {
    tcsetattr(STDIN_FILENO, TCSANOW, &savedMode);
    rawActive = 0;
  }
}

void onSignal(int sig) {
  restoreMode();
  for (int i = 0; i < 3; ++i) {
    if (kSignals[i] == sig) sigaction(sig, &previous[i], nullptr);
  }
  raise(sig);
}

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
    if (depth_++ > 0 || !isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &savedMode) != 0) return;
    struct termios raw = savedMode;
    raw.c_lflag &= ~tcflag_t(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    struct sigaction sa{};
    sa.sa_handler = onSignal;
    for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &sa, &previous[i]);
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0) rawActive = 1;
  }
  void end() override {
    if (depth_ == 0 || --depth_ > 0) return;
    if (!rawActive) return;
    restoreMode();
    for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &previous[i], nullptr);
  }
  void discardWaiting() override {
    if (isatty(STDIN_FILENO)) tcflush(STDIN_FILENO, TCIFLUSH);
  }
  bool keyWaiting() override { return rawActive && readable(0); }
  int readKey() override {
    // Nobody can press a key when standard input is not a terminal, and a
    // pipe may stay open for long: the wait ends at once.
    if (!isatty(STDIN_FILENO)) return -1;
    int c = readByte();
    if (c == 0x1B && rawActive) {
      while (readable(kSequenceMs)) {
        if (readByte() < 0) break;
      }
    }
    return c;
  }

 private:
  int depth_ = 0;
};

ConsoleKeys console;
KeySource* current = &console;

}  // namespace

KeySource& keys() { return *current; }
void setKeys(KeySource* replacement) { current = replacement != nullptr ? replacement : &console; }

}  // namespace qvx::dos
