// The names of host directories, read once and kept: which names a
// directory holds, exactly and letter case aside. Programs ask the same
// directory for names over and over: a converter searches its source for
// each pattern and for the claims left there, and its destination for the
// temporaries left there, for every name it creates (a case-blind lookup
// of a name that is not there yet) and for the free names to move case
// files aside to. One reading of a directory serves them all, for as long
// as it is known to be current:
//   - by the directory's device, inode and modification time, while a
//     descriptor of it is open (the one it was read through, or another
//     open meanwhile: its inode cannot pass to another directory then). A
//     change of this process's own (OwnChange) updates the index in place
//     and lets it take the directory's new time, but only when the index
//     was current right before the change, so that what another program
//     changed since the reading is not taken for ours;
//   - or, while the directory is followed (FollowedNames), by the changes
//     the host tells of, anyone's; when some were lost, it is read afresh.
// An index that is not known to be current is read afresh when next used.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/dos/folder_names.h"
#include "platform/host/directory_follow.h"
#include "platform/host/host_entry.h"

namespace qvx::dos {

// What `directory` holds, from its index, read now unless it is known to be
// current; nullptr (errno set) when it cannot be read. `generation`, when
// given, gets a number that changes whenever the index gains a name, so a
// caller can tell whether anything came since it last looked. The names
// are the index's own: to be used at once, before anything else reads a
// directory or changes one.
const FolderNames* indexedNames(const host::HostEntry& directory, uint64_t* generation = nullptr);

// The stored spelling of `name` in `directory` when only a case-blind match
// has it.
bool caseBlindMatch(const host::HostEntry& directory, const std::string& name, std::string& stored);

// A change of this process's own to the entries of a directory: made after
// it is constructed (which looks whether the index is current) and told
// once made. The index follows it; it takes the directory's new time only
// when it was current before the change.
class OwnChange {
 public:
  // `entry`: what the change makes, removes or renames (for a rename, its
  // target too, which may lie in another directory).
  explicit OwnChange(const host::HostEntry& entry);
  OwnChange(const host::HostEntry& from, const host::HostEntry& to);

  void created(const host::HostEntry& entry);
  void removed(const host::HostEntry& entry);
  void renamed(const host::HostEntry& from, const host::HostEntry& to);

 private:
  struct Before {
    uint64_t reading = 0;  // the index's reading that was current then (0: none)
  };
  static Before look(const host::HostEntry& entry);
  // `change` is told whether a name it adds may be there already (when the
  // index was not current before, or is followed), and says whether the
  // names gained one.
  static void apply(const host::HostEntry& entry, const Before& before,
                    const std::function<bool(FolderNames&, bool mayBeThere)>& change);
  Before at_, to_;
};

// Keeps the index of one directory current, for as long as it follows it,
// by the changes the host tells of (host/directory_follow.h): the
// directory is read once when the follow begins, and again only when
// changes were lost.
class FollowedNames {
 public:
  FollowedNames() = default;
  FollowedNames(const FollowedNames&) = delete;
  FollowedNames& operator=(const FollowedNames&) = delete;
  ~FollowedNames() { stop(); }

  // Follows the directory that `dosDirectory` names now (a held one
  // itself; "" the current directory), unless it follows that very one
  // already. False (errno set) when it cannot be followed or read: its
  // index is then known current by its time alone, as any other.
  bool follow(const char* dosDirectory);
  void stop();

 private:
  std::shared_ptr<const host::OpenDirectory> dir_;
  std::unique_ptr<host::DirectoryFollow> follow_;
};

}  // namespace qvx::dos
