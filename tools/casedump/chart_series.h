// What a chart of a case file shows: the values that grow or stay over the
// years, not the yearly payments. An .ADV gives one chart, of the cash
// value, the death benefit and the account value; the account value only
// where some row has one of its own (most reports give the cash value
// twice, and the converters store it in both fields). An .SPD gives one
// chart for each of the report's two yearly tables: the equity and the
// benefit of the first, the two receivables of the second. The terminal
// and the SVG both draw these.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "converters/core/case_reader.h"

namespace qvx::casedump {

struct ChartSeries {
  const char* key;   // the field's name, as the JSON has it: "cashValue"
  std::string name;  // for the legend: "Cash value", "Cash value = account value"
  char letter;       // marks the series on a terminal: 'C'
  char mark;         // draws it in plain ASCII: '*'
  std::vector<int32_t> values;  // one a row
};

struct Chart {
  const char* table;  // "first yearly table", or "" for the only one
  std::vector<int> years;  // one a row
  std::vector<ChartSeries> series;  // in the legend's order, the first drawn on top
  // The least and the most of every value; 0 and 0 without rows.
  std::pair<int32_t, int32_t> extent() const;
};

std::vector<Chart> chartsOf(const core::CaseFileContents& c);

}  // namespace qvx::casedump
