// Reading a file through a DOS path, in text or binary mode. A failure to
// open returns false with errno set, so strerror gives the standard message
// ("No such file or directory", "Permission denied").
//
// Only a regular file is read: the open neither waits (a FIFO put in a
// file's place would block it for ever) nor takes a terminal, and a FIFO,
// a device (a link to /dev/zero would read zeros for ever) or a directory
// is refused with EACCES, as DOS answers "access denied". A read ends at
// the size the file had when it was opened, so a file that someone keeps
// writing cannot keep a reader going.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qvx::dos {

// A file open for reading, one byte at a time through a buffer. In text mode
// ("rt") CR LF reads as LF and a Ctrl-Z byte ends the file; binary mode reads
// the bytes as they are. Can also read from memory (tests and fuzzers).
class DosFile {
 public:
  DosFile() = default;
  DosFile(const DosFile&) = delete;
  DosFile& operator=(const DosFile&) = delete;
  ~DosFile();

  [[nodiscard]] bool open(const char* dosPath, bool textMode);
  // Reads through `fd`, a regular file open for reading that the caller
  // keeps (close() leaves it open), up to `limit` bytes from where it is.
  void readFrom(int fd, bool textMode, uint64_t limit);
  // Reads `size` bytes at `data`, which must outlive the reads.
  void openMemory(const void* data, size_t size, bool textMode);
  void close();
  bool isOpen() const { return fd_ >= 0 || memory_ != nullptr; }
  // The host descriptor read through (-1 for memory or when shut), for the
  // checks of file_trust.h on the very file read.
  int descriptor() const { return fd_; }

  // The next byte (0..255), or -1 at the end of the file. A byte that text
  // mode leaves as it is comes straight from the buffer.
  int getByte() {
    if (pos_ < len_ && pending_ < 0) {
      unsigned char c = buffer_[pos_];
      if (!text_ || (c != '\r' && c != kCtrlZ)) {
        ++pos_;
        return c;
      }
    }
    return slowGetByte();
  }
  // Buffered bytes ahead that getByte would return as they are (in text
  // mode up to the next CR or Ctrl-Z; a few hundred at most), for readers
  // that take a run of bytes at a time; consume(n) takes n of them. None
  // (n = 0) when the next byte must come through getByte.
  const unsigned char* plainBytes(size_t& n) const;
  void consume(size_t n) { pos_ += n; }

  // True once a read has run into the end of the file (the C library's
  // end-of-file indicator).
  bool atEnd() const { return atEnd_; }

 private:
  static constexpr unsigned char kCtrlZ = 0x1A;
  int slowGetByte();
  int rawByte();
  bool fill();

  int fd_ = -1;
  bool ownsFd_ = false;
  uint64_t left_ = 0;  // bytes the file may still give
  const unsigned char* memory_ = nullptr;
  const unsigned char* buffer_ = nullptr;
  size_t pos_ = 0;
  size_t len_ = 0;
  bool text_ = false;
  bool atEnd_ = false;
  bool ctrlZ_ = false;
  int pending_ = -1;  // byte read ahead after a CR in text mode
  unsigned char storage_[65536];
};

}  // namespace qvx::dos
