// The ZEPH report parser: header search, name and product line, sex and
// age, face line, layout search and the yearly table; see zeph_parser.h.
#include "converters/zeph/zeph_parser.h"

#include <cstddef>
#include <cstring>

#include "converters/core/formatted_scan.h"
#include "converters/core/line_reader.h"
#include "converters/core/report_text.h"
#include "platform/host/ascii.h"

namespace qvx::zeph {
namespace {

using core::CaseHeader;

// Fields are separated by blanks; a tab is part of a field. The line reader
// keeps a lone carriage return, and it ends a field as well.
constexpr core::ByteSet kFieldSeparators(" \r\n");
// The face amount is the field after the class, with "$" as a further
// separator: "Nonsmoker $250,000 Initial Face Amount".
constexpr core::ByteSet kAmountSeparators(" $\r\n");
// Punctuation that report amounts carry ("$12,345*", "12,345#").
constexpr const char* kAmountPunctuation = ",#*$";

constexpr int kLineFields = 2 + kZephFieldCount;  // year (or "LE"), age, fields 1..7

// Takes the next field of `cursor` as strtok does: skips separators, ends the
// field with a terminator in place, and leaves the cursor behind it.
char* nextField(char*& cursor, const core::ByteSet& separators) {
  while (*cursor != '\0' && separators.has(*cursor)) ++cursor;
  if (*cursor == '\0') return nullptr;
  char* start = cursor;
  while (*cursor != '\0' && !separators.has(*cursor)) ++cursor;
  if (*cursor != '\0') *cursor++ = '\0';
  return start;
}

// A field as a decimal integer: optional sign, then digits up to the first
// character that is not one ("12.50" is 12, "N/A" and "(1000)" are 0). The
// low bits are kept when the digits run past the type, never overflowing.
int32_t amountOf(const char* field) {
  int32_t value = 0;
  if (field != nullptr) core::scanFormatted(field, "%ld", {core::into(value)});
  return value;
}
int16_t shortOf(const char* field) {
  int16_t value = 0;
  if (field != nullptr) core::scanFormatted(field, "%d", {core::into(value)});
  return value;
}

// Copies at most `limit` characters of `text` into the field and clears the
// rest of it, so a text of `limit` characters or more is cut there.
template <size_t N>
void storeText(char (&field)[N], const char* text, size_t limit) {
  size_t n = limit < N ? limit : N;
  core::copyLimited(field, text, n);
  for (size_t i = n; i < N; ++i) field[i] = '\0';
}

bool isLifeExpectancyMark(const char* field) {
  return host::asciiUpper(field[0]) == 'L' && host::asciiUpper(field[1]) == 'E' && field[2] == '\0';
}

}  // namespace

void ZephParser::trace(const char* text) {
  if (context_->debugEcho) {
    std::fputs(text, context_->out);
    std::fputc('\n', context_->out);
  }
}

core::ParseResult ZephParser::parseZephReport(core::ParseContext& context, core::PrintFile& file) {
  context_ = &context;
  file_ = &file;
  CaseHeader& header = context.workspace.record->header;
  std::memset(&splitRecord_, 0, sizeof splitRecord_);
  rowTarget_.workspace = &context.workspace;
  rowTarget_.splitDollar = &splitRecord_;
  layoutNumber_ = -1;
  header.ageAtYearEnd = 0;
  header.sourceCode[0] = '0';
  header.sourceCode[1] = 'D';

  if (!findPreparedBy(header)) {
    std::fputs("No agent name found.  Use ZEPH \"Configure\" option to enter your name.\n", context.out);
    return core::kNotRecognised;
  }
  readNameLine(header);
  readSexAndAge(header);
  readFaceLine(header);
  if (!findLayout()) return core::kNotRecognised;
  core::ParseResult result = readTable(header);
  if (result != core::kConverted) return result;
  if (splitRecord_.rows[0].year > 0) context.workspace.splitDollar = &splitRecord_;
  return core::kConverted;
}

// The header search: the "Prepared by" line ends it; the first line before
// it that gives a text in front of "Payment" gives the premium mode. A
// "Prepared by" line that the end of the file ends is refused too.
bool ZephParser::findPreparedBy(CaseHeader& header) {
  do {
    core::readReportLine(line_, *file_);
    if (std::strstr(line_, "Prepared by") != nullptr) break;
    if (header.premiumMode[0] != '\0') continue;
    char* payment = std::strstr(line_, "Payment");
    if (payment == nullptr) continue;
    // Cut just before the character in front of "Payment" ('   Annual
    // Payment' keeps '   Annual'); at the first or second character nothing
    // is left, and a later "Payment" line is still looked at.
    ptrdiff_t at = payment - line_;
    line_[at >= 1 ? at - 1 : 0] = '\0';
    core::trimText(line_);
    storeText(header.premiumMode, line_, 11);
    trace("*** Mode");
  } while (!file_->atEnd());
  return !file_->atEnd();
}

// The insured's name stands in the first 40 columns, the product from
// column 41 on.
void ZephParser::readNameLine(CaseHeader& header) {
  core::readReportLine(line_, *file_);
  size_t length = std::strlen(line_);
  char product[81] = {};
  if (length > 40) {
    core::copyLimited(product, line_ + 40, 80);
    line_[40] = '\0';
  }
  core::trimText(line_);
  storeText(header.insuredName, line_, 25);
  trace("*** Name");
  core::trimText(product);
  storeText(header.planTitle, product, 73);
  trace("*** Product name");
}

void ZephParser::readSexAndAge(CaseHeader& header) {
  core::readReportLine(line_, *file_);
  char* cursor = line_;
  char* sex = nextField(cursor, kFieldSeparators);
  storeText(header.sexText, sex != nullptr ? core::trimText(sex) : "", 7);
  trace("*** Sex");
  header.issueAge = shortOf(nextField(cursor, kFieldSeparators));
  trace("*** Age");
}

// When the file ends first, the empty text of the last read gives an empty
// class and a face amount of 0.
void ZephParser::readFaceLine(CaseHeader& header) {
  while (core::readReportLine(line_, *file_) == 1 && std::strstr(line_, "Initial Face Amount") == nullptr) {
  }
  char* cursor = line_;
  char* riskClass = nextField(cursor, kFieldSeparators);
  storeText(header.riskClass, riskClass != nullptr ? riskClass : "", 10);
  trace("*** Smoker");
  char* face = nextField(cursor, kAmountSeparators);
  header.faceAmount = face != nullptr ? amountOf(core::stripChars(face, kAmountPunctuation)) : 0;
  trace("*** Face");
}

// Headings are compared word by word, whatever the column spacing, and
// tried in table order: the first one found anywhere in the line wins.
bool ZephParser::findLayout() {
  do {
    core::readReportLine(line_, *file_);
    core::collapseBlanks(line_);
    for (int16_t i = 0; i < kZephLayoutCount; ++i) {
      if (std::strstr(line_, zephLayouts[i].headingText) != nullptr) {
        layoutNumber_ = i;
        trace("*** Illustration Type Determined");
        return true;
      }
    }
  } while (!file_->atEnd());
  return false;
}

// The table has no end mark: page headings, blank lines, dashes and
// footnotes fall out because their first field is not the next year, and a
// gap in the years ends the rows.
core::ParseResult ZephParser::readTable(CaseHeader& header) {
  rowCount_ = 0;
  lastYear_ = 0;
  while (core::readReportLine(line_, *file_) == 1) {
    if (line_[0] == '=' && zephLayouts[layoutNumber_].part == LayoutPart::firstPart && !enterSecondPart())
      return core::kNotRecognised;
    noteModifiedEndowment(header);
    acceptRow(header);
  }
  return core::kConverted;
}

// A line of "=" under a first part starts its second part, which fills the
// same rows again from year 1. The lines up to its heading are passed over;
// running into the end of the file there refuses the report, even when that
// last line holds the heading. The heading line then goes on as any line
// (its "YR" is never a year).
bool ZephParser::enterSecondPart() {
  ++layoutNumber_;
  rowCount_ = 0;
  lastYear_ = 0;
  const char* heading = zephLayouts[layoutNumber_].headingText;
  for (;;) {
    core::readReportLine(line_, *file_);
    if (file_->atEnd()) return false;
    core::collapseBlanks(line_);
    if (std::strstr(line_, heading) != nullptr) return true;
  }
}

// The first statement in or after the table counts.
void ZephParser::noteModifiedEndowment(CaseHeader& header) {
  if (header.mecStatus != 0 || std::strstr(line_, "modified endowment") == nullptr) return;
  header.mecStatus = 1;
  trace("*** Modified Endowment Tested");
  if (std::strstr(line_, "not a modified endowment") == nullptr) header.mecStatus = 3;
}

// A row is accepted only as the next year after the last one, up to year
// 100. An "LE" row gives the life-expectancy age, and its year follows from
// the issue age.
void ZephParser::acceptRow(CaseHeader& header) {
  core::stripChars(line_, kAmountPunctuation);
  if (std::strlen(line_) < 2) return;
  char* fields[kLineFields] = {};
  int count = 0;
  char* cursor = line_;
  while (count < kLineFields && (fields[count] = nextField(cursor, kFieldSeparators)) != nullptr) ++count;
  if (count == 0) return;

  int16_t year;
  if (isLifeExpectancyMark(fields[0])) {
    int16_t age = shortOf(fields[1]);
    header.leAge |= age;
    year = core::wrapAdd16(core::wrapSub16(age, header.issueAge), 1);
  } else {
    year = shortOf(fields[0]);
    if (year <= lastYear_) return;
  }
  if (year != lastYear_ + 1 || year > core::kYearRows) return;
  lastYear_ = year;

  ZephRowFields amounts = {};
  for (int n = 1; n <= kZephFieldCount; ++n) amounts.value[n] = amountOf(fields[n + 1]);
  storeZephRow(rowTarget_, layoutNumber_, rowCount_, year, amounts);

  // A negative premium is money taken out of the policy: it moves into the
  // year's loan entry. Split-dollar layouts leave the YearRows at zero.
  core::YearRow& row = context_->workspace.record->rows[rowCount_];
  if (row.premium < 0) {
    core::Int32LE& loan = context_->workspace.loanByYear->entry[year - 1];
    loan -= row.premium;
    row.premium = 0;
  }
  ++rowCount_;
}

}  // namespace qvx::zeph
