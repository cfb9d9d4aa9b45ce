// A file of a directory taken for work that must be done once and by one
// process: a converter's print file, read, converted, then deleted or
// marked as done.
//
// take() opens the very entry that a directory search listed, by its name as
// stored (never a case-blind match, never through a symbolic link, and
// without waiting: a FIFO or a device put in its place is refused, not
// read), and takes an exclusive flock on it until release(). A second
// process that opened the same file gives way, so two runs never work on one
// file; the lock dies with its process, so it never blocks anyone for long,
// and nobody ever waits for it. From then on everything goes through the
// descriptor (reading, the attributes) or through the directory's
// descriptor and the name, checked by device and inode.
//
// The change test compares the file's size and modification time with what
// they were when it was taken. Right before a delete or an attribute change
// it is made again while a read lease (F_SETLEASE) is held: the host grants
// none while another process has the file open for writing, and while one
// is held nobody can open it for writing. Where no lease can be had (a file
// of another user, some file systems) the size-and-time test stands alone.
// The lease and the process's policy for its SIGIO are host/read_lease.h's.
//
// A delete first claims the file: it renames it to a hidden name of its own
// in the same directory (".NAME~qvxdel" and the process number), so that a
// writer that opens the name from then on makes a new file rather than
// writing into the one being deleted; then it checks that name and unlinks
// it. A process killed between the rename and the unlink leaves the hidden
// name behind with no lock on it: recoverClaims puts such files back under
// their own names, so the next run finds them as they were.
#pragma once

#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "platform/host/host_entry.h"
#include "platform/host/read_lease.h"

namespace qvx::dos {

class HeldFile {
 public:
  HeldFile() = default;
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  ~HeldFile() { release(); }

  enum class Taken {
    held,        // open and locked: the work may begin
    gone,        // no longer there under that name (another run took it)
    busy,        // another process holds it
    notRegular,  // a symbolic link, a FIFO, a device or a directory
    failed,      // cannot be opened (errno set)
  };
  // `dosDirectory` as programs put it before a file name ("", "X:" or a path
  // ending in a separator); `name` as the directory search returned it.
  Taken take(const char* dosDirectory, const std::string& name);
  void release();

  int fd() const { return fd_; }
  // As the file was when taken.
  uint64_t size() const { return static_cast<uint64_t>(taken_.st_size); }
  uint8_t attributes() const;

  enum class Check {
    unchanged,
    changed,  // its size or time differ from when it was taken
    writing,  // another process has it open for writing
  };
  Check check();

  enum class Outcome {
    done,
    gone,     // it is no longer in the directory: nothing was touched
    changed,  // as check() says; nothing was touched
    writing,
    failed,   // errno set; the file is as it was
  };
  // Deletes the file, claimed first (above).
  Outcome remove();
  // Sets read-only, hidden, system and archive (attributes.h) of the file.
  Outcome setAttributes(uint8_t attributes);

 private:
  bool isTaken(const struct stat& st) const;
  Check compare() const;
  Outcome removeWithin(const host::ReadLease& lease);
  void putBack(const host::HostEntry& hidden);

  int fd_ = -1;
  host::HostEntry entry_;  // its directory, open, and its name
  struct stat taken_ {};
};

// A file that a run killed while it deleted it left under its hidden name,
// and that cannot have its own name back because another file holds it.
struct KeptClaim {
  std::string hiddenName;
  std::string ownName;
};

// Puts every file that a killed run left under a hidden name in the
// directory back under its own name (only those that no live process
// holds). Those whose name another file took meanwhile stay hidden and are
// listed in `kept`; a later run puts them back once the name is free.
void recoverClaims(const char* dosDirectory, std::vector<KeptClaim>& kept);

}  // namespace qvx::dos
