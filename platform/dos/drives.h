// Drive letters, current drive and directory, and DOS path resolution.
//
// Drive letters map to host directories through QVXMOUNT ("A=/media/floppy;
// C=/"; default "C=/"; the table is host/mounts.h). A DOS path (optional "X:", "\" or "/" separators, "."
// and "..") resolves to the drive's directory joined with the components; each
// component is matched exactly first, then without regard to letter case, and
// one that does not exist keeps the case it was given (a file being created).
//
// The current drive and directory come from the host working directory (the
// drive whose directory is the longest prefix of it). Changing the current
// drive or its directory changes the host working directory, so a child
// process starts where the program put it; every other drive keeps its own
// current directory, the root at first.
//
// Failures return false with errno set to the C library's error number.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/host/host_entry.h"
#include "platform/host/mounts.h"

namespace qvx::dos {

// The drive table, which the BIOS reads too.
using host::driveMounted;
using host::driveRoot;
using host::highestMountedDrive;
using host::kDriveCount;

// Reads QVXMOUNT and the host working directory. Done on first use; tests call
// it again after changing the environment or the working directory.
void initDrives();

int currentDrive();
// Makes `drive` current and the host working directory its current directory.
[[nodiscard]] bool setCurrentDrive(int drive);
// A drive's current directory as DOS reports it: no drive letter, no leading
// "\", components separated by "\" and spelled as stored on the host ("" at
// the root).
[[nodiscard]] bool currentDirectory(int drive, std::string& out);
// Changes the current directory of the path's drive (the current drive when
// none is given); on the current drive the host working directory follows.
[[nodiscard]] bool changeDirectory(const char* dosPath);

// Resolves a DOS path to a host path. Fails (ENOENT) only for an unmounted
// drive; a path that does not exist still resolves, keeping the given case.
[[nodiscard]] bool resolvePath(const char* dosPath, std::string& hostPath);

// The host path that `dosPath` resolves to, with each existing component
// spelled as stored, for showing a path so that it can be used in a shell.
// A relative path that lies below the current directory stays relative.
std::string hostSpelling(const char* dosPath);

enum class Lookup;

// A directory held open for a run of work in it. While it is held, a DOS
// path whose directory part (directoryPart, dos_path.h) is the very
// text it was held by names an entry of that directory as it was when
// opened: the file services reach the entry through the held descriptor, so
// the directory's path is not resolved again for every file, and a
// directory renamed, removed or replaced (by a link, say) under that path
// meanwhile cannot send a file anywhere else. The text is "" (the current
// directory), "X:" (a drive's current directory) or a path that ends in a
// separator. A hold does not follow a change of the current directory;
// programs that hold directories do not change it.
class HeldDirectory {
 public:
  HeldDirectory() = default;
  HeldDirectory(const HeldDirectory&) = delete;
  HeldDirectory& operator=(const HeldDirectory&) = delete;
  ~HeldDirectory() { release(); }

  // False (errno set) when the text does not name a directory that can be
  // opened (EINVAL for text of another form); paths then resolve as usual.
  [[nodiscard]] bool hold(const char* dosDirectory);
  bool held() const { return dir_ != nullptr; }
  void release();

 private:
  friend bool locate(const char*, host::HostEntry&, Lookup);
  friend bool locateDirectory(const char*, host::HostEntry&);
  std::string text_;
  std::shared_ptr<const host::OpenDirectory> dir_;
};

// For the file services of this folder: where a DOS path lies for the host
// calls, as its entry in a held directory or as its resolved host path (see
// resolvePath; fails with ENOENT only for an unmounted drive). In a held
// directory the name is matched as everywhere: exactly first, then without
// regard to letter case, and a new name keeps its case. A service on an
// entry that must exist may instead take the name as given (asGiven): its
// own host call is then the exact match, and after that finds nothing,
// retryCaseBlind gives the spelling of a case-blind match to call again.
enum class Lookup { matched, asGiven };
[[nodiscard]] bool locate(const char* dosPath, host::HostEntry& at, Lookup lookup = Lookup::matched);
// After a call on an entry located asGiven failed: true, with the entry
// respelled, when nothing is there under the name as given (ENOENT) but a
// case-blind match is; otherwise false with errno as it was.
[[nodiscard]] bool retryCaseBlind(host::HostEntry& at);
// The same for a directory given as programs put it before a file name (""
// the current directory, "X:", or a path that may end in a separator): a
// held directory itself ("." in it), or the host path.
[[nodiscard]] bool locateDirectory(const char* dosDirectory, host::HostEntry& at);
// That directory opened, for work through its descriptor; nullptr (errno
// set) when it cannot be.
[[nodiscard]] std::shared_ptr<const host::OpenDirectory> openDirectory(const char* dosDirectory);

// The names in one directory as paths are matched there (letter case
// aside), from the directory's index (dos/name_index.h): for trying many
// names with one host call in all, not one each. The index is made current
// at the first lookup; a name that another program makes after that may be
// missed, so a caller must still let the host have the last word (a rename
// that never replaces). A directory that cannot be read holds no names.
class DirectoryNames {
 public:
  explicit DirectoryNames(const char* dosDirectory);
  bool contains(const std::string& name);

 private:
  host::HostEntry dir_;
  bool located_ = false;
  bool checked_ = false;
  uint64_t device_ = 0, inode_ = 0;
};

// The drive named by a path ("X:" prefix), or the current drive.
int driveOfPath(const char* dosPath);

}  // namespace qvx::dos
