// Files through DOS paths: reading in text or binary mode, writing with a
// release that puts the data on disk, delete, and a rename that never
// replaces. Failures return false with errno set, so strerror gives the
// standard message ("No such file or directory", "No space left on device").
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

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

  bool open(const char* dosPath, bool textMode);
  // Reads `size` bytes at `data`, which must outlive the reads.
  void openMemory(const void* data, size_t size, bool textMode);
  void close();
  bool isOpen() const { return fd_ >= 0 || memory_ != nullptr; }

  // The next byte (0..255), or -1 at the end of the file.
  int getByte() {
    if (text_ || pos_ >= len_) return slowGetByte();
    return buffer_[pos_++];
  }
  // True once a read has run into the end of the file (the C library's
  // end-of-file indicator).
  bool atEnd() const { return atEnd_; }

 private:
  int slowGetByte();
  int rawByte();
  bool fill();

  int fd_ = -1;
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

// A file created for writing in binary mode. Writes are buffered; release()
// flushes, syncs and closes the file and syncs its directory, so a true
// result means the data and its name are on disk (a print file may then be
// deleted without risk).
class DosWriter {
 public:
  DosWriter() = default;
  DosWriter(const DosWriter&) = delete;
  DosWriter& operator=(const DosWriter&) = delete;
  ~DosWriter();

  // Creates or truncates the file.
  bool create(const char* dosPath);
  bool write(const void* data, size_t size);
  // Flush, fsync, close. After a failure the file is closed all the same.
  bool release();

 private:
  bool flush();

  int fd_ = -1;
  std::string hostPath_;
  size_t used_ = 0;
  unsigned char buffer_[8192];
};

bool deleteFile(const char* dosPath);
// Renames without ever replacing: an existing target fails with EACCES
// ("Permission denied"), as DOS reports it.
bool renameFile(const char* fromDosPath, const char* toDosPath);
// True when the path names an existing host entry of any kind.
bool pathExists(const char* dosPath);

// Zero-filled memory that the program keeps to its end; nullptr when it
// cannot be had (or a fault is planned).
void* allocateZeroed(size_t size);

}  // namespace qvx::dos
