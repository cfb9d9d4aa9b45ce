// Fuzzing path normalisation: any text of up to a buffer's size comes back
// as a drive, an absolute directory and a name within the buffer, or is left
// as it was; a second normalisation changes nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "menu/locate.h"

using namespace qvx::menu;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  char path[kPathSize];
  size_t n = size < kPathSize - 1 ? size : kPathSize - 1;
  std::memcpy(path, data, n);
  path[n] = '\0';
  char before[kPathSize];
  std::memcpy(before, path, sizeof path);
  int result = normalizePath(path);
  if (result < 0) {
    if (std::memcmp(before, path, sizeof path) != 0) std::abort();
    return 0;
  }
  size_t length = std::strlen(path);
  if (length < 3 || length >= kPathSize || path[1] != ':' || path[2] != '\\') std::abort();
  if (path[0] < 'A' || path[0] > 'Z') std::abort();
  char again[kPathSize];
  std::memcpy(again, path, sizeof path);
  if (normalizePath(again) < 0 || std::strcmp(again, path) != 0) std::abort();
  return 0;
}
