// Drive letters, current drive and directory, and DOS path resolution.
//
// Drive letters map to host directories through QVXMOUNT ("A=/media/floppy;
// C=/"; default "C=/"). A DOS path (optional "X:", "\" or "/" separators, "."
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

#include <string>

namespace qvx::dos {

constexpr int kDriveCount = 26;  // drive 0 is A:

// Reads QVXMOUNT and the host working directory. Done on first use; tests call
// it again after changing the environment or the working directory.
void initDrives();

bool driveMounted(int drive);
// Host directory of a mounted drive ("/" or a path without a final "/").
const std::string& driveRoot(int drive);
// Highest mounted drive number, or -1.
int highestMountedDrive();

int currentDrive();
// Makes `drive` current and the host working directory its current directory.
bool setCurrentDrive(int drive);
// A drive's current directory as DOS reports it: no drive letter, no leading
// "\", components separated by "\" and spelled as stored on the host ("" at
// the root).
bool currentDirectory(int drive, std::string& out);
// Changes the current directory of the path's drive (the current drive when
// none is given); on the current drive the host working directory follows.
bool changeDirectory(const char* dosPath);

// Resolves a DOS path to a host path. Fails (ENOENT) only for an unmounted
// drive; a path that does not exist still resolves, keeping the given case.
bool resolvePath(const char* dosPath, std::string& hostPath);

// The host path that `dosPath` resolves to, with each existing component
// spelled as stored, for showing a path so that it can be used in a shell.
// A relative path that lies below the current directory stays relative.
std::string hostSpelling(const char* dosPath);

// The file services tell the resolver about names they create and remove on
// the host, so its directory index stays right without reading again.
void noteCreated(const std::string& hostPath);
void noteRemoved(const std::string& hostPath);

// The names in one directory as paths are matched there (letter case
// aside), from the resolver's index of it: for trying many names with one
// host call in all, not one each. The index is checked against the directory
// at the first lookup; a name that another program makes after that may be
// missed, so a caller must still let the host have the last word (a rename
// that never replaces). A directory that cannot be read holds no names.
class DirectoryNames {
 public:
  explicit DirectoryNames(const char* dosDirectory);
  bool contains(const std::string& name);

 private:
  std::string host_;
  bool resolved_ = false;
  bool checked_ = false;
};

// The drive named by a path ("X:" prefix), or the current drive.
int driveOfPath(const char* dosPath);

}  // namespace qvx::dos
