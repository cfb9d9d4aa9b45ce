// The scripted test parser; see script_parser.h.
#include "tests/core/script_parser.h"

#include <cstring>

#include "converters/core/formatted_scan.h"
#include "converters/core/report_text.h"

namespace qvx::test {

using namespace qvx::core;

const ConverterSettings kScriptSettings = {
    "Converter for Testing, v0.1",
    {"Test notice line one.", "Test notice line two."},
    {"WPUL*", "WPSP*", nullptr},
    false,
    "qvx_testconv",
};

ParseResult ScriptParser::parseReport(ParseContext& context, PrintFile& file) {
  CaseRecord& rec = *context.workspace.record;
  // Counts from zero in each call, so a second report in the same file fills the rows from the
  // first one again.
  int rows = 0;
  char line[256];
  // Any return but 1 ends the loop and gives kNotRecognised.
  while (readReportLine(line, file) == 1) {
    int16_t n = 0;
    int32_t index = 0, value = 0;
    // Any 16-bit value, the codes and others alike.
    if (scanFormatted(line, "RESULT %d", {into(n)}) == 1) return static_cast<ParseResult>(n);
    if (std::strncmp(line, "TITLE ", 6) == 0) copyLimited(rec.header.planTitle, line + 6);
    // ROW lines past kYearRows are ignored, which keeps the writes inside rec.rows.
    if (rows < kYearRows) {
      YearRow& r = rec.rows[rows];
      // One scanned field is enough: "ROW 7" still uses up a row.
      if (scanFormatted(line, "ROW %d %ld %ld %ld %ld %ld",
                        {into(r.year), into(r.premium), into(r.withdrawal), into(r.cashValue), into(r.deathBenefit),
                         into(r.accountValue)}) > 0)
        ++rows;
    }
    // The index is a zero-based slot, not a year: "LOAN 0 500" sets entry[0]. Both numbers must
    // scan.
    if (scanFormatted(line, "LOAN %ld %ld", {into(index), into(value)}) == 2 && index >= 0 && index < kYearRows)
      context.workspace.loanByYear->entry[index] = value;
    if (scanFormatted(line, "CREDIT %ld %ld", {into(index), into(value)}) == 2 && index >= 0 && index < kYearRows)
      context.workspace.creditByYear->entry[index] = value;
    if (scanFormatted(line, "SPD %d", {into(n)}) == 1) {
      std::memset(&splitDollar, 0, sizeof splitDollar);
      // Only the low eight bits are kept, so "SPD 257" gives 1.
      splitDollar.planKind = static_cast<uint8_t>(n);
      splitDollar.rows[0].year = 1;
      splitDollar.rows[0].premium = 777;
      // The workspace points into this parser, so the parser must outlive its use; a later SPD
      // line overwrites the same record.
      context.workspace.splitDollar = &splitDollar;
    }
  }
  return kNotRecognised;
}

}  // namespace qvx::test
