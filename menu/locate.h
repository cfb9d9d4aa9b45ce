// Where the menu lives, which drives count as hard disks, whether a diskette
// can be read, and finding a file along a string of step letters.
//
// Paths are DOS paths over the drive mapping of platform/dos ("C:\QUORVEL\",
// "/" counting as a separator too). A value that comes from the Linux side
// and begins with "/" (the program's own path, "QVX", an entry of a
// ":"-separated "PATH") is a host path: it is taken on the drive whose host
// directory holds it, and skipped when no drive does.
//
// DOS keeps paths in buffers of kPathSize bytes, the terminating zero
// included. A directory or path that would not fit is skipped (not found),
// never cut, since a cut path names another place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qvx::menu {

constexpr size_t kPathSize = 260;

// The drive the menu lives on, by its letter: a diskette drive below C:, a
// hard disk from C: up. The steps that search a hard disk install and those
// that search diskettes go by it.
enum class HomeKind { diskette, hardDisk };

// Where the menu lives, as findHomeDir works it out.
struct MenuHome {
  // The menu's directory in upper case, ending with a backslash ("C:\QUORVEL\").
  std::string homeDir;
  HomeKind homeKind = HomeKind::hardDisk;
  // The lowest drive from C: up in the drive mask (2 = C:), 0 when there is none.
  int firstHardDrive = 0;
};

// The home from the program's own file name and the path it was started
// under (nullptr or empty: not known).
MenuHome findHomeDir(const std::string& ownName, const char* ownPath);

// The places a search looked at, in order: each the DOS path under which the
// file was looked for (for a check, and for the log of a file not found).
using Looked = std::vector<std::string>;

// Looks for `name` along `steps` (letters I, E, C, A, B, W, P; others do
// nothing). When found, `directory` gets the directory that holds it: drive,
// absolute directory, final backslash; otherwise it is left as it was.
// `foundBy` gets the letter of the step that found it.
bool locateFile(const MenuHome& home, const std::string& name, std::string_view steps, std::string& directory,
                Looked* looked = nullptr, char* foundBy = nullptr);

// The menu file `name`: along the steps "IECABW", then where Linux keeps
// configuration: in qvx under $XDG_CONFIG_HOME (default ~/.config), then in
// qvx under each directory of $XDG_CONFIG_DIRS (default /etc/xdg). A
// directory that lies on no drive is passed over. A name that is an
// absolute path (a host path "/...", or a DOS path from a root) names its
// place, and is only looked for there. When found, `path` gets the file's
// DOS path, and `foundBy` the letter of the step that found it (0 for a
// name that is a path, or a configuration directory).
bool locateMenuFile(const MenuHome& home, const std::string& name, std::string& path, Looked* looked = nullptr,
                    char* foundBy = nullptr);

// `name` in `dir` (which ends with a separator) or in a directory listed in
// it, "." and ".." included; `directory` gets dir, or dir, entry, separator.
bool searchTree(const std::string& dir, const std::string& name, std::string& directory, Looked* looked = nullptr);

// `name` in the current directory, then along the directories in the
// environment variable `variable`; `directory` gets the normalised directory
// that holds it, ending with a backslash.
bool searchPathVar(const std::string& name, const char* variable, std::string& directory, Looked* looked = nullptr);

// A diskette can be read in drive A: or B: (reset and verify, with up to
// three attempts while the drive answers "not ready"); every other letter is
// ready.
bool diskReady(char letter);

// Bit k for the drive A + k: the letters in "QVXDRIVES", else the machine's
// logical drives from C: up and its diskette drives.
uint32_t driveMask();

// What normalizePath made of a path.
enum class Normalized {
  // As drive, absolute directory and name.
  rewritten,
  // Rewritten too, but a ".." climbed above the root: it stays at the root,
  // where the DOS services looked.
  aboveRoot,
  // The path or the result is too long for DOS: left as it was.
  tooLong,
};

// Rewrites `path` in place as drive, absolute directory and name.
Normalized normalizePath(std::string& path);

}  // namespace qvx::menu
