// Formatted reading of report lines with the C formatted-input rules, into
// typed and sized destinations, so nothing a report holds can write past a
// field.
//
// Conversions: "%d" a signed decimal into a 16-bit target, "%ld" into a
// 32-bit target (after optional white space; the low bits are kept when the
// number is too large, as a 16-bit run time stored it), "%lf" a decimal
// number, "%s" a word up to the next white space (stored cut to the target's
// size, terminated; the whole word is read), "%Nc" N characters as they
// stand (blanks included, no terminator added, at most the target's size
// stored; fewer where the text ends first, but at least one), "%*..." reads
// and throws away, "%%" matches a percent sign; a blank in the format
// matches any run of white space (also none) and any other character must
// match itself. Reading stops at the first mismatch.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "converters/core/case_record.h"

namespace qvx::core {

struct ScanTarget {
  enum class Kind { int16, int32, le16, le32, real, text };
  Kind kind;
  void* ptr;
  size_t size;  // text targets: bytes available
};

inline ScanTarget into(int16_t& v) { return {ScanTarget::Kind::int16, &v, 2}; }
inline ScanTarget into(int32_t& v) { return {ScanTarget::Kind::int32, &v, 4}; }
inline ScanTarget into(Int16LE& v) { return {ScanTarget::Kind::le16, &v, 2}; }
inline ScanTarget into(Int32LE& v) { return {ScanTarget::Kind::le32, &v, 4}; }
inline ScanTarget into(double& v) { return {ScanTarget::Kind::real, &v, sizeof v}; }
inline ScanTarget intoText(char* text, size_t size) { return {ScanTarget::Kind::text, text, size}; }
template <size_t N>
ScanTarget into(char (&text)[N]) {
  return intoText(text, N);
}

// Returns the number of items stored (never negative). A conversion whose
// target does not fit its kind (a "%d" given a text target) stops the scan.
int scanFormatted(const char* text, const char* format, std::initializer_list<ScanTarget> targets);

}  // namespace qvx::core
