// Text helpers of the survivorship parser: copying one field of a report
// line, taking the text of one printed number out of a column, reading that
// text as an integer, and putting a name into mixed case.
//
// All work on caller-owned zero-terminated buffers and return the
// destination. None reads past a zero byte, so a field at the very end of
// the report text stays inside it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qvx::surv {

// Copies at most n characters, stopping before the first zero byte, LF or
// form feed; dest is always terminated, so it needs n + 1 bytes.
char* copyFieldText(char* dest, const char* source, size_t n);

// Takes the text of one number from at most n characters of source: commas
// are skipped; "-" and "." are copied; a digit is copied and starts the
// number; any other character is skipped before the first digit and ends the
// number after it; a zero byte or LF ends the scan at once. "$1,250,000"
// gives 1250000, "(1,234)" gives 1234. dest needs n + 1 bytes.
char* extractNumberText(char* dest, const char* source, size_t n);

// Number text read as a C run time reads an integer (optional sign, digits,
// stopping at the first other character; no digits give 0), keeping the low
// 16 or 32 bits of a value that does not fit, as the 16-bit run time did.
int16_t numberTextToInt16(const char* text);
int32_t numberTextToInt32(const char* text);

// Mixed case in place: all letters to lower case, then the first character
// and every character that follows a non-letter to upper case, then the
// letter after each "Mc". JOHN O'NEIL-SMITH & MARY MCDONALD becomes
// John O'Neil-Smith & Mary McDonald (and 2ND becomes 2Nd).
char* capitalizeName(char* text);

}  // namespace qvx::surv
