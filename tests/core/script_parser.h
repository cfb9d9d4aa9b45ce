// A report parser driven by its print file, for testing the driver and the
// case writer through real runs: each call reads directive lines up to
// "RESULT n" and returns n; "ROW", "LOAN", "CREDIT", "TITLE" and "SPD" fill
// the workspace first. A file that ends without "RESULT" gives 5.
#pragma once

#include "converters/core/converter_settings.h"
#include "converters/core/report_parser.h"

namespace qvx::test {

class ScriptParser : public core::ReportParser {
 public:
  void startFile() override { ++filesStarted; }
  core::ParseResult parseReport(core::ParseContext& context, core::PrintFile& file) override;

  core::SplitDollarRecord splitDollar{};
  int filesStarted = 0;
};

extern const core::ConverterSettings kScriptSettings;

}  // namespace qvx::test
