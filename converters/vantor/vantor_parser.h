// The report parser of vantorconv: Vantor flexible premium adjustable life
// and single premium illustrations, with the split-dollar or executive-bonus
// illustration that may follow a Vantor one in the same print file.
//
// parseReport finds the company line and the product title and hands the
// rest of the report to the title's handler (single_premium.cpp,
// vantor_report.cpp). A Vantor report that names a split-dollar or
// executive-bonus illustration after its table returns 3; the next call reads
// that part into the parser's SplitDollarRecord (split_dollar.cpp).
#pragma once

#include <cstdint>

#include "converters/core/case_record.h"
#include "converters/core/converter.h"
#include "converters/core/report_reading.h"

namespace qvx::vantor {

// The report lines go through one buffer of this size.
constexpr size_t kLineSize = 256;
using LineBuffer = char[kLineSize];

enum class FollowUpPart { none, splitDollar, executiveBonus };

// checkTableEnd results.
enum TableEnd : int {
  kRowFollows = 0,  // the buffer holds a line to be read as a row
  kTableEnded = 1,  // "ADDITIONAL BENEFITS AND INFORMATION"
  kFileEnded = 2,
};

// Called when a line of a yearly table does not give enough figures: reads
// on to the next row (a dash line, or a first line that begins with a digit),
// the end-of-table line, or the end of the file.
TableEnd checkTableEnd(LineBuffer& line, core::PrintFile& file);

class VantorParser : public core::ReportParser {
 public:
  void startFile() override { followUpPart_ = FollowUpPart::none; }
  // Returns 1 (converted), 3 (converted, a follow-up part comes next) or 5.
  int16_t parseReport(core::ConverterRun& run, core::PrintFile& file) override;

  FollowUpPart followUpPart() const { return followUpPart_; }

 private:
  // Both read on from the title line and return 1 when the record is
  // complete, 0 when it is not.
  int readSinglePremium(core::CaseRecord& record, core::PrintFile& file);
  int readVantor(core::CaseRecord& record, core::PrintFile& file);
  // The follow-up call: 1 when the split-dollar record was filled, else 5.
  int16_t readFollowUp(core::ConverterRun& run, core::PrintFile& file);
  int16_t readSplitDollarTables(core::PrintFile& file);

  LineBuffer line_ = {};
  FollowUpPart followUpPart_ = FollowUpPart::none;
  // Kept for the whole run; between the two calls its caseHeader carries the
  // Vantor case header over the driver's clearing of the case record.
  core::SplitDollarRecord splitDollar_ = {};
};

}  // namespace qvx::vantor
