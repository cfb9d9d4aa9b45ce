// The split-dollar and executive-bonus follow-up: the second call for a
// print file whose Vantor illustration named such a part. It fills the
// parser's SplitDollarRecord from two yearly tables: the first gives each
// year's row, the second adds its figures to the same rows in order.
#include <cstring>

#include "converters/core/formatted_scan.h"
#include "converters/vantor/report_steps.h"
#include "converters/vantor/vantor_parser.h"

namespace qvx::vantor {
namespace {

using core::into;

constexpr const char* kSplitDollarHeading =
    "E YR PREMIUM BENEFIT INCOME RSEMENT PAYABLE (-)INFLOW EQUITY BENEFIT";
constexpr const char* kExecutiveBonusHeading = "E YR PREMIUM PREMIUM INCOME RSEMENT PAYABLE(-)INFLOW EQUITY BENEFIT";
constexpr const char* kSecondHeading = "E YR PREMIUM EMPLOYEE REDUCTION REDUCTION (-)INFLOW RECEIVABLE RECEIVABLE";

bool isHeading(const char* line, const char* heading) { return std::strcmp(line, heading) == 0; }

}  // namespace

core::ParseResult VantorParser::readFollowUp(core::ParseContext& context, core::PrintFile& file) {
  bool executiveBonus = followUpPart_ == FollowUpPart::executiveBonus;
  followUpPart_ = FollowUpPart::none;  // whatever happens, this print file is done after this call

  context.workspace.splitDollar = &splitDollar_;
  splitDollar_.planKind = executiveBonus ? core::kExecutiveBonusPlan : core::kSplitDollarPlan;
  std::memset(splitDollar_.rows, 0, sizeof splitDollar_.rows);
  std::memcpy(&context.workspace.record->header, &splitDollar_.caseHeader, sizeof(core::CaseHeader));

  if (!findHeading(line_, file, executiveBonus ? kExecutiveBonusHeading : kSplitDollarHeading))
    return core::kNotRecognised;
  core::readReportLine(line_, file);
  return readSplitDollarTables(file);
}

core::ParseResult VantorParser::readSplitDollarTables(core::PrintFile& file) {
  const char* firstHeading =
      splitDollar_.planKind == core::kExecutiveBonusPlan ? kExecutiveBonusHeading : kSplitDollarHeading;
  core::SplitDollarRow* rows = splitDollar_.rows;
  bool secondPass = false;
  int i = 0;
  int16_t lastYear = 0;
  int lastFirstPassRow = -1;  // none kept yet

  for (;;) {
    if (core::readReportLine(line_, file) == 0) return core::kNotRecognised;
    core::collapseBlanks(core::trimText(core::stripChars(line_, ",")));
    if (line_[0] == '\0' || std::strncmp(line_, "1-", 2) == 0) continue;

    core::SplitDollarRow figures = {};
    bool isRow = false;
    if (!secondPass) {
      // Past the 80th row the first table's lines are passed over.
      isRow = i < core::kSplitDollarRows &&
              core::scanFormatted(line_, "%*d %d %ld %*ld %*ld %ld %ld %*ld %ld %ld",
                                  {into(figures.year), into(figures.premium), into(figures.reimbursement),
                                   into(figures.payable), into(figures.equity), into(figures.benefit)}) >= 6;
    } else {
      // Every first-table row has its second-table figures: the part is complete.
      if (i > lastFirstPassRow) return core::kConverted;
      isRow = core::scanFormatted(line_, "%*d %d %ld %*ld %*ld %*ld %*ld %ld %ld",
                                  {into(figures.year), into(figures.premium2), into(figures.receivableA),
                                   into(figures.receivableB)}) >= 4;
    }

    if (!isRow) {
      // Not a row: look for the next heading, starting with this line, so a
      // heading printed right below the last row is not read past.
      for (;;) {
        if (isHeading(line_, firstHeading)) break;
        if (isHeading(line_, kSecondHeading)) {
          if (!secondPass) {
            secondPass = true;
            i = 0;
            lastYear = 0;
          }
          break;
        }
        if (core::readReportLine(line_, file) == 0) return core::kNotRecognised;
        core::collapseBlanks(core::trimText(line_));
      }
      core::readReportLine(line_, file);  // the line under the heading
      continue;
    }

    // Rows must run in unbroken years from 1 in both tables, so the second
    // table's figures land on the first table's row of the same year; a year
    // printed again at the top of a page is passed over.
    int16_t year = figures.year;
    if (year != core::wrapAdd16(lastYear, 1)) continue;
    if (secondPass) {
      rows[i].premium2 = figures.premium2;
      rows[i].receivableA = figures.receivableA;
      rows[i].receivableB = figures.receivableB;
    } else {
      rows[i] = figures;
      lastFirstPassRow = i;
    }
    lastYear = year;
    ++i;
  }
}

}  // namespace qvx::vantor
