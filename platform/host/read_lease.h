// A read lease on an open file (F_SETLEASE) for as long as a scope lasts:
// how the package learns whether another process has a file open for
// writing. The host grants none while any process has the file open for
// writing; while one is held, a process that opens the file for writing
// waits (until the lease is given back, at most the host's lease-break time)
// and the holder can tell (broken()). Where no lease can be had (another
// user's file, a file system without leases) the caller's other checks must
// do.
//
// SIGIO. A writer that breaks a lease makes the host send SIGIO to the
// holder, and SIGIO's default ends the program. The process has one policy
// for it, set at its first lease: a SIGIO left at its default is ignored (a
// handler that the program set stays), and a holder learns of a break by
// asking (F_GETLEASE), never from the signal. So every user of a lease (the
// print files a converter holds, the directory watch) takes it with no
// signal mask or handler of its own, and no break can end the program.
//
// Where no lease can be had, nothing else the host offers an ordinary user
// tells whether a writer still has the file open: another user's open files
// are theirs to see (/proc gives their descriptors to nobody else), and the
// lock table shows locks, not opens. What is left is the file's time: a file
// modified in the last few seconds may belong to a writer pausing between
// writes, and counts as still being written (msUntilQuiet).
#pragma once

#include <cstdint>
#include <sys/stat.h>

namespace qvx::host {

// How long a file must have been left alone, where no lease can be had, for
// its writer to count as done.
constexpr int64_t kQuietMs = 5000;
// How long until the file of status `st` has been left alone for kQuietMs
// (0: it has). A time ahead of the host's clock by less than that counts as
// just now; one further ahead was set, not written.
int64_t msUntilQuiet(const struct stat& st);

class ReadLease {
 public:
  // Asks for a read lease on `fd`, which is open for reading only.
  explicit ReadLease(int fd);
  ~ReadLease();  // gives it back; errno is kept
  ReadLease(const ReadLease&) = delete;
  ReadLease& operator=(const ReadLease&) = delete;

  enum class State {
    held,
    none,     // none to be had here: the other checks must do
    writing,  // refused: another process has the file open for writing
  };
  State state() const { return state_; }
  bool held() const { return state_ == State::held; }
  // Whether a process has opened the file for writing since the lease was
  // taken (it waits for the lease now): the file is being written after
  // all. False when no lease is held.
  bool broken() const;

 private:
  int fd_;
  State state_;
};

}  // namespace qvx::host
