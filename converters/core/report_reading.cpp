// Report reading helpers; see report_reading.h.
#include "converters/core/report_reading.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/dos/console_keys.h"
#include "platform/host/clock.h"

namespace qvx::core {

namespace {

// Bytes that the line rules treat otherwise than storing them.
bool lineRuleByte(unsigned char c) { return c == '\n' || c == '\f' || c == '\b' || c == 0; }

}  // namespace

int readReportLine(char* buffer, size_t size, PrintFile& file) {
  size_t stored = 0;  // counts what a longer buffer would hold, so the rules stay the same
  size_t room = size > 0 ? size - 1 : 0;
  bool readAny = false;
  for (;;) {
    // A run of bytes that are simply stored, taken at once.
    size_t n = 0;
    // plainBytes only shows the bytes ahead, and consume below takes just the part used. When the
    // run is empty or starts with a rule byte, plain stays 0 and getByte takes the next byte
    // alone.
    const unsigned char* run = file.file.plainBytes(n);
    size_t plain = 0;
    while (plain < n && !lineRuleByte(run[plain])) ++plain;
    if (plain > 0) {
      // The test on stored comes first because room - stored is unsigned and would wrap once the
      // line is longer than the buffer. With size 4, "abcdef" copies "abc" and stored becomes 6.
      if (stored < room) std::memcpy(buffer + stored, run, std::min(plain, room - stored));
      stored += plain;
      readAny = true;
      file.file.consume(plain);
      continue;
    }
    int c = file.file.getByte();
    if (c < 0) break;
    // Set before the line feed test, so an empty line still returns 1 and is told apart from the
    // end of the file.
    readAny = true;
    if (c == '\n') break;
    if (c == '\f') {
      if (stored < room) buffer[stored] = '\f';
      ++stored;
      break;
    }
    if (c == '\b') {
      // The test is on the count, not on the buffer, so a cut line still ends at its backspace.
      if (stored == 0) continue;
      break;
    }
    if (stored < room) buffer[stored] = c == 0 ? ' ' : static_cast<char>(c);
    ++stored;
  }
  // stored may have passed room, so the terminator goes at the smaller of the two. With size 0
  // nothing is written.
  if (size > 0) buffer[stored < room ? stored : room] = '\0';
  if (file.echo != nullptr) {
    if (readAny) {
      std::fputs(size > 0 ? buffer : "", file.echo);
      std::fputc('\n', file.echo);
    } else {
      std::fputs("<<EOF>>\n", file.echo);
    }
  }
  return readAny ? 1 : 0;
}

int isBlankLine(const char* text) {
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0 && *p != '\n'; ++p) {
    // Read as unsigned, bytes from 128 up fall outside the range and count as blank.
    if (*p >= 33 && *p <= 127) return 0;
  }
  return 1;
}

char* trimText(char* text) {
  size_t len = std::strlen(text);
  while (len > 0) {
    unsigned char c = static_cast<unsigned char>(text[len - 1]);
    if (!(c <= 32 || c >= 128)) break;
    --len;
  }
  text[len] = '\0';
  size_t start = 0;
  while (start < len && static_cast<unsigned char>(text[start]) <= 32) ++start;
  // The ranges overlap, hence memmove; the extra 1 carries the terminator along.
  if (start > 0) std::memmove(text, text + start, len - start + 1);
  return text;
}

char* collapseBlanks(char* text) {
  char* out = text;
  for (const char* in = text; *in != '\0'; ++in) {
    // Compares with the last byte written, not the last one read, so a run of any length leaves
    // its first blank.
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
  // Clamped before the cast, because converting a double outside the int32 range is undefined.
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
      value += (*p - '0') * scale;
      scale /= 10;
      digits = true;
    }
  }
  // A sign or a point alone is no number, so "-." gives 0.
  if (!digits) return 0;
  if (*p == 'e' || *p == 'E') {
    // The exponent is read through a second pointer and counts only if a digit follows: "1e" stays
    // 1.
    const char* q = p + 1;
    bool expNegative = false;
    if (*q == '+' || *q == '-') expNegative = *q++ == '-';
    if (*q >= '0' && *q <= '9') {
      int exponent = 0;
      for (; *q >= '0' && *q <= '9'; ++q) {
        // Further digits are skipped once the exponent reaches 10000, so it stays below 100000 and
        // cannot overflow.
        if (exponent < 10000) exponent = exponent * 10 + (*q - '0');
      }
      value *= std::pow(10.0, expNegative ? -exponent : exponent);
    }
  }
  return negative ? -value : value;
}

int32_t timedWait(int16_t count) {
  // 32-bit arithmetic as the original; a count near the int16 limits cannot
  // overflow here.
  int32_t limit = ((int32_t{count} + 5) * 100) / 1000;
  host::Clock& clock = host::clock();
  int64_t start = 0;
  // A count of 100 gives a limit of 10 ms, and a count of 4 or less gives a limit of 0 or below,
  // which ends the wait on the first pass.
  if (!clock.monotonicMs(start)) return 0;
  dos::KeySession session;
  dos::KeySource& keys = dos::keys();
  keys.discardWaiting();
  int64_t elapsed = 0;
  for (;;) {
    int64_t now = 0;
    if (!clock.monotonicMs(now)) break;  // a clock that stops cannot end the wait
    elapsed = now - start;
    // Time is tested before keys, so a key that arrives as the limit passes is left unread.
    if (elapsed >= limit) break;
    if (keys.keyWaiting()) {
      keys.readKey();
      break;
    }
  }
  // Caps the result at 21474830, which fits the int32 returned.
  if (elapsed > INT32_MAX / 1000) elapsed = INT32_MAX / 1000;
  return static_cast<int32_t>((elapsed * 1000 + 50) / 100);
}

void waitForKey() {
  dos::KeySession session;
  dos::keys().readKey();
}

void copyLimited(char* dest, const char* source, size_t n) {
  size_t i = 0;
  for (; i < n && source[i] != '\0'; ++i) dest[i] = source[i];
  for (; i < n; ++i) dest[i] = '\0';
}

}  // namespace qvx::core
