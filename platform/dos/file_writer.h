// Writing a file through a DOS path: its data put on disk, then the file
// placed under its name without ever replacing. Failures return false with
// errno set, so strerror gives the standard message ("No such file or
// directory", "No space left on device").
#pragma once

#include <cstddef>

#include "platform/host/host_entry.h"

namespace qvx::dos {

// A file written in binary mode under a temporary name beside the name it
// is for, and put in place under that name only once it is complete and on
// disk, never replacing anything there: a run that dies half-way leaves no
// short file under the real name, and two writers never share one file.
// The temporary name is hidden (a leading "."), ends in "~qvx" and the
// process number, and is created exclusively, so it never follows a link;
// a number of the writer's own before the mark keeps apart the temporaries
// of many writers for one name, as a batch has them.
//
// Many files written together (a batch) share the syncs: finishWriting
// flushes a file and starts its write-back, so that its data goes to the
// disk while the next is written; sync then waits for it, and placeUnsynced
// renames it into place, leaving the directory's sync (syncDirectory) to
// the caller, one for all the names (a file written alone is a batch of
// one).
class DosWriter {
 public:
  DosWriter() = default;
  DosWriter(const DosWriter&) = delete;
  DosWriter& operator=(const DosWriter&) = delete;
  ~DosWriter();  // removes a temporary file that was not put in place

  // Creates the temporary file for `dosPath` (a stale one of this process
  // number goes first: that process is gone).
  [[nodiscard]] bool create(const char* dosPath);
  [[nodiscard]] bool write(const void* data, size_t size);
  // Flush and start the write-back; the file stays open for sync. After a
  // failure the temporary file is removed.
  [[nodiscard]] bool finishWriting();
  // After finishWriting: fsync, close. After a failure the temporary file
  // is removed.
  [[nodiscard]] bool sync();
  // After sync: renames the file to its name without replacing (EEXIST
  // when the name is taken, by a link too). The new name is not on disk
  // until its directory is synced (syncDirectory); only then may anything
  // rely on it (a print file be deleted). After a failure nothing is left
  // under either name.
  [[nodiscard]] bool placeUnsynced();

 private:
  bool flush();
  // The buffer written out; after a failure the file is closed and removed.
  bool flushOrDrop();
  void discard();

  int fd_ = -1;
  host::HostEntry target_;     // the name the file is for
  host::HostEntry temporary_;  // while hasTemporary_
  bool hasTemporary_ = false;
  size_t used_ = 0;
  unsigned char buffer_[8192];
};

// Puts the names given in a directory since its last sync on disk (fsync
// of the directory). A host that cannot sync a directory (EINVAL) counts as
// done.
[[nodiscard]] bool syncDirectory(const char* dosDirectory);

// Removes the temporary files that writers of runs that died left in a
// directory. Only while no other writer can be using the directory (see
// DirectoryLock).
void removeLeftOverTemporaries(const char* dosDirectory);

}  // namespace qvx::dos
