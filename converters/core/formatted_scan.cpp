// Formatted reading; see formatted_scan.h.
#include "converters/core/formatted_scan.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace qvx::core {
namespace {

// Compares character codes directly, so the locale plays no part; '\t' to '\r' takes in tab,
// newline, vertical tab, form feed and carriage return. The terminator does not count as a space,
// which is what stops skipSpace at the end of a text.
bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

const char* skipSpace(const char* s) {
  while (isSpace(*s)) ++s;
  return s;
}

// A signed decimal of at most `width` characters (0: any); the low 32 bits
// of its value, as a run time of fixed-width integers keeps them.
bool readInteger(const char*& s, int width, uint32_t& value) {
  // Works on a copy of the position, so a failed read leaves s and value as they were.
  const char* p = s;
  // A null limit means no bound. The sign uses up width too: width 2 on "-123" reads -12 and
  // leaves "3".
  const char* limit = width > 0 ? p + width : nullptr;
  auto more = [&] { return limit == nullptr || p < limit; };
  bool negative = false;
  if (more() && (*p == '+' || *p == '-')) negative = *p++ == '-';
  if (!more() || !isDigit(*p)) return false;
  // Unsigned, so a number that is too long wraps modulo 2^32 instead of overflowing a signed type.
  uint32_t v = 0;
  while (more() && isDigit(*p)) v = v * 10u + static_cast<uint32_t>(*p++ - '0');
  value = negative ? 0u - v : v;
  s = p;
  return true;
}

// Collects only the characters of a decimal number and hands that copy to strtod, which therefore
// never sees hexadecimal, "inf" or "nan" forms, nor anything beyond the width.
bool readReal(const char*& s, int width, double& value) {
  const char* p = s;
  const char* limit = width > 0 ? p + width : nullptr;
  auto more = [&] { return limit == nullptr || p < limit; };
  std::string text;
  if (more() && (*p == '+' || *p == '-')) text += *p++;
  bool digits = false;
  while (more() && isDigit(*p)) {
    text += *p++;
    digits = true;
  }
  if (more() && *p == '.') {
    text += *p++;
    while (more() && isDigit(*p)) {
      text += *p++;
      digits = true;
    }
  }
  // A digit on either side of the point is enough: "5." and ".5" pass, while "." or "-" alone
  // fails.
  if (!digits) return false;
  if (more() && (*p == 'e' || *p == 'E')) {
    // The exponent is tried on a second position and taken only if it has a digit; "1.5e+" gives
    // 1.5 and leaves "e+" unread.
    const char* q = p + 1;
    std::string exponent = "e";
    if ((limit == nullptr || q < limit) && (*q == '+' || *q == '-')) exponent += *q++;
    if ((limit == nullptr || q < limit) && isDigit(*q)) {
      while ((limit == nullptr || q < limit) && isDigit(*q)) exponent += *q++;
      text += exponent;
      p = q;
    }
  }
  value = std::strtod(text.c_str(), nullptr);
  s = p;
  return true;
}

}  // namespace

// Walks format and text side by side; each conversion that is not suppressed uses the next target
// in order. Targets stored before a mismatch keep their new values, so callers must compare the
// count.
int scanFormatted(const char* text, const char* format, std::initializer_list<ScanTarget> targets) {
  using Kind = ScanTarget::Kind;
  const char* s = text;
  const char* f = format;
  const ScanTarget* target = targets.begin();
  int stored = 0;
  while (*f != '\0') {
    if (isSpace(*f)) {
      f = skipSpace(f);
      s = skipSpace(s);
      continue;
    }
    if (*f != '%') {
      // Also covers the end of the text: its terminator differs from the format character, so s
      // never moves past it.
      if (*s != *f) return stored;
      ++s;
      ++f;
      continue;
    }
    ++f;
    if (*f == '%') {
      if (*s != '%') return stored;
      ++s;
      ++f;
      continue;
    }
    bool suppress = *f == '*';
    if (suppress) ++f;
    int width = 0;
    while (isDigit(*f)) {
      // Stops growing at five digits, so a long width cannot overflow the int.
      if (width < 10000) width = width * 10 + (*f - '0');
      ++f;
    }
    bool isLong = *f == 'l';
    if (isLong) ++f;
    char conversion = *f;
    if (conversion == '\0') return stored;
    ++f;
    if (!suppress && target == targets.end()) return stored;

    switch (conversion) {
      case 'd': {
        s = skipSpace(s);
        uint32_t v;
        if (!readInteger(s, width, v)) return stored;
        if (suppress) break;
        if (!isLong && target->kind == Kind::int16) {
          *static_cast<int16_t*>(target->ptr) = static_cast<int16_t>(static_cast<uint16_t>(v));
        } else if (!isLong && target->kind == Kind::le16) {
          *static_cast<Int16LE*>(target->ptr) = static_cast<int16_t>(static_cast<uint16_t>(v));
        } else if (isLong && target->kind == Kind::int32) {
          *static_cast<int32_t*>(target->ptr) = static_cast<int32_t>(v);
        } else if (isLong && target->kind == Kind::le32) {
          *static_cast<Int32LE*>(target->ptr) = static_cast<int32_t>(v);
        } else {
          // The number's length modifier and the target's kind must agree exactly; nothing is
          // stored or converted between sizes otherwise.
          return stored;
        }
        break;
      }
      case 'f': {
        s = skipSpace(s);
        double v;
        if (!isLong || !readReal(s, width, v)) return stored;
        if (suppress) break;
        if (target->kind != Kind::real) return stored;
        *static_cast<double*>(target->ptr) = v;
        break;
      }
      case 's': {
        s = skipSpace(s);
        if (*s == '\0') return stored;
        const char* start = s;
        while (*s != '\0' && !isSpace(*s) && (width == 0 || s - start < width)) ++s;
        if (suppress) break;
        // An empty target is refused here because size - 1 below would wrap to a huge value.
        if (target->kind != Kind::text || target->size == 0) return stored;
        size_t n = static_cast<size_t>(s - start);
        // With 8 bytes, "UNISEXUAL" is stored as "UNISEXU" plus the terminator; s is already past
        // the whole word, so the next conversion starts after it.
        if (n > target->size - 1) n = target->size - 1;  // cut, never spill
        std::memcpy(target->ptr, start, n);
        static_cast<char*>(target->ptr)[n] = '\0';
        break;
      }
      case 'c': {
        // Fewer than the count at the end of the text are taken as they
        // are, as the C library reads them; none at all is a mismatch.
        size_t count = strnlen(s, width > 0 ? static_cast<size_t>(width) : 1);
        if (count == 0) return stored;
        const char* start = s;
        s += count;
        if (suppress) break;
        if (target->kind != Kind::text) return stored;
        // Bytes beyond those copied keep their old content, so a caller that wants a string must
        // clear the buffer first and leave room for a terminator.
        std::memcpy(target->ptr, start, count < target->size ? count : target->size);
        break;
      }
      default:
        return stored;
    }
    // A suppressed conversion consumes text but neither counts nor uses up a target.
    if (!suppress) {
      ++stored;
      ++target;
    }
  }
  return stored;
}

}  // namespace qvx::core
