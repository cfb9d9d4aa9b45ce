// Path text rules; see path_text.h.
#include "platform/dos/path_text.h"

#include <cstring>

namespace qvx::dos {

char separatorFor(const char* path) {
  bool slash = std::strchr(path, '/') != nullptr;
  bool backslash = std::strchr(path, '\\') != nullptr;
  return (slash && !backslash) ? '/' : '\\';
}

long lastSeparator(const char* path) {
  long last = -1;
  for (long i = 0; path[i] != '\0'; ++i) {
    if (isPathSeparator(path[i])) last = i;
  }
  return last;
}

}  // namespace qvx::dos
