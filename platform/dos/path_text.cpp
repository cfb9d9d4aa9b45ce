// Path text rules; see path_text.h.
#include "platform/dos/path_text.h"

#include <cctype>
#include <cstring>

namespace qvx::dos {

char separatorFor(const char* path) {
  bool slash = std::strchr(path, '/') != nullptr;
  bool backslash = std::strchr(path, '\\') != nullptr;
  // A path with both kinds, or neither, gets the backslash.
  return (slash && !backslash) ? '/' : '\\';
}

long lastSeparator(const char* path) {
  long last = -1;
  for (long i = 0; path[i] != '\0'; ++i) {
    if (isPathSeparator(path[i])) last = i;
  }
  return last;
}

size_t directoryPartLength(const char* path) {
  long sep = lastSeparator(path);
  if (sep >= 0) return static_cast<size_t>(sep) + 1;
  // The cast keeps bytes above 127 from reaching isalpha as negative values; an empty path fails
  // there, so path[1] is not read.
  if (std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':') return 2;
  return 0;
}

}  // namespace qvx::dos
