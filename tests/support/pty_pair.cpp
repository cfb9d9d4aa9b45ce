// A pseudo-terminal pair for tests; see pty_pair.h.
#include "tests/support/pty_pair.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace qvx::test {

// The order matters: the slave can be opened once grantpt and unlockpt have run on the master.
// O_NOCTTY keeps the pair from becoming the test process's controlling terminal.
PtyPair::PtyPair() {
  master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  EXPECT_GE(master, 0);
  EXPECT_EQ(grantpt(master), 0);
  EXPECT_EQ(unlockpt(master), 0);
  const char* name = ptsname(master);
  EXPECT_NE(name, nullptr);
  slaveName_ = name != nullptr ? name : "";
  slave = open(slaveName_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  EXPECT_GE(slave, 0);
  resize(25, 80);
  // Taken before the code under test gets the terminal, as inOriginalMode compares against it.
  tcgetattr(slave, &original);
}

PtyPair::~PtyPair() {
  if (slave >= 0) close(slave);
  if (master >= 0) close(master);
}

void PtyPair::resize(int rows, int columns) {
  struct winsize ws {};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(columns);
  ioctl(master, TIOCSWINSZ, &ws);
}

// A short write is a fatal failure, which leaves this function but not the test that called it.
void PtyPair::type(const std::string& bytes) {
  ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// Output counts as finished after 20 ms without a byte, so a pause longer than that inside the
// output splits it over two calls.
std::string PtyPair::drain() {
  std::string out;
  char buf[4096];
  struct pollfd p{master, POLLIN, 0};
  while (poll(&p, 1, 20) > 0 && (p.revents & POLLIN)) {
    ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

struct termios PtyPair::mode() const {
  struct termios t {};
  tcgetattr(slave, &t);
  return t;
}

bool PtyPair::inOriginalMode() const {
  struct termios t = mode();
  return t.c_lflag == original.c_lflag && t.c_iflag == original.c_iflag && t.c_oflag == original.c_oflag &&
         t.c_cflag == original.c_cflag;
}

// Only these five flags are looked at, and each must be off; other mode bits may have any value.
bool PtyPair::inScreenRawMode() const {
  struct termios t = mode();
  return (t.c_lflag & (ICANON | ECHO | ISIG)) == 0 && (t.c_iflag & (ICRNL | IXON)) == 0;
}

}  // namespace qvx::test
