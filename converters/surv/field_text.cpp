// Text helpers of the survivorship parser; see field_text.h.
#include "converters/surv/field_text.h"

#include <cstring>

#include "converters/core/formatted_scan.h"
#include "platform/host/ascii.h"

namespace qvx::surv {
namespace {

// Turns pieces of the report text into strings, integers and names. A number takes two steps:
// extractNumberText filters a column window into a buffer, then numberTextToInt16 or
// numberTextToInt32 reads that buffer, so "$1,250,000.00" becomes "1250000.00" and then 1250000.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

char* copyFieldText(char* dest, const char* source, size_t n) {
  size_t i = 0;
  for (; i < n && source[i] != '\0' && source[i] != '\n' && source[i] != '\f'; ++i) dest[i] = source[i];
  dest[i] = '\0';
  return dest;
}

char* extractNumberText(char* dest, const char* source, size_t n) {
  size_t out = 0;
  bool inside = false;
  for (size_t i = 0; i < n; ++i) {
    char c = source[i];
    if (c == '\0' || c == '\n') break;
    if (c == ',') continue;
    if (c == '-' || c == '.') {
      dest[out++] = c;
    } else if (isDigit(c)) {
      dest[out++] = c;
      inside = true;
    } else if (inside) {
      break;
    }
  }
  dest[out] = '\0';
  return dest;
}

int16_t numberTextToInt16(const char* text) {
  int16_t value = 0;
  core::scanFormatted(text, "%d", {core::into(value)});
  return value;
}

int32_t numberTextToInt32(const char* text) {
  int32_t value = 0;
  core::scanFormatted(text, "%ld", {core::into(value)});
  return value;
}

char* capitalizeName(char* text) {
  for (char* p = text; *p != '\0'; ++p) *p = host::asciiLower(*p);
  text[0] = host::asciiUpper(text[0]);
  for (char* p = text; *p != '\0'; ++p) {
    // At the last character p[1] is the terminating zero, so the access stays inside the buffer.
    if (!host::isAsciiLetter(*p)) p[1] = host::asciiUpper(p[1]);
  }
  // Relies on the casing above: MCDONALD is "Mcdonald" by now, which the exact search for "Mc"
  // finds.
  for (char* p = std::strstr(text, "Mc"); p != nullptr; p = std::strstr(p + 2, "Mc")) {
    p[2] = host::asciiUpper(p[2]);
  }
  return text;
}

}  // namespace qvx::surv
