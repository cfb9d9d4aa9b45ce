// Reading files; see file_reader.h.
#include "platform/dos/file_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos/drives.h"
#include "platform/host/faults.h"
#include "platform/host/host_entry.h"

namespace qvx::dos {

// Delivers a file or a block of memory byte by byte through one view: buffer_, pos_ and len_. open
// checks the file, hands it to readFrom and then takes ownership of the descriptor. getByte serves
// plain bytes inline and leaves CR, Ctrl-Z, read-ahead bytes and an empty buffer to slowGetByte,
// which refills through rawByte and fill. Memory has no descriptor, so fill reports its end as
// soon as the buffer is used up.
DosFile::~DosFile() { close(); }

bool DosFile::open(const char* dosPath, bool textMode) {
  close();
  host::HostEntry at;
  if (!locate(dosPath, at, Lookup::asGiven)) return false;
  if (host::faultNow(host::FaultOp::open)) return false;
  constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  int fd = ::openat(at.dirFd(), at.name.c_str(), kFlags);
  if (fd < 0 && retryCaseBlind(at)) fd = ::openat(at.dirFd(), at.name.c_str(), kFlags);
  if (fd < 0) return false;
  // The opened descriptor is examined, not the name, so the file checked is the one that will be
  // read.
  struct stat st;
  bool known = fstat(fd, &st) == 0;
  if (!known || !S_ISREG(st.st_mode)) {
    int error = known ? EACCES : errno;
    ::close(fd);
    errno = error;
    return false;
  }
  readFrom(fd, textMode, static_cast<uint64_t>(st.st_size));
  // Set only after readFrom, which clears it for callers that keep their own descriptor.
  ownsFd_ = true;
  return true;
}

void DosFile::readFrom(int fd, bool textMode, uint64_t limit) {
  close();
  fd_ = fd;
  ownsFd_ = false;
  left_ = limit;
  text_ = textMode;
  buffer_ = storage_;
}

void DosFile::openMemory(const void* data, size_t size, bool textMode) {
  close();
  memory_ = static_cast<const unsigned char*>(data);
  buffer_ = memory_;
  len_ = size;
  text_ = textMode;
}

void DosFile::close() {
  if (fd_ >= 0 && ownsFd_) ::close(fd_);
  fd_ = -1;
  ownsFd_ = false;
  left_ = 0;
  memory_ = nullptr;
  buffer_ = nullptr;
  pos_ = len_ = 0;
  atEnd_ = ctrlZ_ = false;
  pending_ = -1;
}

bool DosFile::fill() {
  if (fd_ < 0 || left_ == 0) return false;
  size_t want = left_ < sizeof storage_ ? static_cast<size_t>(left_) : sizeof storage_;
  for (;;) {
    ssize_t n = ::read(fd_, storage_, want);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;  // a read error reads as the end, as getc does
    pos_ = 0;
    len_ = static_cast<size_t>(n);
    left_ -= len_;
    return true;
  }
}

const unsigned char* DosFile::plainBytes(size_t& n) const {
  n = 0;
  // A pending byte comes before anything in the buffer, so no run may be offered until getByte has
  // returned it.
  if (pending_ >= 0 || pos_ >= len_) return nullptr;
  // A line's worth at a time, so that looking ahead costs no more than the
  // reading.
  constexpr size_t kRun = 256;
  const unsigned char* run = buffer_ + pos_;
  size_t ahead = std::min(len_ - pos_, kRun);
  if (!text_) {
    n = ahead;
    return run;
  }
  // The second search covers only what the first left: for "ab", CR, "c", Ctrl-Z, the run shrinks
  // from 5 to 2 at the CR, and Ctrl-Z is then sought in those 2 bytes.
  for (unsigned char stop : {static_cast<unsigned char>('\r'), kCtrlZ}) {
    const void* at = std::memchr(run, stop, ahead);
    if (at != nullptr) ahead = static_cast<size_t>(static_cast<const unsigned char*>(at) - run);
  }
  n = ahead;
  return run;
}

int DosFile::rawByte() {
  if (pos_ >= len_ && !fill()) return -1;
  return buffer_[pos_++];
}

int DosFile::slowGetByte() {
  if (!isOpen() || ctrlZ_) {
    atEnd_ = true;
    return -1;
  }
  int c;
  if (pending_ >= 0) {
    c = pending_;
    pending_ = -1;
  } else {
    c = rawByte();
  }
  if (c < 0) {
    atEnd_ = true;
    return -1;
  }
  if (!text_) return c;
  if (c == kCtrlZ) {
    ctrlZ_ = atEnd_ = true;
    pos_ = len_;  // nothing after it is read
    return -1;
  }
  if (c == '\r') {
    // Going through rawByte lets a CR LF pair split across two buffer fills still read as one LF.
    int next = rawByte();
    if (next == '\n') return '\n';
    // Kept rather than returned, as it may itself be a CR: CR CR LF gives CR first, then the
    // pending CR pairs with the LF and gives LF.
    pending_ = next;  // at the end (-1) the next call reads the end again
    return '\r';
  }
  return c;
}

}  // namespace qvx::dos
