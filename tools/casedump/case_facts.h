// What casedump says about a case file beyond its raw fields: the meaning of
// each code, the header's texts with a note when one fills its whole field,
// the interest rate in percent. The text, the brief lines and the JSON all
// take their words from here, so they tell the same facts.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "converters/core/case_reader.h"

namespace qvx::casedump {

// A text field of the header, up to its terminator or its end.
struct HeaderText {
  const char* key;    // the field's name: "planTitle"
  const char* label;  // as the text shows it: "Plan title"
  std::string text;
  // It fills its field (73 characters of the plan title, all but the
  // terminator's byte of the others, 25 characters of a ZEPH case's
  // insured), so the converter may have cut it.
  bool possiblyCut;
};
struct HeaderTexts {
  HeaderText planTitle, insuredName, sexText, riskClass, premiumMode;
  // The five in that order.
  std::array<const HeaderText*, 5> all() const { return {&planTitle, &insuredName, &sexText, &riskClass, &premiumMode}; }
};
HeaderTexts headerTexts(const core::CaseHeader& h);

// Every meaning below is nullptr for a value no converter writes.
const char* mecStatusMeaning(int16_t status);
const char* planKindMeaning(uint8_t kind);
// What the report's word means, for the words the reports print (MALE,
// Female, M, Joint, ...); nullptr for any other text.
const char* sexMeaning(const std::string& sexText);
const char* ageAtYearEndMeaning(int16_t value);

// The names of the set bits: "premium changes", "withdrawals", "death
// benefit changes", and "bit N" for a bit no writer sets.
std::vector<std::string> summaryFlagNames(uint8_t flags);

// The rate in percent with three decimals ("8.250", "-0.500"); none for 0,
// which the converters leave when the report gives no rate.
std::optional<std::string> interestRatePercent(int32_t thousandths);

// An amount as casedump writes it: "-1,250,000", or "-1250000" without
// the separators.
std::string amountText(int64_t value, bool separators = true);

// Bytes as casedump shows a case file's texts: printable ASCII as it is,
// any other byte as \xNN (the texts are in the PC character set).
std::string shownBytes(const std::string& bytes);
// A text as shown, cut to `room` columns with "..." when it is longer; the
// cut falls between shown bytes, never inside an escape.
std::string cutShown(const std::string& text, size_t room);
// The columns a UTF-8 text takes on a terminal, one a character.
size_t displayWidth(const std::string& text);
// The two source code bytes in that form ("0D", "\x00\x00").
std::string sourceCodeShown(const core::CaseHeader& h);

// The policy years the rows cover: the lowest and highest year among them;
// none without rows.
struct YearSpan {
  int first;
  int last;
};
std::optional<YearSpan> yearSpan(const core::CaseFileContents& c);
size_t rowCount(const core::CaseFileContents& c);

}  // namespace qvx::casedump
