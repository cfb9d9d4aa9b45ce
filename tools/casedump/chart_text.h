// A case file's charts for a terminal: each a line chart of its series
// (chart_series.h) over the yearly rows, at most kMostChartLines lines of
// at most 80 columns: its heading, the value axis with its labels (as many
// rows as keep the ticks evenly apart), the years of the first and last rows
// along the bottom, and a legend. Two charts (an
// .SPD's) stand one after the other with an empty line between them.
//
// In a UTF-8 locale the lines are drawn in braille dots (2 x 4 to a cell)
// with box-drawing axes, and the letter of each series marks where its line
// ends, so the series can be told apart without colour; in plain ASCII each
// series is drawn with a mark of its own. Colour, when asked for, is SGR
// escapes around each series' cells and its legend key, and nothing else.
#pragma once

#include <cstddef>
#include <string>

#include "converters/core/case_reader.h"

namespace qvx::casedump {

struct ChartStyle {
  bool utf8 = false;
  bool colour = false;
};

// At most: the heading, 19 rows of values, the axis, the years, the legend.
constexpr size_t kMostPlotRows = 19;
constexpr size_t kMostChartLines = 4 + kMostPlotRows;

// `name` as the caller shows it (visible_text.h); a long one keeps its end.
std::string formatChart(const std::string& name, const core::CaseFileContents& c, ChartStyle style);

}  // namespace qvx::casedump
