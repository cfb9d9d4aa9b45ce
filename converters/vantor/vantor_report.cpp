// The Vantor flexible premium adjustable life handler: insured lines, the
// interest rate, the yearly table in either of its two layouts, the modal
// premium, and the mark of a split-dollar or executive-bonus part.
#include <cstring>

#include "converters/core/formatted_scan.h"
#include "converters/vantor/report_steps.h"
#include "converters/vantor/vantor_parser.h"

namespace qvx::vantor {
namespace {

using core::into;

enum class Layout { none, withWithdrawals, guaranteedAndCurrent };

// The last heading line of each layout, after trimming and collapsing blanks.
constexpr const char* kLayout1Heading = "E YR PREMIUM WITHDRAWAL PREMIUM VALUE VALUE BENEFIT";
constexpr const char* kLayout2Heading = "E YR DRAWAL VALUE VALUE BENEFIT VALUE VALUE BENEFIT";

Layout findLayout(LineBuffer& line, core::PrintFile& file) {
  while (core::readReportLine(line, file) != 0) {
    core::collapseBlanks(core::trimText(line));
    if (std::strcmp(line, kLayout1Heading) == 0) return Layout::withWithdrawals;
    if (std::strcmp(line, kLayout2Heading) == 0) return Layout::guaranteedAndCurrent;
  }
  return Layout::none;
}

bool scanRow(const char* text, Layout layout, int16_t& age, core::YearRow& row) {
  switch (layout) {
    case Layout::withWithdrawals:
      return core::scanFormatted(text, "%d %d %ld %ld %*ld %ld %ld %ld",
                                 {into(age), into(row.year), into(row.premium), into(row.withdrawal),
                                  into(row.accountValue), into(row.cashValue), into(row.deathBenefit)}) >= 7;
    case Layout::guaranteedAndCurrent:
      return core::scanFormatted(text, "%d %d %ld %ld %ld %ld",
                                 {into(age), into(row.year), into(row.premium), into(row.accountValue),
                                  into(row.cashValue), into(row.deathBenefit)}) >= 6;
    case Layout::none:
      break;
  }
  return false;
}

}  // namespace

int VantorParser::readVantor(core::CaseRecord& record, core::PrintFile& file) {
  core::CaseHeader& header = record.header;

  while (core::readReportLine(line_, file) != 0 && core::isBlankLine(line_)) {
  }
  LineBuffer amount = {};
  core::scanFormatted(line_, "%*14c%30c INITIAL SPECIFIED FACE: %s", {into(header.insuredName), into(amount)});
  core::trimText(header.insuredName);
  header.faceAmount = readAmount(amount, " ,");

  core::readReportLine(line_, file);
  core::scanFormatted(line_, "%s AGE %d %s", {into(header.sexText), into(header.issueAge), into(header.riskClass)});
  core::readReportLine(line_, file);

  if (readInterest(line_, file, header, InterestForm::valuesReflectOrAssumed) == 0) return 0;
  Layout layout = findLayout(line_, file);
  core::readReportLine(line_, file);

  bool ended = false;
  int i = 0;
  while (i < core::kYearRows && !ended) {
    int16_t age = 0;
    core::YearRow row = {};
    auto scan = [&](const char* text) {
      age = 0;
      row = core::YearRow{};
      return scanRow(text, layout, age, row);
    };
    switch (readTableLine(line_, file, scan)) {
      case TableLine::fileEnded:
      case TableLine::fileEndedInCheck:
        return 0;
      case TableLine::tableEnded:
        ended = true;
        continue;
      case TableLine::row:
        break;
    }
    // A negative premium is money taken out, a negative withdrawal money put in.
    if (row.premium < 0) {
      row.withdrawal -= row.premium;
      row.premium = 0;
    }
    if (row.withdrawal < 0) {
      row.premium -= row.withdrawal;
      row.withdrawal = 0;
    }
    if (i == 0) {
      header.ageAtYearEnd = core::wrapAdd16(header.issueAge, row.year) == age ? 1 : 0;
    } else if (row.year == record.rows[i - 1].year) {
      continue;  // the last year of a page printed again at the top of the next
    } else if (row.year != core::wrapAdd16(record.rows[i - 1].year, 1)) {
      ended = true;  // a break in the years ends the table; the row is not kept
      continue;
    }
    record.rows[i++] = row;
  }

  // A table that filled all its rows is left without reading its modal premium.
  if (ended) {
    do {
      if (core::readReportLine(line_, file) == 0) return 0;
    } while (core::scanFormatted(line_, " MODAL PREMIUM: %s", {into(header.premiumMode)}) != 1);
  }

  while (core::readReportLine(line_, file) != 0) {
    if (std::strstr(line_, "SPLIT DOLLAR ILLUSTRATION") != nullptr) {
      followUpPart_ = FollowUpPart::splitDollar;
      break;
    }
    if (std::strstr(line_, "EXECUTIVE BONUS ILLUSTRATION") != nullptr) {
      followUpPart_ = FollowUpPart::executiveBonus;
      break;
    }
  }
  if (followUpPart_ != FollowUpPart::none) std::memcpy(&splitDollar_.caseHeader, &header, sizeof header);
  return 1;
}

}  // namespace qvx::vantor
