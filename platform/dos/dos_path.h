// The lexical rules of DOS paths, in one place: drive letters, separators,
// the directory part and the name, and "." and ".." against a current
// directory. Pure functions of the text; nothing here asks the host (drives.h
// resolves paths on the host, menu/locate.cpp adds the current directory).
//
// DOS knows only "\" as a separator; on the host "/" counts too, so
// Linux-style paths work as users expect, and a separator that a program
// appends follows the style of the path it extends.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qvx::dos {

constexpr bool isPathSeparator(char c) { return c == '\\' || c == '/'; }

// The drive a path names with its "X:" prefix (a letter of either case and a
// colon), 0 for A:; -1 when it names none.
int pathDrive(std::string_view path);
inline bool hasDrive(std::string_view path) { return pathDrive(path) >= 0; }

// Index of the last separator, or npos when the path has none.
size_t lastSeparator(std::string_view path);

// A path in its three parts: "C:\IN\WPUL0001" is "C:", "\IN\" and "WPUL0001".
// The directory keeps its final separator; "." and ".." stay as written.
struct PathParts {
  std::string_view drive;      // "X:" or empty
  std::string_view directory;  // up to and including the last separator, or empty
  std::string_view name;       // what follows
};
PathParts splitPath(std::string_view path);

// What programs put before a file name: the drive and the directory
// ("A:WPUL0001" lies in A:'s current directory, so its part is "A:").
inline std::string_view directoryPart(std::string_view path) {
  PathParts parts = splitPath(path);
  return path.substr(0, parts.drive.size() + parts.directory.size());
}

// Whether a file name can follow the path as it stands: it is empty (the
// current directory) or ends in a separator or ":" (a drive), the test the
// programs make before they append a separator.
bool endsAsDirectory(std::string_view path);

// Written the DOS way: it names a drive or holds a "\".
bool isDosStylePath(std::string_view path);

// The separator that extends `path`: "/" when it holds "/" and no "\", else
// "\" as DOS programs write it.
char separatorFor(std::string_view path);

// The separator a program appends to a directory it was given: DOS-style
// paths keep their style (separatorFor); a Linux-style one (including a bare
// name) gets "/".
inline char separatorToAppend(std::string_view path) { return isDosStylePath(path) ? separatorFor(path) : '/'; }

// `path` as a directory that a file name can follow: unchanged when empty or
// already so (endsAsDirectory), else with separatorToAppend added.
std::string withFinalSeparator(std::string_view path);

// The directories of a path from a drive's root, "." and ".." taken.
using PathComponents = std::vector<std::string>;

// Applies a path without its drive to `components` (the current directory's,
// or empty): one that begins with a separator starts from the root; "." and
// empty parts (runs of separators) change nothing; ".." leaves the last
// directory. False when a ".." would climb above the root, which stays at the
// root as DOS does (the rest is still applied).
bool applyPath(std::string_view pathWithoutDrive, PathComponents& components);

// The components of a current directory as DOS reports it ("IN\SUB", "" at
// the root).
PathComponents componentsOf(std::string_view directory);

// The full DOS form of a path: "D:\DIR\NAME" with capital drive letter, "\"
// separators, "." and ".." taken and runs of separators gone. A path without
// a drive is on `drive` (a letter); a relative one starts from
// `currentDirectory` (that drive's, as DOS reports it). The name after the
// last separator is kept as written, except that "." or ".." there names a
// directory, so the result then ends in "\". `aboveRoot` is set when a ".."
// climbed above the root.
struct NormalPath {
  std::string path;
  bool aboveRoot = false;
};
NormalPath normalizePath(std::string_view path, char drive, std::string_view currentDirectory);

}  // namespace qvx::dos
