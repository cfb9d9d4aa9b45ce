// The pseudo-terminal pair; see pseudo_terminal.h.
#include "platform/serial/pseudo_terminal.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace qvx::serial {

// Creates a linked master and slave, then moves bytes through the master while another opener uses
// the slave's path. open() must succeed before the other calls; it keeps both descriptors in
// members, so after a failure midway the destructor still closes what was opened.
PseudoTerminal::~PseudoTerminal() {
  if (slave_ >= 0) ::close(slave_);
  if (master_ >= 0) ::close(master_);
}

bool PseudoTerminal::open() {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0) return false;
  const char* name = nullptr;
  // The slave cannot be opened before grantpt and unlockpt; ptsname returns static storage, hence
  // the copy into path_.
  if (grantpt(master_) != 0 || unlockpt(master_) != 0 || (name = ptsname(master_)) == nullptr) return false;
  path_ = name;
  slave_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (slave_ < 0) return false;
  struct termios t;
  if (tcgetattr(slave_, &t) != 0) return false;
  t.c_iflag = 0;
  t.c_oflag = 0;
  t.c_lflag = 0;
  t.c_cflag = (t.c_cflag & ~static_cast<tcflag_t>(CSIZE | PARENB)) | CS8 | CREAD | CLOCAL;
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  return tcsetattr(slave_, TCSANOW, &t) == 0;
}

int PseudoTerminal::read(uint8_t* buffer, size_t size, int timeoutMs) {
  struct pollfd p{master_, POLLIN, 0};
  int ready;
  while ((ready = poll(&p, 1, timeoutMs)) < 0 && errno == EINTR) {
  }
  // A hang-up without POLLIN counts as nothing received; -1 needs a failed poll or read.
  if (ready <= 0 || (p.revents & POLLIN) == 0) return ready < 0 ? -1 : 0;
  ssize_t n;
  while ((n = ::read(master_, buffer, size)) < 0 && errno == EINTR) {
  }
  return n < 0 ? -1 : static_cast<int>(n);
}

bool PseudoTerminal::write(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    // If 3 of 10 bytes were taken, the next pass sends 7 from offset 3.
    done += static_cast<size_t>(n);
  }
  return true;
}

int PseudoTerminal::waitingAtSlave() const {
  int n = 0;
  return ioctl(slave_, FIONREAD, &n) == 0 ? n : -1;
}

}  // namespace qvx::serial
