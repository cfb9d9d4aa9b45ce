// The user's terminal as the console; see terminal.h.
#include "platform/bios/terminal.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/bios/equipment.h"
#include "platform/host/clock.h"

namespace qvx::bios {
namespace {

const int kFatalSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kFatalCount = sizeof kFatalSignals / sizeof kFatalSignals[0];

// What a signal handler needs to put the terminal back; plain data only.
struct RestoreState {
  volatile sig_atomic_t active = 0;
  int inputFd = -1;
  int outputFd = -1;
  bool haveMode = false;
  struct termios savedMode {};
  struct sigaction previous[kFatalCount] {};
  bool installed[kFatalCount] = {};
  bool atexitDone = false;
  int wakeRead = -1;  // SIGWINCH writes a byte here so poll() wakes
  int wakeWrite = -1;
  struct sigaction previousWinch {};
};

RestoreState g;

void writeAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n > 0) {
      data += n;
      size -= static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      struct pollfd p{fd, POLLOUT, 0};
      poll(&p, 1, 100);
    } else {
      return;  // the terminal is gone
    }
  }
}

void restoreNow() {
  if (!g.active) return;
  g.active = 0;
  int saved = errno;
  writeAll(g.outputFd, kLeaveSequence, sizeof kLeaveSequence - 1);
  if (g.haveMode) tcsetattr(g.inputFd, TCSANOW, &g.savedMode);
  errno = saved;
}

void onFatalSignal(int sig, siginfo_t* info, void*) {
  restoreNow();
  for (int i = 0; i < kFatalCount; ++i) {
    if (kFatalSignals[i] == sig && g.installed[i]) sigaction(sig, &g.previous[i], nullptr);
  }
  // A signal that was sent is sent again to the handler before us; a fault
  // comes back by itself when the faulting instruction runs again.
  if (info == nullptr || info->si_code <= 0) raise(sig);
}

void onWindowChange(int) {
  int saved = errno;
  if (g.wakeWrite >= 0) {
    char byte = 1;
    if (write(g.wakeWrite, &byte, 1) < 0) {
      // A full pipe already holds a wake-up.
    }
  }
  errno = saved;
}

void installHandlers() {
  struct sigaction sa {};
  sa.sa_sigaction = onFatalSignal;
  sa.sa_flags = SA_SIGINFO;
  sigemptyset(&sa.sa_mask);
  for (int i = 0; i < kFatalCount; ++i) {
    struct sigaction old {};
    if (sigaction(kFatalSignals[i], nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
    g.installed[i] = sigaction(kFatalSignals[i], &sa, &g.previous[i]) == 0;
  }
  if (g.wakeRead < 0) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
      g.wakeRead = fds[0];
      g.wakeWrite = fds[1];
    }
  }
  struct sigaction winch {};
  winch.sa_handler = onWindowChange;
  sigemptyset(&winch.sa_mask);
  winch.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &winch, &g.previousWinch);
}

void removeHandlers() {
  for (int i = 0; i < kFatalCount; ++i) {
    if (g.installed[i]) sigaction(kFatalSignals[i], &g.previous[i], nullptr);
    g.installed[i] = false;
  }
  sigaction(SIGWINCH, &g.previousWinch, nullptr);
}

void restoreAtExit() { restoreNow(); }

bool drainWake() {
  if (g.wakeRead < 0) return false;
  char buf[64];
  bool woke = false;
  while (read(g.wakeRead, buf, sizeof buf) > 0) woke = true;
  return woke;
}

}  // namespace

TerminalConsole::~TerminalConsole() { stop(); }

int64_t TerminalConsole::nowMs() {
  int64_t ms = 0;
  if (!host::clock().monotonicMs(ms)) ms = 0;
  return ms;
}

void TerminalConsole::start() {
  if (started_) return;
  started_ = true;
  renderer_ = Renderer(initialVideoModeMonochrome());
  g.inputFd = in_;
  g.outputFd = out_;
  g.haveMode = isatty(in_) && tcgetattr(in_, &g.savedMode) == 0;
  raw_ = false;
  if (g.haveMode) {
    rawMode_ = g.savedMode;
    rawMode_.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    rawMode_.c_oflag &= ~tcflag_t(OPOST);
    rawMode_.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    rawMode_.c_cflag = (rawMode_.c_cflag & ~tcflag_t(CSIZE | PARENB)) | CS8;
    rawMode_.c_cc[VMIN] = 1;
    rawMode_.c_cc[VTIME] = 0;
  }
  installHandlers();
  if (!g.atexitDone) g.atexitDone = std::atexit(restoreAtExit) == 0;
  g.active = 1;
  if (g.haveMode) raw_ = tcsetattr(in_, TCSANOW, &rawMode_) == 0;
  output_.clear();
  output_.append(kEnterSequence);
  send(output_);
  renderer_.invalidate();
  querySize();
}

