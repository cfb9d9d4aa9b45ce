// The text clean-ups the parsers use before comparing lines or reading
// figures, and the reading and rounding of printed amounts.
//
// Texts are zero-terminated byte strings in caller-owned buffers; the
// helpers work in place and return the same buffer.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qvx::core {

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

// Copies at most n bytes and fills the rest of the n with zero bytes, so a
// text of n characters or more has no terminator inside the field.
void copyLimited(char* dest, const char* source, size_t n);
template <size_t N>
void copyLimited(char (&dest)[N], const char* source) {
  copyLimited(dest, source, N);
}

}  // namespace qvx::core
