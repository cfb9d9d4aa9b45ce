// A started program's standard error through a pipe; see error_pipe.h.
#include "platform/dos/error_pipe.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/host/clock.h"

namespace qvx::dos {
namespace {

// How long what a program wrote last is waited for after its end.
constexpr int kLastWordsMs = 200;
// How often a program is looked at for a stop (which no descriptor tells),
// and for its end where the system cannot tell that either (no pidfd).
constexpr int kLookMs = 20;

// A descriptor that becomes readable when the process ends; -1 where the
// system has none.
int processFd(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  return -1;
#endif
}

// Reads `fd` to its end in a process of its own, outside the terminal's
// session, so the programs that still hold the pipe can write on. Only calls
// that are safe after fork in the processes it makes.
void drainInBackground(int fd) {
  // No signal reaches the new processes before they leave the menu's
  // handlers behind.
  sigset_t all, saved;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &saved);
  pid_t pid = fork();
  if (pid != 0) {
    sigprocmask(SIG_SETMASK, &saved, nullptr);
    while (pid > 0 && waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    return;
  }
  if (fork() != 0) _exit(0);  // the reader is nobody's child to wait for
  setsid();
  // The menu's handlers (which remove its mailbox and restore its terminal)
  // are not this process's.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  for (int sig = 1; sig < NSIG; ++sig) sigaction(sig, &fallback, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  if (dup2(fd, STDIN_FILENO) != STDIN_FILENO) _exit(1);
  // No other descriptor of the menu (its terminal, its mailbox and the lock
  // on it) is kept alive by this one.
#ifdef SYS_close_range
  if (syscall(SYS_close_range, 1u, ~0u, 0u) != 0)
#endif
  {
    for (int other = 1; other < 65536; ++other) ::close(other);
  }
  int flags = fcntl(STDIN_FILENO, F_GETFL);
  if (flags >= 0) fcntl(STDIN_FILENO, F_SETFL, flags & ~O_NONBLOCK);
  char buffer[4096];
  for (;;) {
    ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    if (n > 0 || (n < 0 && errno == EINTR)) continue;
    _exit(0);
  }
}

}  // namespace

ErrorPipe::~ErrorPipe() { close(); }

void ErrorPipe::close() {
  if (read_ >= 0) ::close(read_);
  if (write_ >= 0) ::close(write_);
  read_ = write_ = -1;
}

bool ErrorPipe::open() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  read_ = fds[0];
  write_ = fds[1];
  open_ = true;
  // Only the menu's end: the program's end blocks as a pipe's end should.
  int flags = fcntl(read_, F_GETFL);
  if (flags >= 0) fcntl(read_, F_SETFL, flags | O_NONBLOCK);
  return true;
}

void ErrorPipe::started() {
  if (write_ >= 0) ::close(write_);
  write_ = -1;
}

bool ErrorPipe::readSome() {
  char buffer[4096];
  for (;;) {
    ssize_t n = read(read_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return true;
    if (n <= 0) return false;
    size_t room = text_.size() < kKept ? kKept - text_.size() : 0;
    size_t got = static_cast<size_t>(n);
    text_.append(buffer, got < room ? got : room);
    if (got > room) cut_ = true;
  }
}

bool ErrorPipe::waitFor(pid_t pid, int& status, void (*stopped)(int)) {
  status = 0;
  const int ended = processFd(pid);
  bool known = true;
  for (;;) {
    pid_t done = waitpid(pid, &status, WNOHANG | WUNTRACED);
    if (done == pid && WIFSTOPPED(status)) {
      stopped(WSTOPSIG(status));
      continue;
    }
    if (done == pid) break;
    if (done < 0 && errno != EINTR) {
      known = false;  // it ran; its end cannot be read
      status = 0;
      break;
    }
    struct pollfd fds[2];
    nfds_t count = 0;
    if (open_) fds[count++] = {read_, POLLIN, 0};
    if (ended >= 0) fds[count++] = {ended, POLLIN, 0};
    if (poll(fds, count, kLookMs) > 0 && open_ && fds[0].revents != 0) open_ = readSome();
  }
  if (ended >= 0) ::close(ended);
  return known;
}

void ErrorPipe::finish() {
  // What it wrote just before its end, unless another program holds the
  // pipe and goes on.
  const int64_t until = host::hostMonotonicMs() + kLastWordsMs;
  while (open_) {
    int64_t left = until - host::hostMonotonicMs();
    if (left <= 0) break;
    struct pollfd fd = {read_, POLLIN, 0};
    int r = poll(&fd, 1, static_cast<int>(left));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    open_ = readSome();
  }
  if (open_) {
    heldOpen_ = true;
    drainInBackground(read_);
  }
  close();
}

}  // namespace qvx::dos
