// Fuzzing path normalisation: any text, up to and beyond what DOS holds,
// comes back as a drive, an absolute directory and a name that DOS can hold,
// or is left as it was; a second normalisation changes nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "menu/locate.h"

using namespace qvx::menu;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Paths come from C strings (the environment, the menu file, the command
  // line), so the text ends at a zero byte.
  std::string path(reinterpret_cast<const char*>(data), size < 2 * kPathSize ? size : 2 * kPathSize);
  path.resize(path.find('\0') == std::string::npos ? path.size() : path.find('\0'));
  const std::string before = path;
  if (normalizePath(path) == Normalized::tooLong) {
    if (path != before) std::abort();
    return 0;
  }
  if (path.size() < 3 || path.size() >= kPathSize || path[1] != ':' || path[2] != '\\') std::abort();
  if (path[0] < 'A' || path[0] > 'Z') std::abort();
  std::string again = path;
  if (normalizePath(again) == Normalized::tooLong || again != path) std::abort();
  return 0;
}
