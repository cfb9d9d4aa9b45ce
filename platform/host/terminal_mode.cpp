// The terminal's mode; see terminal_mode.h.
#include "platform/host/terminal_mode.h"

#include <cerrno>
#include <termios.h>
#include <unistd.h>

namespace qvx::host {
namespace {

// What the clean-up needs to put the terminal back and take it again:
// plain data only.
struct Terminal {
  // The three flags are shared between normal code and signal handlers, hence volatile
  // sig_atomic_t.
  volatile sig_atomic_t saved = 0;
  volatile sig_atomic_t raw = 0;
  volatile sig_atomic_t rawAtStop = 0;  // given back at SIGTSTP, to be taken again
  int fd = -1;
  struct termios mode {};
  struct termios rawMode {};  // the raw mode last set
};

Terminal terminal;

// The raw flag is read first and rawAtStop set last, because restoreTerminalMode clears both.
void restoreAtSignal(int sig) {
  const bool wasRaw = terminal.raw != 0;
  restoreTerminalMode();
  if (sig == SIGTSTP) terminal.rawAtStop = wasRaw ? 1 : 0;
}

void retakeAtContinue(int) {
  // Raw counts as well as rawAtStop: SIGSTOP cannot be caught, so after it raw is still 1. In the
  // background, setting the mode would raise SIGTTOU; the flags are kept, so a later SIGCONT in
  // the foreground can still take the mode back.
  if (!terminal.saved || !(terminal.rawAtStop || terminal.raw) || inBackground(terminal.fd)) return;
  int savedErrno = errno;
  terminal.raw = tcsetattr(terminal.fd, TCSANOW, &terminal.rawMode) == 0 ? 1 : 0;
  terminal.rawAtStop = 0;
  errno = savedErrno;
}

}  // namespace

bool saveTerminalMode(int fd, SignalSet restoreOn) {
  if (terminal.saved || !isatty(fd) || tcgetattr(fd, &terminal.mode) != 0) return false;
  terminal.fd = fd;
  terminal.raw = 0;
  terminal.rawAtStop = 0;
  // Set after the mode and fd are complete and before the clean-up is registered, since the
  // handlers do nothing while it is 0.
  terminal.saved = 1;
  addSignalCleanup(restoreAtSignal, restoreOn, retakeAtContinue);
  return true;
}

bool terminalModeSaved() { return terminal.saved != 0; }

bool enterRawMode(RawMode mode) {
  if (!terminal.saved) return false;
  struct termios raw = terminal.mode;
  raw.c_lflag &= ~tcflag_t(ICANON | ECHO);
  if (mode == RawMode::screen) {
    raw.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    raw.c_oflag &= ~tcflag_t(OPOST);
    raw.c_lflag &= ~tcflag_t(ECHONL | ISIG | IEXTEN);
    raw.c_cflag = (raw.c_cflag & ~tcflag_t(CSIZE | PARENB)) | CS8;
  }
  // A read waits for at least one byte, with no timer. These slots may be shared with VEOF and
  // VEOL, so they are set only for a mode without ICANON.
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  terminal.rawMode = raw;
  terminal.rawAtStop = 0;
  terminal.raw = tcsetattr(terminal.fd, TCSANOW, &raw) == 0 ? 1 : 0;
  return terminal.raw != 0;
}

bool inRawMode() { return terminal.raw != 0; }

void restoreTerminalMode() {
  if (!terminal.saved) return;
  int savedErrno = errno;
  tcsetattr(terminal.fd, TCSANOW, &terminal.mode);
  terminal.raw = 0;
  terminal.rawAtStop = 0;
  errno = savedErrno;
}

void releaseTerminalMode() {
  if (!terminal.saved) return;
  removeSignalCleanup(restoreAtSignal);
  // Must come before saved is cleared, or it would return without touching the terminal.
  restoreTerminalMode();
  terminal.saved = 0;
  terminal.fd = -1;
}

bool inForeground(int fd) {
  int savedErrno = errno;
  pid_t group = tcgetpgrp(fd);
  errno = savedErrno;
  return group > 0 && group == getpgrp();
}

bool inBackground(int fd) {
  int savedErrno = errno;
  pid_t group = tcgetpgrp(fd);
  errno = savedErrno;
  // When tcgetpgrp fails it gives -1, so inForeground and inBackground are both false; one is not
  // the negation of the other.
  return group > 0 && group != getpgrp();
}

bool setForegroundGroup(int fd, pid_t group) {
  int savedErrno = errno;
  sigset_t ttou, saved;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigprocmask(SIG_BLOCK, &ttou, &saved);
  bool done = tcsetpgrp(fd, group) == 0;
  // The former mask is put back rather than SIGTTOU unblocked, so a caller that had it blocked
  // keeps it so.
  sigprocmask(SIG_SETMASK, &saved, nullptr);
  errno = savedErrno;
  return done;
}

}  // namespace qvx::host
