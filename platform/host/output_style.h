// What a program's text for people may use beyond plain ASCII, as the
// environment says: characters of UTF-8, and colour.
#pragma once

#include <cstdio>

namespace qvx::host {

// Whether the locale's character set is UTF-8, as the C library reads it
// from LC_ALL, LC_CTYPE and LANG. The program's own locale stays as it was.
bool utf8Locale();

// Whether the user has refused colour: NO_COLOR set and not empty, or TERM
// "dumb".
bool colourRefused();

// Whether `stream` may get colour: a terminal, and colour not refused.
bool colourFor(FILE* stream);

}  // namespace qvx::host
