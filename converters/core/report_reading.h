// Report reading helpers: one line at a time from a print file in a
// normalised form, the text clean-ups the parsers use before comparing or
// reading figures, the rounding of amounts, and the timed pause.
//
// Texts are zero-terminated byte strings in caller-owned buffers; the
// helpers work in place and return the same buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "platform/dos/file_reader.h"

namespace qvx::core {

// An open print file as the parsers see it. With `echo` set (the driver's
// debugEcho), every line read is echoed there, and "<<EOF>>" at the end.
struct PrintFile {
  dos::DosFile file;
  FILE* echo = nullptr;
  // The C library's end-of-file indicator: a read has run into the end.
  bool atEnd() const { return file.atEnd(); }
};

// Reads one line: LF ends it (not stored); a form feed is stored and ends it;
// a backspace is dropped at the start of a line and ends it (not stored)
// otherwise; a zero byte is stored as a blank; every other byte is stored.
// Returns 1 when at least one byte was read, 0 at the end of the file. At
// most size - 1 bytes are stored: the rest of a longer line is read and
// dropped, so the next call starts at the next line.
int readReportLine(char* buffer, size_t size, PrintFile& file);
template <size_t N>
int readReportLine(char (&buffer)[N], PrintFile& file) {
  return readReportLine(buffer, N, file);
}

// A set of bytes, for loops that test every character of a text against a
// few ("is it a separator?") without searching the set each time.
class ByteSet {
 public:
  constexpr explicit ByteSet(const char* members) {
    for (const char* p = members; *p != '\0'; ++p) {
      unsigned char c = static_cast<unsigned char>(*p);
      bits_[c >> 6] |= uint64_t{1} << (c & 63);
    }
  }
  constexpr bool has(char c) const {
    unsigned char u = static_cast<unsigned char>(c);
    return ((bits_[u >> 6] >> (u & 63)) & 1) != 0;
  }

 private:
  uint64_t bits_[4] = {};
};

// 1 when the text holds no byte from 33 to 127 before a line feed or the end.
int isBlankLine(const char* text);
// Removes bytes 1..32 and 128..255 from the end, then bytes 1..32 from the start.
char* trimText(char* text);
// Turns every run of two or more blanks (32) into one blank.
char* collapseBlanks(char* text);
// Removes every character that occurs in `set`.
char* stripChars(char* text, const char* set);
// Half away from zero: 2.5 gives 3, -2.5 gives -3. Values beyond the int32
// range are clamped (and NaN gives 0) rather than left undefined.
int32_t roundToWhole(double value);
// Reads a decimal number as the parsers read amounts: leading white space,
// an optional sign, digits, an optional point with digits, an optional
// exponent; reading stops at the first character that does not fit, and text
// that does not begin with a number gives 0.
double readNumber(const char* text);

// Pauses until (count + 5) * 100 / 1000 milliseconds have passed or a key is
// pressed (the key is consumed; keys typed before the call are thrown away).
// Polls, as the original did. Returns (elapsed * 1000 + 50) / 100, or 0 at
// once when the clock cannot be read.
int32_t timedWait(int16_t count);

// Waits for one key at the console (an extended key is read whole).
void waitForKey();

// Copies at most n bytes and fills the rest of the n with zero bytes, so a
// text of n characters or more has no terminator inside the field.
void copyLimited(char* dest, const char* source, size_t n);
template <size_t N>
void copyLimited(char (&dest)[N], const char* source) {
  copyLimited(dest, source, N);
}

}  // namespace qvx::core