void TerminalConsole::stop() {
  if (!started_) return;
  restoreNow();
  removeHandlers();
  started_ = false;
  shown_ = nullptr;
}

void TerminalConsole::querySize() {
  struct winsize ws {};
  if (ioctl(out_, TIOCGWINSZ, &ws) == 0 || ioctl(in_, TIOCGWINSZ, &ws) == 0) {
    // A terminal that reports no size (0 x 0) is taken to be large enough.
    rows_ = ws.ws_row != 0 ? ws.ws_row : kRows;
    columns_ = ws.ws_col != 0 ? ws.ws_col : kColumns;
  }
}

void TerminalConsole::send(Output& out) {
  writeAll(out_, out.data, out.size);
  out.clear();
}

void TerminalConsole::present(const VideoPage& page) {
  start();
  shown_ = &page;
  if (drainWake()) querySize();
  bool small = rows_ < kRows || columns_ < kColumns;
  if (small) {
    if (!tooSmall_) renderer_.tooSmall(rows_, columns_, output_);
    tooSmall_ = true;
  } else {
    tooSmall_ = false;
    renderer_.frame(page, output_);
  }
  send(output_);
}

void TerminalConsole::handleResize() {
  int rows = rows_, columns = columns_;
  querySize();
  if (shown_ == nullptr) return;
  if (rows != rows_ || columns != columns_) {
    tooSmall_ = false;  // a new size: show the message again when still small
    renderer_.invalidate();
  }
  present(*shown_);
}

void TerminalConsole::hangUp() {
  restoreNow();
  // The handler from before the terminal was taken (the program's own
  // clean-up, or the default) gets the hang-up, as it would from the kernel.
  removeHandlers();
  raise(SIGHUP);
  std::exit(1);  // SIGHUP was ignored or blocked
}

// Waits up to `timeoutMs` (-1: no limit) for input and feeds what came to the
// parser; false when nothing came.
bool TerminalConsole::readAvailable(int timeoutMs) {
  struct pollfd p[2] = {{in_, POLLIN, 0}, {g.wakeRead, POLLIN, 0}};
  int n = poll(p, g.wakeRead >= 0 ? 2 : 1, timeoutMs);
  if (n < 0) return false;  // EINTR: the caller looks again
  if (g.wakeRead >= 0 && (p[1].revents & POLLIN)) {
    drainWake();
    handleResize();
  }
  if (!(p[0].revents & (POLLIN | POLLHUP | POLLERR))) return false;
  uint8_t buf[256];
  ssize_t got = read(in_, buf, sizeof buf);
  if (got < 0 && (errno == EINTR || errno == EAGAIN)) return false;
  if (got <= 0) hangUp();
  int64_t now = nowMs();
  for (ssize_t i = 0; i < got; ++i) parser_.feed(buf[i], now);
  if (tooSmall_) parser_.clear();
  return true;
}

bool TerminalConsole::keyWaiting() {
  start();
  while (readAvailable(0)) {
  }
  parser_.idle(nowMs());
  return !parser_.empty();
}

Keystroke TerminalConsole::readKey() {
  start();
  for (;;) {
    Keystroke key;
    if (parser_.next(key)) return key;
    int timeout = -1;
    if (parser_.holding()) {
      int64_t left = parser_.deadline() - nowMs();
      timeout = left <= 0 ? 0 : static_cast<int>(left < 1000 ? left : 1000);
    }
    if (!readAvailable(timeout)) parser_.idle(nowMs());
  }
}

void TerminalConsole::bell() {
  start();
  writeAll(out_, "\a", 1);
}

void TerminalConsole::releaseForChild(const VideoPage& page) {
  start();
  renderer_.release(page, output_);
  send(output_);
  if (raw_) tcsetattr(in_, TCSANOW, &g.savedMode);
}

void TerminalConsole::reclaimAfterChild(const VideoPage& page) {
  start();
  // The child may have left any mode and either screen: take both again.
  if (g.haveMode) raw_ = tcsetattr(in_, TCSANOW, &rawMode_) == 0;
  output_.append(kEnterSequence);
  send(output_);
  querySize();
  tooSmall_ = false;
  renderer_.invalidate();
  present(page);
}

void TerminalConsole::shutdown(const VideoPage& page) {
  if (started_ && g.active) present(page);
  stop();
}

Console& terminalConsole() {
  static TerminalConsole standard(STDIN_FILENO, STDOUT_FILENO);
  return standard;
}

}  // namespace qvx::bios
