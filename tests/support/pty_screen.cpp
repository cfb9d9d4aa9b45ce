// A program on a pseudo-terminal; see pty_screen.h.
#include "tests/support/pty_screen.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace qvx::test {
namespace {

// The monotonic clock keeps the deadlines below unaffected when the system's time of day is set.
int64_t nowMs() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace

PtyScreen::~PtyScreen() {
  // Once wait() has collected the program its process number may belong to another process, so
  // ended_ holds back the kill.
  if (pid_ > 0 && !ended_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
}

// False means that no child could be made. A program that cannot be executed, or a bad working
// directory, still gives true and shows up as exit code 127 from wait().
bool PtyScreen::start(const std::string& program, const std::vector<std::string>& args, const RunOptions& options,
                      int rows, int columns) {
  struct winsize ws {};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(columns);
  screen.resize(rows, columns);
  pid_ = forkpty(&master_, nullptr, nullptr, &ws);
  if (pid_ < 0) return false;
  if (pid_ == 0) {
    struct rlimit noCore {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(127);
    // Set before the options are applied, so a test can choose another TERM or remove it; a name
    // in both env and unsetEnv ends up unset.
    setenv("TERM", "xterm", 1);
    for (const auto& [name, value] : options.env) setenv(name.c_str(), value.c_str(), 1);
    for (const std::string& name : options.unsetEnv) unsetenv(name.c_str());
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  // With a non-blocking master, type() gets EAGAIN when the terminal's input is full and can read
  // output in between, instead of hanging in write.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  return true;
}

void PtyScreen::type(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
      // Reading here lets a program that is stuck on its own output go on and take the keys still
      // to be sent.
      pump(5);
    } else {
      return;
    }
  }
}

void PtyScreen::resize(int rows, int columns) {
  pump(20);  // what came at the old size first
  struct winsize ws {};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(columns);
  ioctl(master_, TIOCSWINSZ, &ws);
  screen.resize(rows, columns);
}

// forkpty leaves the parent just the master, so the slave is opened by name for the query.
// O_NOCTTY stops it from becoming the test's controlling terminal.
struct termios PtyScreen::mode() const {
  struct termios t {};
  int slave = open(ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave >= 0) {
    tcgetattr(slave, &t);
    close(slave);
  }
  return t;
}

// The end time is fixed at entry: if bytes come after 5 ms of pump(20), it polls again for the
// remaining 15. Once time is up it polls with 0, so bytes already waiting are still taken.
void PtyScreen::pump(int ms) {
  int64_t end = nowMs() + ms;
  for (;;) {
    int64_t left = end - nowMs();
    struct pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, left > 0 ? static_cast<int>(left) : 0) <= 0) return;
    char buf[4096];
    ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0) return;  // EIO once the program and every child are gone
    screen.replay(buf, static_cast<size_t>(n));
    received.append(buf, static_cast<size_t>(n));
  }
}

// The screen is searched row by row, so a text that wraps onto the next row is not found. It is
// looked at before the first pump, so a text already there succeeds even with a timeout of 0.
bool PtyScreen::waitFor(const std::string& wanted, int timeoutMs) {
  int64_t end = nowMs() + timeoutMs;
  do {
    for (int r = 0; r < screen.height; ++r) {
      if (row(r).find(wanted) != std::string::npos) return true;
    }
    pump(20);
  } while (nowMs() < end);
  return false;
}

size_t PtyScreen::waitForOutput(const std::string& text, size_t from, int timeoutMs) {
  int64_t end = nowMs() + timeoutMs;
  do {
    const size_t at = received.find(text, from);
    // The position after the match can be the next call's from: "OK" found at 3 gives 5, so the
    // same "OK" is not matched twice.
    if (at != std::string::npos) return at + text.size();
    pump(20);
  } while (nowMs() < end);
  return std::string::npos;
}

int PtyScreen::wait(int timeoutMs) {
  int64_t end = nowMs() + timeoutMs;
  while (!ended_) {
    pid_t got = waitpid(pid_, &status_, WNOHANG);
    if (got == pid_) {
      ended_ = true;
      break;
    }
    if (nowMs() >= end) return -2;
    // Output is read while waiting, or a program with much to draw could block on a full terminal
    // and not reach its end.
    pump(20);
  }
  // Takes what the program sent just before it ended, so screen and received are complete for the
  // test's checks.
  pump(50);
  if (WIFSIGNALED(status_)) {
    signal = WTERMSIG(status_);
    return -1;
  }
  return WEXITSTATUS(status_);
}

std::string PtyScreen::text() const {
  std::string out;
  for (int r = 0; r < screen.height; ++r) out += row(r) + "\n";
  return out;
}

}  // namespace qvx::test
