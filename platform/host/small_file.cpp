// A small file read whole; see small_file.h.
#include "platform/host/small_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qvx::host {
namespace {

SmallFile failed(int error) {
  // `error` arrives by value, so the errno a caller passes is fixed before the close in
  // readSmallFile can change it.
  SmallFile file;
  file.outcome = SmallFile::Outcome::failed;
  file.error = error;
  return file;
}

// One byte more than the limit tells a file that is too large.
SmallFile readUpTo(int fd, size_t limit) {
  SmallFile file;
  file.bytes.assign(limit + 1, '\0');
  size_t got = 0;
  // A pipe may hand over less than asked, so reading goes on until end of input or a full buffer.
  // With a limit of 8 the buffer has 9 bytes: 8 read is a whole file, 9 is too large.
  while (got < file.bytes.size()) {
    ssize_t n = ::read(fd, file.bytes.data() + got, file.bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failed(errno);
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  file.bytes.resize(got);
  if (got > limit) {
    file.outcome = SmallFile::Outcome::tooLarge;
    file.bytes.clear();
  }
  return file;
}

}  // namespace

SmallFile readSmallFile(const std::string& path, size_t limit) {
  // O_NOCTTY keeps a terminal device at `path` from becoming the controlling terminal.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return failed(errno);
  struct stat st {};
  SmallFile file;
  // Each branch fills `file` instead of returning, so the descriptor is closed whatever the
  // outcome.
  if (::fstat(fd, &st) != 0) {
    file = failed(errno);
  } else if (kindOfMode(st.st_mode) != FileKind::regular) {
    file.outcome = SmallFile::Outcome::notRegular;
    file.kind = kindOfMode(st.st_mode);
  } else {
    file = readUpTo(fd, limit);
  }
  ::close(fd);
  return file;
}

SmallFile readSmallStandardInput(size_t limit) {
  // A closed standard input is no terminal either: it goes on to the read, which fails with EBADF.
  if (::isatty(STDIN_FILENO) == 1) {
    SmallFile file;
    file.outcome = SmallFile::Outcome::terminal;
    return file;
  }
  return readUpTo(STDIN_FILENO, limit);
}

}  // namespace qvx::host
