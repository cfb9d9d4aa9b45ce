// The resolver's index of host directories: which names a directory holds,
// letter case aside. Programs name the same directories over and over, and
// every file they create is a name that does not exist yet: without the
// index each such case-blind lookup read the whole directory, which made a
// run over a thousand files in one directory quadratic.
//
// An index is used only while the directory's device, inode and
// modification time are what they were when it was read; this process's own
// creates, renames and deletes update it in place (the note functions). It
// keeps a 32-bit hash of each folded name, not the names, so it stays small
// in a directory of tens of thousands of case files: a hash that matches is
// confirmed, and the stored spelling found, by reading the directory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/host_entry.h"

namespace qvx::dos {

// The folded names of one directory as a multiset of hashes (open
// addressing): two spellings of one name are two members.
class FoldedNames {
 public:
  void clear();
  void add(const std::string& name);
  void remove(const std::string& name);
  // False when no name of the directory folds as `name` does; true when one
  // does, or (rarely) one whose hash is the same.
  bool mayHold(const std::string& name) const;
  size_t size() const { return used_; }

 private:
  static uint32_t hashOf(const std::string& name);
  void rehash(size_t slots);

  std::vector<uint32_t> slots_;  // kEmpty, kRemoved or a hash
  size_t used_ = 0;              // hashes
  size_t filled_ = 0;            // hashes and removed marks
};

// The stored spelling of `name` in `directory` when only a case-blind match
// has it (the match that sorts first, so the choice does not depend on the
// order the host lists them in).
bool caseBlindMatch(const host::HostEntry& directory, const std::string& name, std::string& stored);

// This process made, removed or renamed an entry: the index of its
// directory follows, and takes the directory's new time.
void noteCreated(const host::HostEntry& entry);
void noteRemoved(const host::HostEntry& entry);
void noteRenamed(const host::HostEntry& from, const host::HostEntry& to);

}  // namespace qvx::dos
