// Files through DOS paths: reading in text or binary mode, writing with a
// release that puts the data on disk, delete, and a rename that never
// replaces. Failures return false with errno set, so strerror gives the
// standard message ("No such file or directory", "No space left on device").
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/host/host_entry.h"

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

// A file written in binary mode under a temporary name beside the name it
// is for, and put in place under that name only once it is complete and on
// disk, never replacing anything there: a run that dies half-way leaves no
// short file under the real name, and two writers never share one file.
// The temporary name is hidden (a leading "."), ends in "~qvx" and the
// process number, and is created exclusively, so it never follows a link.
class DosWriter {
 public:
  DosWriter() = default;
  DosWriter(const DosWriter&) = delete;
  DosWriter& operator=(const DosWriter&) = delete;
  ~DosWriter();  // removes a temporary file that was not put in place

  // Creates the temporary file for `dosPath` (a stale one of this process
  // number goes first: that process is gone).
  bool create(const char* dosPath);
  bool write(const void* data, size_t size);
  // Flush, fsync, close. After a failure the temporary file is removed.
  bool release();
  // Renames the released file to its name without replacing (EEXIST when
  // the name is taken, by a link too) and syncs the directory, so a true
  // result means the data and its name are on disk (a print file may then
  // be deleted without risk). After a failure nothing is left under either
  // name.
  bool place();

 private:
  bool flush();
  void discard();

  int fd_ = -1;
  host::HostEntry target_;     // the name the file is for
  host::HostEntry temporary_;  // while hasTemporary_
  bool hasTemporary_ = false;
  size_t used_ = 0;
  unsigned char buffer_[8192];
};

// Removes the temporary files that writers of runs that died left in a
// directory. Only while no other writer can be using the directory (see
// DirectoryLock).
void removeLeftOverTemporaries(const char* dosDirectory);

// An advisory lock on a directory, so that one run at a time writes there;
// held until release or the end of the process (it dies with it).
class DirectoryLock {
 public:
  enum class Result { taken, busy, failed };
  DirectoryLock() = default;
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;
  ~DirectoryLock() { release(); }

  // Takes the lock without waiting; busy when another process holds it,
  // failed (errno set) when the directory cannot be opened or locked.
  Result tryTake(const char* dosDirectory);
  // Waits for the lock that tryTake found busy.
  bool wait();
  bool held() const { return held_; }
  void release();

 private:
  int fd_ = -1;
  bool held_ = false;
};

// True when the path names a directory (through a link too); otherwise false
// with errno ENOENT or ENOTDIR.
bool directoryExists(const char* dosPath);

// What a path names, looking at a symbolic link itself, not where it points.
enum class EntryKind { none, directory, other };
EntryKind entryKind(const char* dosPath);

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
