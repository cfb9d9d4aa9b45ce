// Taking a case file's bytes from the host; see case_load.h.
#include "tools/casedump/case_load.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qvx::casedump {
namespace {

// Both entry points end in readBounded, which does the reading and the size checks; they differ in
// what they refuse beforehand. A path is opened first and judged by fstat on the open descriptor,
// so what is checked is what is read. On failure bytes is left empty and error holds the cause.
const char* kindOf(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

// One byte more than the largest case file tells a file that is too big.
bool readBounded(int fd, std::string& bytes, std::string& error) {
  // The buffer takes 3183 bytes: a file of exactly 3182 ends with got at 3182 and passes, a longer
  // one fills the buffer and is refused.
  bytes.assign(kLargestCaseFile + 1, '\0');
  size_t got = 0;
  // A pipe may deliver its bytes in short pieces, so one read is not enough.
  while (got < bytes.size()) {
    ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = std::strerror(errno);
      bytes.clear();
      return false;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  bytes.resize(got);
  if (got == 0) {
    error = "empty file (0 bytes), not a case file";
    return false;
  }
  if (got > kLargestCaseFile) {
    error = "larger than any case file (more than " + std::to_string(kLargestCaseFile) + " bytes)";
    bytes.clear();
    return false;
  }
  return true;
}

}  // namespace

bool loadCaseFile(const std::string& path, std::string& bytes, std::string& error) {
  bytes.clear();
  // O_NOCTTY keeps a terminal device from becoming the controlling terminal before fstat refuses
  // it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  struct stat st {};
  bool ok = false;
  if (::fstat(fd, &st) != 0) {
    error = std::strerror(errno);
  } else if (S_ISDIR(st.st_mode)) {
    error = "is a directory, not a case file";
  } else if (!S_ISREG(st.st_mode)) {
    error = std::string(kindOf(st.st_mode)) + ", not a case file";
  } else {
    ok = readBounded(fd, bytes, error);
  }
  ::close(fd);
  return ok;
}

bool loadCaseFrom(int fd, std::string& bytes, std::string& error) {
  bytes.clear();
  if (::isatty(fd) == 1) {
    error = "a terminal, not a case file (give the case file as FILE, or send it through a pipe)";
    return false;
  }
  return readBounded(fd, bytes, error);
}

}  // namespace qvx::casedump
