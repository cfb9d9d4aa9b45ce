// The report parser of zephconv: reads one ZEPH illustration print file
// from its start to its end and fills the case workspace.
//
// A ZEPH report is recognised by a "Prepared by" line (without one it is
// refused, with a message that tells the agent to enter a name with the
// ZEPH "Configure" option) and, after the header, a table heading of one of
// the layouts in zeph_layouts.h. The header gives the premium mode, the
// insured's name, the product, sex and age, class and face amount; then
// every remaining line is a possible table row. A two-part table (two page
// widths) is joined row by row. Split-dollar and executive-bonus layouts
// fill the parser's own split-dollar record, written as the .SPD form.
#pragma once

#include <cstdint>

#include "converters/core/case_record.h"
#include "converters/core/converter_settings.h"
#include "converters/core/line_reader.h"
#include "converters/core/report_parser.h"
#include "converters/zeph/zeph_layouts.h"

namespace qvx::zeph {

class ZephParser : public core::ReportParser {
 public:
  core::ParseResult parseReport(core::ParseContext& context, core::PrintFile& file) override {
    return parseZephReport(context, file);
  }

  // Returns 1 (converted; context.workspace.splitDollar is set for a
  // split-dollar or executive-bonus table) or 5 (not a ZEPH report, no
  // known table, or a two-part table whose second part never comes).
  // context.workspace must point at cleared records, as the driver leaves them.
  core::ParseResult parseZephReport(core::ParseContext& context, core::PrintFile& file);

  const core::SplitDollarRecord& splitDollarRecord() const { return splitRecord_; }
  // The layout of the table being read, or -1 before a heading was found.
  int16_t layoutNumber() const { return layoutNumber_; }

 private:
  bool findPreparedBy(core::CaseHeader& header);
  void readNameLine(core::CaseHeader& header);
  void readSexAndAge(core::CaseHeader& header);
  void readFaceLine(core::CaseHeader& header);
  bool findLayout();
  core::ParseResult readTable(core::CaseHeader& header);
  bool enterSecondPart();
  void noteModifiedEndowment(core::CaseHeader& header);
  void acceptRow(core::CaseHeader& header);
  void trace(const char* text);

  core::ParseContext* context_ = nullptr;  // of the call under way
  core::PrintFile* file_ = nullptr;
  char line_[256] = {};
  int16_t layoutNumber_ = -1;
  int16_t rowCount_ = 0;
  int16_t lastYear_ = 0;
  // Lives for the whole run, cleared at the start of every call.
  core::SplitDollarRecord splitRecord_ = {};
  // Its look-back values of layout 38 live for the whole run as well.
  ZephRowTarget rowTarget_;
};

// zephconv's fixed settings (settings.cpp).
extern const core::ConverterSettings kZephSettings;

}  // namespace qvx::zeph
