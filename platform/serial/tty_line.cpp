// A serial line on a host tty; see tty_line.h.
#include "platform/serial/tty_line.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/host/clock.h"

namespace qvx::serial {
namespace {

struct Speed {
  uint32_t baud;
  speed_t code;
};
constexpr Speed kSpeeds[] = {
    {50, B50},       {75, B75},       {110, B110},     {134, B134},     {150, B150},   {200, B200},
    {300, B300},     {600, B600},     {1200, B1200},   {1800, B1800},   {2400, B2400}, {4800, B4800},
    {9600, B9600},   {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200},
};

// The host speed nearest to `baud`, measured by ratio, as the standard
// speeds go up in steps of about two.
speed_t speedCode(uint32_t baud) {
  auto hi = [](uint64_t a, uint64_t b) { return a > b ? a : b; };
  auto lo = [](uint64_t a, uint64_t b) { return a < b ? a : b; };
  const Speed* best = &kSpeeds[0];
  for (const Speed& s : kSpeeds) {
    // s is nearer when hi(s, baud) / lo(s, baud) < hi(best, baud) / lo(best, baud).
    if (hi(s.baud, baud) * lo(best->baud, baud) < hi(best->baud, baud) * lo(s.baud, baud)) best = &s;
  }
  return best->code;
}

uint32_t baudOf(speed_t code) {
  for (const Speed& s : kSpeeds)
    if (s.code == code) return s.baud;
  return 9600;
}

tcflag_t sizeFlag(uint8_t bits) {
  switch (bits) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    default: return CS8;
  }
}

void makeRaw(struct termios& t) {
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF |
                                      IXANY | INPCK);
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  // CLOCAL: reads and writes work without carrier, since the program looks
  // at DCD itself. No HUPCL: the kernel would drop DTR when the program
  // ends and so hang up the modem between two runs, which the PC's
  // controller never did on its own.
  t.c_cflag &= ~static_cast<tcflag_t>(HUPCL);
  t.c_cflag |= CREAD | CLOCAL;
#ifdef CRTSCTS
  // The program drives RTS and watches CTS itself.
  t.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
#endif
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
}

void applyFormat(struct termios& t, const LineFormat& f) {
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | PARENB | PARODD);
#ifdef CMSPAR
  t.c_cflag &= ~static_cast<tcflag_t>(CMSPAR);
#endif
  t.c_cflag |= sizeFlag(f.dataBits);
  if (f.stopBits > 1) t.c_cflag |= CSTOPB;
  switch (f.parity) {
    case Parity::none: break;
    case Parity::odd: t.c_cflag |= PARENB | PARODD; break;
    case Parity::even: t.c_cflag |= PARENB; break;
    // Stick parity where the host has it; elsewhere the nearest is even
    // (space) or odd (mark) parity, which is right for half the bytes.
    case Parity::mark:
      t.c_cflag |= PARENB | PARODD;
#ifdef CMSPAR
      t.c_cflag |= CMSPAR;
#endif
      break;
    case Parity::space:
      t.c_cflag |= PARENB;
#ifdef CMSPAR
      t.c_cflag |= CMSPAR;
#endif
      break;
  }
  speed_t code = speedCode(f.baud);
  cfsetispeed(&t, code);
  cfsetospeed(&t, code);
}

int64_t nowMs() {
  int64_t ms = 0;
  host::clock().monotonicMs(ms);
  return ms;
}

}  // namespace

bool TtyLine::open(const char* path) {
  close();
  // O_NONBLOCK: opening a serial device waits for carrier otherwise, and
  // every read and write of the controller model must answer at once.
  int fd = ::open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct termios t;
  if (tcgetattr(fd, &t) != 0) {
    int saved = errno;
    ::close(fd);
    errno = saved;
    return false;
  }
  makeRaw(t);
  LineFormat f;
  f.baud = baudOf(cfgetospeed(&t));
  applyFormat(t, f);
  if (tcsetattr(fd, TCSANOW, &t) != 0) {
    int saved = errno;
    ::close(fd);
    errno = saved;
    return false;
  }
  fd_ = fd;
  applied_ = f;
  modemControl_ = true;
  sentSinceConfigure_ = false;
  dtr_ = rts_ = -1;
  return true;
}

void TtyLine::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

