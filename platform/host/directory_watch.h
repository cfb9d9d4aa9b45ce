// Watching a directory for files that are complete, so a program can take
// each file as it arrives without ever taking one half-written (the
// converters' --watch).
//
// A file is reported once its writer has closed it after writing, once it
// was moved into the directory whole (renamed there from elsewhere), once it
// was linked in (a hard link, or a link and an unlink, as some tools move
// files), or once its attributes changed (a file sent through again by
// setting its archive attribute), never while some process still holds it
// open for writing. That last test asks the host for a read lease, which it
// refuses while the file is open for writing; where no lease can be had
// (another user's file, a file system without leases) a file modified in the
// last few seconds counts as still being written (host::msUntilQuiet), and
// the watch looks at it again once it has been left alone that long. Entries
// that are not regular files (links, FIFOs) are reported as they stand,
// unopened, for the caller to refuse. The caller may ask for a name to be
// looked at again later (lookAgain), for what no event will tell: a file
// that another process held when the caller came to it, or whose work
// failed and is to be tried again. A directory emptied meanwhile is still watched; one that itself
// goes away (deleted, moved, its file system unmounted) is reported as gone,
// a deletion by its parent's event, since the directory's own comes only
// once no descriptor holds it any more.
// When the host's queue of events overflowed, the directory is listed afresh
// and every complete file in it is reported.
//
// Stop signals (SIGTERM, SIGINT) end a wait instead of the program: they are
// blocked while the watch lasts and read as data, so no handler runs and the
// caller ends at a point of its choosing, with nothing half-done. One that
// comes after the last wait is taken with the watch when it ends (so giving
// the signal mask back does not end the program by it on its way out); a
// caller that must know asks stopRequested first.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/host/host_entry.h"
#include "platform/host/signal_cleanups.h"

namespace qvx::host {

// What a wait found. Several things may come together.
struct WatchNews {
  // Names in the directory, in the order they came, each once.
  std::vector<std::string> files;
  // Events were lost (the host's queue overflowed): `files` is the whole
  // directory as listed afresh.
  bool relisted = false;
  // The directory itself went away; every later wait says so again.
  bool gone = false;
  // The stop signal that came (0: none); every later wait says so again.
  int stopSignal = 0;

  bool empty() const { return files.empty() && !relisted && !gone && stopSignal == 0; }
};

// Which names are of interest (nullptr: all); the others are never opened.
using NameFilter = std::function<bool(const char* name)>;

class DirectoryWatch {
 public:
  virtual ~DirectoryWatch() = default;
  // Waits up to `timeoutMs` (-1: for as long as it takes) for news, then
  // takes all there is. True with `news` cleared and filled (empty only
  // after a timeout); false (errno set) when the watch cannot be read.
  virtual bool wait(int timeoutMs, WatchNews& news) = 0;
  // Reports `name` again, as an event for it would, once `afterMs` have
  // passed (replacing an earlier request for it; an event for it meanwhile
  // reports it at once and ends the request).
  virtual void lookAgain(const std::string& name, int afterMs) = 0;
  // The stop signal that has come so far (0: none), without waiting; for a
  // caller part-way through a long piece of work.
  virtual int stopRequested() = 0;
};

// Watches `directory` from now on: every file completed after this call is
// reported (one completed before it is the caller's own listing's). `stopOn`
// names the stop signals. nullptr (errno set) when the directory cannot be
// opened or watched (ENOTDIR, ENOENT, EMFILE, ENOSPC when the host's watch
// limit is reached).
std::unique_ptr<DirectoryWatch> watchDirectory(const HostEntry& directory, SignalSet stopOn,
                                               NameFilter accept = nullptr);

// A watch under the test's control: each wait hands out the next news of
// `script`, passed through the watch's filter; once the script is used up, a
// stop (by `pendingStop`, or else SIGTERM), so a loop over the waits ends.
class FakeDirectoryWatch : public DirectoryWatch {
 public:
  bool wait(int timeoutMs, WatchNews& news) override;
  void lookAgain(const std::string& name, int afterMs) override;
  int stopRequested() override;

  std::deque<WatchNews> script;
  int pendingStop = 0;        // what stopRequested says
  std::vector<int> timeouts;  // what each wait was given
  // What each lookAgain asked for, in order.
  std::vector<std::pair<std::string, int>> lookedAgain;
  NameFilter accept;          // the filter of the watchDirectory call that handed it out
  int watches = 0;            // how many watchDirectory calls handed it out
};

// The next watchDirectory calls hand out `fake` (not owned) instead of
// watching the host; nullptr puts the host back.
void setDirectoryWatchFake(FakeDirectoryWatch* fake);

}  // namespace qvx::host
