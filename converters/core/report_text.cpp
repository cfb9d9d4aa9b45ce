// Text clean-ups and numbers; see report_text.h.
#include "converters/core/report_text.h"

#include <cmath>
#include <cstring>

namespace qvx::core {

// Cleans up report text in place and turns it into numbers, keeping no state between calls. The
// clean-ups never lengthen a text, so the caller's buffer is always large enough. Their order
// matters for amounts: readNumber stops at the first character that does not fit, so "1,234" reads
// as 1 unless stripChars has removed the comma first.
int isBlankLine(const char* text) {
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0 && *p != '\n'; ++p) {
    if (*p >= 33 && *p <= 127) return 0;
  }
  return 1;
}

char* trimText(char* text) {
  size_t len = std::strlen(text);
  while (len > 0) {
    unsigned char c = static_cast<unsigned char>(text[len - 1]);
    // Bytes from 128 up are cut only here, at the end; at the start they stay.
    if (!(c <= 32 || c >= 128)) break;
    --len;
  }
  text[len] = '\0';
  size_t start = 0;
  while (start < len && static_cast<unsigned char>(text[start]) <= 32) ++start;
  if (start > 0) std::memmove(text, text + start, len - start + 1);
  return text;
}

char* collapseBlanks(char* text) {
  char* out = text;
  for (const char* in = text; *in != '\0'; ++in) {
    // Only byte 32 is collapsed; tabs pass through unchanged.
    if (*in == ' ' && out > text && out[-1] == ' ') continue;
    *out++ = *in;
  }
  *out = '\0';
  return text;
}

char* stripChars(char* text, const char* set) {
  const ByteSet strip(set);
  char* out = text;
  for (const char* in = text; *in != '\0'; ++in) {
    if (!strip.has(*in)) *out++ = *in;
  }
  *out = '\0';
  return text;
}

int32_t roundToWhole(double value) {
  if (std::isnan(value)) return 0;
  double r = value >= 0 ? std::trunc(value + 0.5) : std::trunc(value - 0.5);
  if (r >= 2147483647.0) return INT32_MAX;
  if (r <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(r);
}

double readNumber(const char* text) {
  const char* p = text;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  double value = 0;
  bool digits = false;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    digits = true;
  }
  if (*p == '.') {
    double scale = 0.1;
    for (++p; *p >= '0' && *p <= '9'; ++p) {
      // Each digit weighs a tenth of the one before: "8.25" adds 2 * 0.1, then 5 * 0.01.
      value += (*p - '0') * scale;
      scale /= 10;
      digits = true;
    }
  }
  if (!digits) return 0;
  if (*p == 'e' || *p == 'E') {
    const char* q = p + 1;
    bool expNegative = false;
    if (*q == '+' || *q == '-') expNegative = *q++ == '-';
    if (*q >= '0' && *q <= '9') {
      int exponent = 0;
      for (; *q >= '0' && *q <= '9'; ++q) {
        if (exponent < 10000) exponent = exponent * 10 + (*q - '0');
      }
      // Applied before the sign, so "-1.5e3" becomes 1500 and then -1500.
      value *= std::pow(10.0, expNegative ? -exponent : exponent);
    }
  }
  return negative ? -value : value;
}

void copyLimited(char* dest, const char* source, size_t n) {
  size_t i = 0;
  for (; i < n && source[i] != '\0'; ++i) dest[i] = source[i];
  // Goes on from where the copy stopped, so no old bytes remain in the field.
  for (; i < n; ++i) dest[i] = '\0';
}

}  // namespace qvx::core