// Bytes still queued would otherwise leave at the new speed or framing and
// reach the modem garbled. TIOCOUTQ counts what the driver still holds; after
// that the last character may still be in the chip's shift register (and some
// drivers corrupt it when the port is reconfigured at once), so two more
// character times pass. The wait is bounded: a line held back by the device
// must not hang the program.
void TtyLine::drain() {
  uint32_t charMs = 11000 / (applied_.baud == 0 ? 1 : applied_.baud) + 1;  // 11 bits at most per character
  int queued = 0;
  if (ioctl(fd_, TIOCOUTQ, &queued) != 0) queued = 0;
  int64_t limit = nowMs() + static_cast<int64_t>(queued) * charMs + 1000;
  while (queued > 0 && nowMs() < limit) {
    host::clock().sleepMs(charMs);
    if (ioctl(fd_, TIOCOUTQ, &queued) != 0) queued = 0;
  }
  host::clock().sleepMs(2 * charMs);
}

void TtyLine::configure(const LineFormat& format) {
  if (fd_ < 0 || format == applied_) return;
  if (sentSinceConfigure_) drain();
  struct termios t;
  if (tcgetattr(fd_, &t) != 0) return;
  applyFormat(t, format);
  if (tcsetattr(fd_, TCSANOW, &t) == 0) applied_ = format;
  sentSinceConfigure_ = false;
}

int TtyLine::receive() {
  if (fd_ < 0) return -1;
  unsigned char byte = 0;
  for (;;) {
    ssize_t n = ::read(fd_, &byte, 1);
    if (n == 1) return byte;
    if (n < 0 && errno == EINTR) continue;
    return -1;
  }
}

bool TtyLine::transmit(uint8_t byte) {
  if (fd_ < 0) return false;
  for (;;) {
    ssize_t n = ::write(fd_, &byte, 1);
    if (n == 1) {
      sentSinceConfigure_ = true;
      return true;
    }
    if (n < 0 && errno == EINTR) continue;
    return false;
  }
}

bool TtyLine::transmitReady() {
  if (fd_ < 0) return false;
  struct pollfd p{fd_, POLLOUT, 0};
  return poll(&p, 1, 0) == 1 && (p.revents & POLLOUT) != 0 && (p.revents & (POLLERR | POLLHUP)) == 0;
}

bool TtyLine::transmitIdle() {
  int queued = 0;
  return fd_ < 0 || ioctl(fd_, TIOCOUTQ, &queued) != 0 || queued == 0;
}

// A device without modem-control lines (a pseudo-terminal, a bare adapter)
// reads as a three-wire cable with the handshake lines looped back on at the
// plug: CTS, DSR and DCD on, as a DOS emulator presents such a port, so a
// program waiting for the modem's handshake is not held up by a line that
// does not exist.
uint8_t TtyLine::modemLines() {
  constexpr uint8_t kNoModemLines = kLineCts | kLineDsr | kLineDcd;
  if (fd_ < 0) return 0;
  if (!modemControl_) return kNoModemLines;
  int bits = 0;
  if (ioctl(fd_, TIOCMGET, &bits) != 0) {
    if (errno == ENOTTY || errno == EINVAL) modemControl_ = false;
    return modemControl_ ? 0 : kNoModemLines;
  }
  uint8_t lines = 0;
  if (bits & TIOCM_CTS) lines |= kLineCts;
  if (bits & TIOCM_DSR) lines |= kLineDsr;
  if (bits & TIOCM_RI) lines |= kLineRi;
  if (bits & TIOCM_CD) lines |= kLineDcd;
  return lines;
}

void TtyLine::setModemControl(bool dtr, bool rts) {
  if (fd_ < 0 || !modemControl_) return;
  // The programs set the control register before every character; only
  // changes go to the device.
  int wantDtr = dtr ? 1 : 0, wantRts = rts ? 1 : 0;
  int on = 0, off = 0;
  if (wantDtr != dtr_) (dtr ? on : off) |= TIOCM_DTR;
  if (wantRts != rts_) (rts ? on : off) |= TIOCM_RTS;
  if ((on != 0 && ioctl(fd_, TIOCMBIS, &on) != 0) || (off != 0 && ioctl(fd_, TIOCMBIC, &off) != 0)) {
    if (errno == ENOTTY || errno == EINVAL) modemControl_ = false;
    dtr_ = rts_ = -1;
    return;
  }
  dtr_ = wantDtr;
  rts_ = wantRts;
}

void TtyLine::setBreak(bool on) {
  if (fd_ >= 0) ioctl(fd_, on ? TIOCSBRK : TIOCCBRK);
}

}  // namespace qvx::serial
