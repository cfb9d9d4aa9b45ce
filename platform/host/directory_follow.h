// Following the names of a directory as they come and go (over inotify), so
// that what a program knows of them stays current without reading the
// directory again: every entry made, linked, moved in or out, or removed
// there, by anyone, is handed on in the order the host saw it.
//
// Changes made after the follow began are handed on; whatever was there
// before it is the caller's own listing's, taken after the follow began, so
// that nothing falls between the two. Each name's last change tells its
// state, so a listing that overlaps changes still handed on comes right
// when they are applied after it. When the host's queue of changes
// overflowed, or the directory itself went away, changes were lost: the
// caller lists it afresh (the follow goes on from then).
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "platform/host/host_entry.h"

namespace qvx::host {

class DirectoryFollow {
 public:
  virtual ~DirectoryFollow() = default;
  // Hands on each change since the last call: the name, and whether it came
  // (true) or went. False when changes were lost (overflow), the directory
  // went away, or the host's queue cannot be read: the caller's names are
  // to be read afresh.
  virtual bool takeChanges(const std::function<void(const char* name, bool came)>& change) = 0;
};

// Follows the directory that `directory` names (an open one's "." is that
// very directory). nullptr (errno set) when it cannot be followed (ENOTDIR,
// EMFILE, ENOSPC when the host's limit of watches is reached).
std::unique_ptr<DirectoryFollow> followDirectory(const HostEntry& directory);

// Follows under the test's control: each takeChanges hands on the changes
// queued in `changes` and clears them; `lost` makes the next call say that
// changes were lost (and clears it).
class FakeDirectoryFollow : public DirectoryFollow {
 public:
  bool takeChanges(const std::function<void(const char* name, bool came)>& change) override;

  struct Change {
    std::string name;
    bool came = true;
  };
  std::deque<Change> changes;
  bool lost = false;
  int follows = 0;  // how many followDirectory calls handed it out
  int takes = 0;    // how many takeChanges calls it answered
};

// The next followDirectory calls hand out `fake` (not owned) instead of
// following the host; nullptr puts the host back.
void setDirectoryFollowFake(FakeDirectoryFollow* fake);

}  // namespace qvx::host
