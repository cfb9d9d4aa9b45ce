// The single premium life handler: insured lines with the death benefit and
// the single premium, the interest line, and the yearly table.
#include <cstring>

#include "converters/core/formatted_scan.h"
#include "converters/vantor/report_steps.h"
#include "converters/vantor/vantor_parser.h"

namespace qvx::vantor {

using core::into;

int VantorParser::readSinglePremium(core::CaseRecord& record, core::PrintFile& file) {
  core::CaseHeader& header = record.header;

  // The amounts are words of the line; a word is never longer than the line.
  LineBuffer amount = {};
  core::readReportLine(line_, file);
  core::scanFormatted(line_, "%*14c%30c INITIAL DEATH BENEFIT: %s", {into(header.insuredName), into(amount)});
  core::trimText(header.insuredName);
  header.faceAmount = readAmount(amount, " ,");

  LineBuffer premium = {};
  core::readReportLine(line_, file);
  core::scanFormatted(line_, "%s AGE %d%*1c%10c SINGLE PREMIUM %s",
                      {into(header.sexText), into(header.issueAge), into(header.riskClass), into(premium)});
  core::trimText(header.riskClass);
  core::copyLimited(header.premiumMode, "SINGLE");
  record.rows[0].premium = readAmount(premium, ",");

  if (readInterest(line_, file, header, InterestForm::valuesReflect) == 0) return 0;
  if (!findHeading(line_, file, "G REPAYMENT IN CASH OUTLAY OUTLAY VALUE BENEFIT")) return 0;
  core::readReportLine(line_, file);
  core::readReportLine(line_, file);

  int16_t lastYear = 0;
  for (int i = 0; i < core::kYearRows;) {
    int16_t age = 0;
    int16_t year = 0;
    int32_t outlay = 0;
    int32_t cashValue = 0;
    int32_t deathBenefit = 0;
    auto scan = [&](const char* text) {
      age = year = 0;
      outlay = cashValue = deathBenefit = 0;
      return core::scanFormatted(text, "%d %d %ld %*ld %*ld %*ld %ld %ld ",
                                 {into(age), into(year), into(outlay), into(cashValue), into(deathBenefit)}) >= 5;
    };
    switch (readTableLine(line_, file, scan)) {
      case TableLine::fileEnded:
        return 0;
      case TableLine::tableEnded:
      case TableLine::fileEndedInCheck:
        return 1;
      case TableLine::row:
        break;
    }
    // A year printed again at the top of a page, or one that does not move
    // on, is dropped. The row itself is left alone: row 0 already holds the
    // single premium.
    if (year <= lastYear) continue;

    core::YearRow& row = record.rows[i];
    row.year = year;
    row.cashValue = cashValue;
    row.deathBenefit = deathBenefit;
    if (outlay < 0) {
      row.withdrawal = core::wrapNeg(outlay);
    } else {
      row.premium += outlay;
      row.withdrawal = 0;
    }
    row.accountValue = cashValue;
    if (i == 0) header.ageAtYearEnd = core::wrapAdd16(header.issueAge, year) == age ? 1 : 0;
    lastYear = year;
    ++i;
  }
  return 1;
}

}  // namespace qvx::vantor
