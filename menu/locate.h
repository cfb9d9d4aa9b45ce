// Where the menu lives, which drives count as hard disks, whether a diskette
// can be read, and finding a file along a string of step letters.
//
// Paths are DOS paths over the drive mapping of platform/dos ("C:\QUORVEL\",
// "/" counting as a separator too). A value that comes from the Linux side
// and begins with "/" (the program's own path, "QVX", an entry of a
// ":"-separated "PATH") is a host path: it is taken on the drive whose host
// directory holds it, and skipped when no drive does.
//
// Buffers are kPathSize bytes. A directory or path that would not fit is
// skipped (not found), never cut, since a cut path names another place.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qvx::menu {

constexpr size_t kPathSize = 260;

// The menu's directory in upper case, ending with a backslash ("C:\QUORVEL\").
extern char homeDir[kPathSize];
// 1: home on a diskette drive (below C:); 2: home on a hard disk.
extern int homeKind;
// The lowest drive from C: up in the drive mask (2 = C:), 0 when there is none.
extern int firstHardDrive;

// Sets homeDir, homeKind and firstHardDrive from the program's own file name
// and the path it was started under.
void findHomeDir(const char* ownName, const char* ownPath);

// Looks for `name` along `steps` (letters I, E, C, A, B, W, P; others do
// nothing). When found, `directory` (kPathSize bytes) gets the directory that
// holds it: drive, absolute directory, final backslash.
bool locateFile(const char* name, const char* steps, char* directory);

// `name` in `dir` (which ends with a separator) or in a directory listed in
// it, "." and ".." included; `directory` gets dir, or dir, entry, backslash.
bool searchTree(const char* dir, const char* name, char* directory);

// `name` in the current directory, then along the directories in the
// environment variable `variable`; `directory` gets the normalised directory
// that holds it, ending with a backslash.
bool searchPathVar(const char* name, const char* variable, char* directory);

// A diskette can be read in drive A: or B: (reset and verify, with up to
// three attempts while the drive answers "not ready"); every other letter is
// ready.
bool diskReady(char letter);

// Bit k for the drive A + k: the letters in "QVXDRIVES", else the machine's
// logical drives from C: up and its diskette drives.
uint32_t driveMask();

// Rewrites `path` (kPathSize bytes) in place as drive, absolute directory and
// name. Returns 1; 0 when a ".." climbs above the root (it stays at the root,
// where the DOS services looked, and the path is still rewritten); -1 when
// the result would not fit (the path is left as it was).
int normalizePath(char* path);

}  // namespace qvx::menu
