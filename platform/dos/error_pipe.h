// A started program's standard error, taken through a pipe while the
// program runs, for the menu's run log; the screen never sees it.
//
// The pipe is read while the program runs, so one that writes more than a
// pipe holds never blocks on it. After the program's end what it wrote last
// is read for a short while only: a program it started may keep the pipe
// open for as long as it runs. That one is not cut off either (it would die
// of SIGPIPE at its next write): a small process of its own reads the pipe
// to its end and drops what it reads.
#pragma once

#include <cstddef>
#include <string>
#include <sys/types.h>

namespace qvx::dos {

class ErrorPipe {
 public:
  // The first bytes kept; the rest is read and dropped.
  static constexpr size_t kKept = 4096;

  ErrorPipe() = default;
  ~ErrorPipe();
  ErrorPipe(const ErrorPipe&) = delete;
  ErrorPipe& operator=(const ErrorPipe&) = delete;

  // Makes the pipe; false (errno set) when it cannot be had.
  bool open();
  // The end the program gets as its handle 2 (-1 before open).
  int programEnd() const { return write_; }
  // The program has been started (or not): the menu's copy of its end goes.
  void started();
  // Reads until `pid` has ended and gives its wait status; false when its
  // end cannot be read (status 0 then). `stopped` is called with the signal
  // whenever the program stops.
  bool waitFor(pid_t pid, int& status, void (*stopped)(int));
  // After the program's end: what it wrote last, then the pipe is let go.
  void finish();

  const std::string& text() const { return text_; }
  // More was written than kKept.
  bool cut() const { return cut_; }
  // A program it started still held the pipe when the menu stopped reading.
  bool heldOpen() const { return heldOpen_; }

 private:
  // Reads what is there now; false at the end of the pipe.
  bool readSome();
  void close();

  int read_ = -1;
  int write_ = -1;
  bool open_ = false;  // the pipe has not come to its end
  std::string text_;
  bool cut_ = false;
  bool heldOpen_ = false;
};

}  // namespace qvx::dos
