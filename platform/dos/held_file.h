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
// Beside the flock a holder keeps a mark of ours: a read lock (an open file
// description's, F_OFD_SETLK) on one byte far past any file's end, taken
// before the flock. A process that finds the flock taken asks whether that
// byte is held so: a run of ours is at the file, and that is no failure;
// any other holder of the flock (a program that locks what it reads, or one
// that keeps a file from us) is named as such (Taken::locked). No program
// takes a lock of exactly that byte by accident. Where the mark cannot be
// taken (a lock that covers the whole file, a file system without such
// locks) nothing can be told, and the holder counts as a run of ours.
//
// The change test compares the file's size and modification time with what
// they were when it was taken. Right before a delete or an attribute change
// it is made again while a read lease (F_SETLEASE) is held: the host grants
// none while another process has the file open for writing, and while one
// is held nobody can open it for writing. Where no lease can be had (a file
// of another user, some file systems) a file modified in the last few
// seconds counts as still being written (host::msUntilQuiet), as its writer
// may only be pausing. The lease and the process's policy for its SIGIO are
// host/read_lease.h's.
//
// A delete first claims the file: it renames it to a hidden name of its own
// in the same directory (".NAME~qvxdel" and the file's inode number), so
// that a writer that opens the name from then on makes a new file rather
// than writing into the one being deleted; then it checks that name and
// unlinks it. The rename goes by name, and the name may hold another file
// by the time it is made (one renamed there meanwhile): such a file, like
// the one taken when it is not deleted after all, is given back its name,
// or a free name beside it when another file took that one meanwhile
// (giveBack), and never stays hidden. A process killed between the rename
// and the unlink leaves the hidden name behind with no lock on it:
// recoverClaim gives such a file its name back the same way, so the next
// run, or a watch that sees the hidden name arrive, finds it as it was. The
// number in the name tells a run's own claim (the file it was deleting)
// from any other file that happens to stand under such a name.
#pragma once

#include <cstdint>
#include <optional>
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
    busy,        // another run of ours holds it
    locked,      // another program holds its flock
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
    writing,  // another process has it open for writing, or may have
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

  // The file that the last remove() had to give back, when it is not under
  // its own name now: the one taken, or another that the claim found under
  // the name. `name` is where it is (still the hidden name when no name
  // could be had).
  struct GivenBack {
    bool taken = false;  // the very file taken, not another
    std::string ownName;
    std::string name;
  };
  const std::optional<GivenBack>& givenBack() const { return givenBack_; }

 private:
  bool isTaken(const struct stat& st) const;
  Check compare() const;
  bool writingWithout(const host::ReadLease& lease) const;
  Outcome removeWithin(const host::ReadLease& lease);
  void putBack(const host::HostEntry& hidden);

  int fd_ = -1;
  host::HostEntry entry_;  // its directory, open, and its name
  struct stat taken_ {};
  std::optional<GivenBack> givenBack_;
};

// The name a claim name hides ("WPUL0001" for ".WPUL0001~qvxdel1234"), or
// "" for a name that is no claim's.
std::string claimedName(const std::string& name);

// A file under a claim name, and what became of it.
struct Claim {
  enum class State {
    back,  // it has a name again: `name`
    held,  // a live process holds it (the run deleting it now): look again later
    kept,  // no free name could be had: it keeps the hidden one
    none,  // nothing of the kind is there (gone, or no regular file)
  };
  State state = State::none;
  std::string hiddenName;
  std::string ownName;
  std::string name;  // where it is now
  // It is the very file that the run which made the name was deleting:
  // that run was killed. Otherwise it is a file that stood under the name
  // for another reason (a claim that took the wrong file, a name copied).
  bool killedDelete = false;
};

// Gives the file under the claim name `hiddenName` in the directory its own
// name back, or a free one beside it ("WPUL0001~1", "WL0001~1.TXT") when its
// own is taken, unless a live process holds it.
Claim recoverClaim(const char* dosDirectory, const std::string& hiddenName);
// The same for every claim name the directory holds (one listing).
std::vector<Claim> recoverClaims(const char* dosDirectory);

}  // namespace qvx::dos
