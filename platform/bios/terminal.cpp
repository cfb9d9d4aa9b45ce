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
#include "platform/host/signal_cleanups.h"
#include "platform/host/terminal_mode.h"

namespace qvx::bios {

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

namespace {

// The signals that end the program: the terminal is put back first.
constexpr host::SignalSet kFatalSignals = host::kEndSignals | host::kCrashSignals;

// While a child program holds the terminal it has the alternate screen in
// the normal mode, as releaseForChild left it.
constexpr char kChildScreen[] = "\x1b[?7h\x1b[?25h";

// What a signal handler needs to put the terminal back and take it again;
// plain data only.
struct RestoreState {
  volatile sig_atomic_t active = 0;      // the alternate screen is ours
  volatile sig_atomic_t suspended = 0;   // given back at SIGTSTP, to be taken again
  volatile sig_atomic_t childHolds = 0;  // a child program has the terminal
  volatile sig_atomic_t redrawAll = 0;   // taken again: the next frame is whole
  int inputFd = -1;
  int outputFd = -1;
  bool haveMode = false;  // the terminal's mode is ours to set and put back
  bool atexitDone = false;
  int wakeRead = -1;  // SIGWINCH and SIGCONT write a byte here so poll() wakes
  int wakeWrite = -1;
  struct sigaction previousWinch {};
};

RestoreState g;

void wake() {
  if (g.wakeWrite >= 0) {
    char byte = 1;
    if (write(g.wakeWrite, &byte, 1) < 0) {
      // A full pipe already holds a wake-up.
    }
  }
}

// Leaves the alternate screen; the terminal's mode comes back after it
// (host::restoreTerminalMode, or its own clean-up at a signal). At SIGTSTP
// it is taken again when the program goes on (retakeScreen).
void leaveScreen(int sig) {
  if (!g.active) return;
  int saved = errno;
  g.active = 0;
  if (sig == SIGTSTP) g.suspended = 1;
  writeAll(g.outputFd, kLeaveSequence, sizeof kLeaveSequence - 1);
  errno = saved;
}

// Going on after a stop, in the foreground: the screen as it was, drawn
// again whole when it is the program's (the shell wrote on it meanwhile).
void retakeScreen(int) {
  if ((!g.suspended && !g.active) || host::inBackground(g.inputFd)) return;
  int saved = errno;
  if (g.suspended) {
    writeAll(g.outputFd, kEnterSequence, sizeof kEnterSequence - 1);
    if (g.childHolds) writeAll(g.outputFd, kChildScreen, sizeof kChildScreen - 1);
    g.suspended = 0;
    g.active = 1;
  }
  if (!g.childHolds) {
    g.redrawAll = 1;
    wake();
  }
  errno = saved;
}

void restoreNow() {
  leaveScreen(0);
  g.suspended = 0;
  if (g.haveMode) host::restoreTerminalMode();
}

void onWindowChange(int) {
  int saved = errno;
  wake();
  errno = saved;
}

void installHandlers() {
  host::addSignalCleanup(leaveScreen, kFatalSignals | host::kStopSignal, retakeScreen);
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
  host::removeSignalCleanup(leaveScreen);
  if (g.haveMode) host::releaseTerminalMode();
  g.haveMode = false;
  sigaction(SIGWINCH, &g.previousWinch, nullptr);
}

void restoreAtExit() {
  if (g.outputFd >= 0) restoreNow();
}

bool drainWake() {
  if (g.wakeRead < 0) return false;
  char buf[64];
  bool woke = false;
  while (read(g.wakeRead, buf, sizeof buf) > 0) woke = true;
  return woke;
}

// The keys that leave a screen too small to be used.
bool leavesSmallScreen(Keystroke key) {
  const int character = key & 0xFF;
  return character == 27 || character == 3;  // Esc, Ctrl-C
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
  // The mode is put back after the screen is left: its clean-up goes in
  // first, so it runs last (and at going on after a stop, first).
  g.haveMode = host::saveTerminalMode(in_, kFatalSignals | host::kStopSignal);
  installHandlers();
  if (!g.atexitDone) g.atexitDone = std::atexit(restoreAtExit) == 0;
  g.suspended = 0;
  g.childHolds = 0;
  g.active = 1;
  if (g.haveMode) host::enterRawMode(host::RawMode::screen);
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

bool TerminalConsole::catchUp() {
  const bool woke = drainWake();
  const bool redraw = g.redrawAll != 0;
  g.redrawAll = 0;
  if (!woke && !redraw) return false;
  const int rows = rows_, columns = columns_;
  querySize();
  if (redraw || rows != rows_ || columns != columns_) {
    tooSmall_ = false;  // a new size: show the message again when still small
    renderer_.invalidate();
  }
  return true;
}

void TerminalConsole::send(Output& out) {
  writeAll(out_, out.data, out.size);
  out.clear();
}

void TerminalConsole::present(const VideoPage& page) {
  start();
  shown_ = &page;
  // Given back at a stop and not yet taken again: nothing is drawn over the
  // shell; going on draws the page whole.
  if (g.suspended) return;
  catchUp();
  if (!Renderer::pageFits(rows_, columns_)) {
    if (!tooSmall_) renderer_.tooSmall(rows_, columns_, output_);
    tooSmall_ = true;
  } else {
    tooSmall_ = false;
    renderer_.setTerminalSize(rows_, columns_);
    renderer_.frame(page, output_);
  }
  send(output_);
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
  if (g.wakeRead >= 0 && (p[1].revents & POLLIN) && catchUp() && shown_ != nullptr) present(*shown_);
  if (!(p[0].revents & (POLLIN | POLLHUP | POLLERR))) return false;
  uint8_t buf[256];
  ssize_t got = read(in_, buf, sizeof buf);
  if (got < 0 && (errno == EINTR || errno == EAGAIN)) return false;
  if (got <= 0) hangUp();
  int64_t now = nowMs();
  for (ssize_t i = 0; i < got; ++i) parser_.feed(buf[i], now);
  dropBlindKeys();
  return true;
}

// Keys typed at the too-small message, blind, are dropped; Esc and Ctrl-C
// leave the program.
void TerminalConsole::dropBlindKeys() {
  Keystroke key;
  while (tooSmall_ && parser_.next(key)) {
    if (leavesSmallScreen(key)) leaveSmallScreen();
  }
}

bool TerminalConsole::keyWaiting() {
  start();
  while (readAvailable(0)) {
  }
  parser_.idle(nowMs());
  dropBlindKeys();
  return !parser_.empty();
}

Keystroke TerminalConsole::readKey() {
  start();
  for (;;) {
    dropBlindKeys();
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
  if (!g.suspended) writeAll(out_, "\a", 1);
}

void TerminalConsole::releaseForChild(const VideoPage& page) {
  start();
  renderer_.release(page, output_);
  send(output_);
  if (g.haveMode && host::inRawMode()) host::restoreTerminalMode();
  g.childHolds = 1;
}

void TerminalConsole::reclaimAfterChild(const VideoPage& page) {
  start();
  g.childHolds = 0;
  // The child may have left any mode and either screen: take both again.
  if (g.haveMode) host::enterRawMode(host::RawMode::screen);
  output_.append(kEnterSequence);
  send(output_);
  g.suspended = 0;
  g.active = 1;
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
