// Path text rules shared by every program: which characters separate
// directories and which separator a program appends. DOS knows only "\";
// on the host "/" counts too, so Linux-style paths work as users expect.
#pragma once

#include <cstddef>

namespace qvx::dos {

inline bool isPathSeparator(char c) { return c == '\\' || c == '/'; }

// The separator to append to `path`: "/" when the path is written Linux-style
// (it holds "/" and no "\"), else "\" as DOS programs write it.
char separatorFor(const char* path);

// Index of the last separator in `path`, or -1 when it has none.
long lastSeparator(const char* path);

// The length of a path's directory part, as programs put a directory before
// a file name: up to and including the last separator; without one, a drive
// prefix ("A:WPUL0001" lies in A:'s current directory); else 0.
size_t directoryPartLength(const char* path);

}  // namespace qvx::dos
