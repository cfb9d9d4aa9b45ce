// The meanings and derived facts casedump shows; see case_facts.h.
#include "tools/casedump/case_facts.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/host/ascii.h"

namespace qvx::casedump {
namespace {

// Turns the raw values of a case file into the words, numbers and shortened texts that casedump
// prints. Header fields go through textOf, which stops at the terminator or at the field's end, so
// a field filled to its last byte is read without running past it. The meaning functions return
// nullptr for a value they do not know, and callers must test for that before using the result.
// The text helpers build on shownBytes, so widths are counted on the escaped form and not on the
// stored bytes. Nothing here keeps state between calls.
template <size_t N>
HeaderText textOf(const char* key, const char* label, const char (&field)[N], size_t capacity) {
  std::string text(field, strnlen(field, N));
  return HeaderText{key, label, text, text.size() >= capacity};
}

}  // namespace

HeaderTexts headerTexts(const core::CaseHeader& h) {
  // The plan title may take all 73 bytes (the zero byte after it ends it);
  // the other texts keep a byte for their terminator. The ZEPH converter,
  // the one that writes the source code "0D", cuts the name at 25.
  const bool zeph = h.sourceCode[0] == '0' && h.sourceCode[1] == 'D';
  // A text counts as possibly cut once its length reaches the capacity: with the ZEPH limit, a
  // name of 24 characters is not marked and one of 25 is.
  return {
      textOf("planTitle", "Plan title", h.planTitle, sizeof h.planTitle),
      textOf("insuredName", "Insured", h.insuredName, zeph ? 25 : sizeof h.insuredName - 1),
      textOf("sexText", "Sex", h.sexText, sizeof h.sexText - 1),
      textOf("riskClass", "Risk class", h.riskClass, sizeof h.riskClass - 1),
      textOf("premiumMode", "Premium mode", h.premiumMode, sizeof h.premiumMode - 1),
  };
}

// The values the ZEPH converter writes for the statement it finds in or
// after the table.
const char* mecStatusMeaning(int16_t status) {
  switch (status) {
    case 0: return "no statement seen";
    case 1: return "not a modified endowment";
    case 3: return "a modified endowment";
    default: return nullptr;
  }
}

const char* planKindMeaning(uint8_t kind) {
  switch (kind) {
    case core::kSplitDollarPlan: return "split dollar";
    case core::kExecutiveBonusPlan: return "executive bonus";
    default: return nullptr;
  }
}

const char* sexMeaning(const std::string& sexText) {
  struct Word {
    const char* word;
    const char* meaning;
  };
  static constexpr Word kWords[] = {
      {"MALE", "male"},     {"M", "male"},         {"FEMALE", "female"},
      {"F", "female"},      {"UNISEX", "unisex"},  {"JOINT", "two insureds"},
  };
  // The whole text must match apart from case: "Male" finds MALE, while "Male " with a trailing
  // blank finds nothing.
  for (const Word& w : kWords)
    if (host::equalsIgnoringCase(sexText, w.word)) return w.meaning;
  return nullptr;
}

const char* ageAtYearEndMeaning(int16_t value) {
  switch (value) {
    case 0: return "no";
    case 1: return "yes: the table's ages are issue age + year";
    default: return nullptr;
  }
}

std::vector<std::string> summaryFlagNames(uint8_t flags) {
  std::vector<std::string> names;
  // Bits are taken from lowest to highest, which fixes the order of the names. Each pass isolates
  // one bit, so the switch can compare it with the single-bit constants.
  for (int bit = 0; bit < 8; ++bit) {
    const auto value = static_cast<uint8_t>(1u << bit);
    if ((flags & value) == 0) continue;
    switch (value) {
      case core::kPremiumChanges: names.emplace_back("premium changes"); break;
      case core::kHasWithdrawals: names.emplace_back("withdrawals"); break;
      case core::kDeathBenefitChanges: names.emplace_back("death benefit changes"); break;
      default: names.push_back("bit " + std::to_string(bit)); break;
    }
  }
  return names;
}

std::optional<std::string> interestRatePercent(int32_t thousandths) {
  if (thousandths == 0) return std::nullopt;
  // In 64 bits, so the most negative rate has a magnitude too.
  const int64_t magnitude = thousandths < 0 ? -int64_t{thousandths} : int64_t{thousandths};
  char text[32];
  // The sign is printed apart from the magnitude because whole percents alone would lose it: -500
  // divides to 0 and remainder 500, shown as "-0.500".
  std::snprintf(text, sizeof text, "%s%lld.%03lld", thousandths < 0 ? "-" : "",
                static_cast<long long>(magnitude / 1000), static_cast<long long>(magnitude % 1000));
  return std::string(text);
}

std::string amountText(int64_t value, bool separators) {
  const std::string digits = std::to_string(value);
  if (!separators) return digits;
  std::string s;
  const size_t start = digits[0] == '-' ? 1 : 0;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before a digit when the digits left, itself included, are a multiple of three.
    // Starting after the sign avoids "-,125,000": for -125000 the first digit has six left but
    // gets none, and the fourth has three left, giving "-125,000".
    if (i > start && (digits.size() - i) % 3 == 0) s += ',';
    s += digits[i];
  }
  return s;
}

std::string cutShown(const std::string& text, size_t room) {
  std::string shown = shownBytes(text);
  if (shown.size() <= room) return shown;
  shown.clear();
  for (char c : text) {
    const std::string one = shownBytes(std::string(1, c));
    // Three columns stay reserved for the dots: seven plain letters in a room of 6 become three
    // letters and "...". With a room below 3 the dots are still returned, so callers must allow at
    // least that much.
    if (shown.size() + one.size() + 3 > room) break;
    shown += one;
  }
  return shown + "...";
}

size_t displayWidth(const std::string& text) {
  size_t n = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx and are not counted, so a two-byte letter adds
  // one column.
  for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

std::string shownBytes(const std::string& bytes) {
  std::string out;
  for (char ch : bytes) {
    // Without the unsigned cast a byte above 127 could be negative where char is signed, and would
    // print as more than two hex digits.
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 32 && c < 127) {
      out += ch;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  return out;
}

std::string sourceCodeShown(const core::CaseHeader& h) {
  return shownBytes(std::string(h.sourceCode, sizeof h.sourceCode));
}

size_t rowCount(const core::CaseFileContents& c) {
  return c.form == core::CaseFileContents::Form::adv ? c.rows.size() : c.splitRows.size();
}

std::optional<YearSpan> yearSpan(const core::CaseFileContents& c) {
  std::optional<YearSpan> span;
  const auto take = [&](int year) {
    // The first year sets both ends, and later ones only widen the span, so the rows need not be
    // in order.
    if (!span) span = YearSpan{year, year};
    span->first = std::min(span->first, year);
    span->last = std::max(span->last, year);
  };
  for (const core::YearRow& r : c.rows) take(r.year);
  for (const core::SplitDollarRow& r : c.splitRows) take(r.year);
  return span;
}

}  // namespace qvx::casedump
