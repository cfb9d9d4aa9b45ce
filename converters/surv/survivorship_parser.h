// The report parser of survconv: survivorship whole life illustrations, one
// policy on two lives per print file.
//
// Unlike the line-by-line parsers of the other converters it first loads the
// whole print file into one block, the report text, and then finds
// everything by searching that text: the illustration is recognised by one
// of two column-heading lines of its yearly table, the case header comes from
// four labelled lines and three constants, and the table is read in blocks,
// one after each repetition of the heading (one per printed page), through
// fixed column windows. Field helpers are in field_text.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "converters/core/converter_settings.h"
#include "converters/core/report_parser.h"

namespace qvx::surv {

constexpr size_t kReportTextSize = 65504;  // the block, terminator included
constexpr size_t kLineBufferSize = 256;
constexpr long kMaxReportLines = 65535;

// What a column window feeds.
enum class Feed : uint8_t {
  none,          // printed, not read
  year,          // the row's year (16-bit)
  premium,
  loanInterest,  // subtracted from the year's net loan
  loanAmount,    // added to the year's net loan
  accountValue,
  cashValue,
  deathBenefit,
};

constexpr int kMaxColumnStops = 14;

// One recognised table layout. Window k of a table line runs from
// columnStops[k] up to, not including, columnStops[k + 1], counted from the
// first character of the line; the list ends with -1.
struct TableLayout {
  const char* headingText;
  int16_t columnStops[kMaxColumnStops];
  Feed feeds[kMaxColumnStops - 1];  // feeds[k]: what window k feeds
  int16_t kind;                     // 1: loan columns, 0: plain
};

// Tried in this order: a report that holds both headings is read with the
// loan layout.
extern const TableLayout survivorshipLayouts[2];

// Reads one table line (up to its LF or zero byte) into row `rowIndex` of
// the case record. Returns rowIndex + 1 when the row is accepted (its year
// is lastYear + 1; lastYear is then updated), else rowIndex.
int16_t parseYearRow(core::CaseWorkspace& workspace, const TableLayout& layout, int16_t& lastYear,
                     int16_t rowIndex, const char* line);

// Writes the out-of-memory message and key prompt to `err` and waits for a
// key; the caller then ends the program.
void reportOutOfMemory(FILE* err);

class SurvivorshipParser final : public core::ReportParser {
 public:
  core::ParseResult parseReport(core::ParseContext& context, core::PrintFile& file) override {
    return parseSurvivorshipReport(context, file);
  }

  // Loads the file, fills context.workspace and returns 1 (converted) or 5 (no
  // heading recognised, or no yearly row accepted).
  core::ParseResult parseSurvivorshipReport(core::ParseContext& context, core::PrintFile& file);

  // Reads the whole print file into the report text: each line and one LF,
  // then a zero byte. A line that would not fit is dropped (later, shorter
  // ones may still fit). The block is taken at the first call of the run; if
  // it cannot be had the program ends with status 1.
  void loadReportText(core::PrintFile& file);

  // The report text of the last file loaded (nullptr before the first).
  static const char* reportText();

 private:
  void readNames(core::ParseContext& context, const char* text);
  void readAgeAndClass(core::CaseHeader& header, const char* text);
  int16_t readYearlyTable(core::CaseWorkspace& workspace, const TableLayout& layout, const char* text);

  char line_[kLineBufferSize] = {};
};

// survconv's fixed settings (settings.cpp).
extern const core::ConverterSettings kSurvivorshipSettings;

}  // namespace qvx::surv
