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
#include "converters/core/converter_settings.h"
#include "converters/core/line_reader.h"
#include "converters/core/report_parser.h"
#include "converters/vantor/report_steps.h"

namespace qvx::vantor {

enum class FollowUpPart { none, splitDollar, executiveBonus };

class VantorParser : public core::ReportParser {
 public:
  void startFile() override { followUpPart_ = FollowUpPart::none; }
  // Returns 1 (converted), 3 (converted, a follow-up part comes next) or 5.
  core::ParseResult parseReport(core::ParseContext& context, core::PrintFile& file) override;

  FollowUpPart followUpPart() const { return followUpPart_; }

 private:
  // Both read on from the title line and return 1 when the record is
  // complete, 0 when it is not.
  int readSinglePremium(core::CaseRecord& record, core::PrintFile& file);
  int readVantor(core::CaseRecord& record, core::PrintFile& file);
  // The follow-up call: 1 when the split-dollar record was filled, else 5.
  core::ParseResult readFollowUp(core::ParseContext& context, core::PrintFile& file);
  core::ParseResult readSplitDollarTables(core::PrintFile& file);

  LineBuffer line_ = {};
  FollowUpPart followUpPart_ = FollowUpPart::none;
  // Kept for the whole run; between the two calls its caseHeader carries the
  // Vantor case header over the driver's clearing of the case record.
  core::SplitDollarRecord splitDollar_ = {};
};

// vantorconv's fixed settings (settings.cpp).
extern const core::ConverterSettings kVantorSettings;

}  // namespace qvx::vantor
