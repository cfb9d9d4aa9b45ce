// Whether a file that tells a program what to run (a menu file, a request in
// a message file) can be taken at its word: another local user must not be
// able to put words in it. And which file, in which version, was read, so a
// file that could not be deleted is not taken again.
#pragma once

#include <cstdint>

namespace qvx::dos {

class DosFile;

// Why the file open in `file` is not to be taken at its word: nullptr when
// no one but its owner and root may write it (a group it is writable by
// holds no other user) and, with `mustBeOwn`, that owner is the user or
// root and `dosPath`, the name it was opened by, is that very file, not a
// link (another user's link in a shared folder would lend their words the
// user's file). The reasons: "owned by another user", "writable by others",
// "writable by its group", "a link", "changed while read", "not open".
const char* distrustOf(const char* dosPath, const DosFile& file, bool mustBeOwn);

// Which file, and which version of it (its size and time of change).
struct FileVersion {
  uint64_t device = 0, inode = 0, size = 0;
  int64_t changedNs = 0;  // 0: none known
  bool sameFile(const FileVersion& other) const { return device == other.device && inode == other.inode; }
  bool operator==(const FileVersion&) const = default;
};

// The version of the file open in `file`; all 0 when it is not open.
FileVersion versionOf(const DosFile& file);

}  // namespace qvx::dos
