// The charts of a case file: the scaling, the terminal's picture and the
// SVG, for the values a converter writes and for the extremes a damaged or
// hostile file may hold.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "converters/core/report_text.h"
#include "tests/support/test_support.h"
#include "tools/casedump/case_facts.h"
#include "tools/casedump/case_print.h"
#include "tools/casedump/chart_scale.h"
#include "tools/casedump/chart_series.h"
#include "tools/casedump/chart_svg.h"
#include "tools/casedump/chart_text.h"

namespace qvx::casedump {
namespace {

constexpr int32_t kLeast = std::numeric_limits<int32_t>::min();
constexpr int32_t kMost = std::numeric_limits<int32_t>::max();

TEST(ChartScale, TheAxisTakesZeroAndTheSmallestRoundStep) {
  struct Case {
    int32_t least, most;
    int maxIntervals;
    ValueAxis axis;  // low, high, step, unit
  } cases[] = {
      {0, 0, 6, {0, 1, 1, 1}},
      {5, 5, 6, {0, 5, 1, 1}},
      {0, 250000, 6, {0, 250000, 50000, 1000}},
      {0, 260000, 6, {0, 300000, 50000, 1000}},
      {112500, 250000, 6, {0, 250000, 50000, 1000}},
      {-1200, 100000, 6, {-20000, 100000, 20000, 1000}},
      {-7, -3, 6, {-8, 0, 2, 1}},
      {0, 1662483, 6, {0, 2000000, 500000, 1000}},
      {0, 9, 6, {0, 10, 2, 1}},
      {kLeast, kMost, 6, {-3000000000, 3000000000, 1000000000, 1000000000}},
      {kLeast, kLeast, 6, {-2500000000, 0, 500000000, 1000000}},
      {0, kMost, 2, {0, 4000000000, 2000000000, 1000000000}},
      {-1, 1, 1, {-1, 1, 1, 1}},  // a range across 0 needs two steps, whatever is asked
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.least) + " to " + std::to_string(c.most));
    const ValueAxis a = valueAxis(c.least, c.most, c.maxIntervals);
    EXPECT_EQ(a.low, c.axis.low);
    EXPECT_EQ(a.high, c.axis.high);
    EXPECT_EQ(a.step, c.axis.step);
    EXPECT_EQ(a.unit, c.axis.unit);
    EXPECT_EQ(valueAxis(c.most, c.least, c.maxIntervals).high, a.high) << "either order";
  }
  const ValueAxis thousands = valueAxis(0, 1500000, 6);
  EXPECT_EQ(tickLabel(thousands, 1500000), "1,500");
  EXPECT_STREQ(unitName(thousands), "thousands");
  const ValueAxis billions = valueAxis(kLeast, kMost, 6);
  EXPECT_EQ(tickLabel(billions, -2000000000), "-2");
  EXPECT_STREQ(unitName(billions), "billions");
  EXPECT_STREQ(unitName(valueAxis(0, 9, 6)), "");
}

TEST(ChartScale, PositionsLieOnTheirLineInTheValuesOrder) {
  const ValueAxis axis = valueAxis(-1200, 100000, 6);  // -20,000 to 100,000
  struct Case {
    int64_t value;
    int positions;
    int position;
  } values[] = {
      {-20000, 73, 0},   {100000, 73, 72}, {0, 73, 12},   {40000, 73, 36},  {40833, 73, 36},
      {40834, 73, 37},   {kLeast, 73, 0},  {kMost, 73, 72}, {0, 1, 0},       {100000, 0, 0},
      {100000, 1 << 30, kMostPositions - 1},
  };
  for (const Case& c : values) {
    SCOPED_TRACE(std::to_string(c.value) + " on " + std::to_string(c.positions));
    EXPECT_EQ(valuePosition(axis, c.value, c.positions), c.position);
  }
  struct Row {
    size_t index, count;
    int positions, position;
  } rows[] = {
      {0, 30, 138, 0},   {29, 30, 138, 137}, {1, 30, 138, 5},  {15, 30, 138, 71}, {0, 1, 138, 68},
      {0, 0, 138, 68},   {99, 100, 69, 68},  {50, 100, 69, 34}, {7, 3, 10, 9},     {0, 2, 1, 0},
      {std::numeric_limits<size_t>::max() - 1, std::numeric_limits<size_t>::max(), 1001, 1000},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.index) + " of " + std::to_string(r.count));
    EXPECT_EQ(rowPosition(r.index, r.count, r.positions), r.position);
  }
}

core::CaseFileContents advWith(const std::vector<std::vector<int32_t>>& rows) {
  core::CaseFileContents c;
  core::copyLimited(c.header.insuredName, "Jane Doe");
  core::copyLimited(c.header.planTitle, "Flexible Premium Adjustable Life");
  for (size_t i = 0; i < rows.size(); ++i) {
    core::YearRow r{};
    r.year = static_cast<int16_t>(i + 1);
    r.cashValue = rows[i][0];
    r.deathBenefit = rows[i][1];
    r.accountValue = rows[i][2];
    c.rows.push_back(r);
  }
  return c;
}

core::CaseFileContents spdWith(size_t count, int32_t value, int32_t other) {
  core::CaseFileContents c;
  c.form = core::CaseFileContents::Form::spd;
  for (size_t i = 0; i < count; ++i) {
    core::SplitDollarRow r{};
    r.year = static_cast<int16_t>(i + 1);
    r.equity = r.receivableA = value;
    r.benefit = r.receivableB = other;
    c.splitRows.push_back(r);
  }
  return c;
}

// The text without its colour escapes.
std::string withoutEscapes(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\x1b') {
      i = text.find('m', i);
      continue;
    }
    out += text[i];
  }
  return out;
}

// Whatever the amounts and however many rows, each chart keeps to 80x24 and
// draws nothing left of its axis; the years of the first and last rows
// stand under it.
TEST(ChartText, EveryChartFitsEightyByTwentyFourWhateverTheValues) {
  struct Case {
    const char* what;
    core::CaseFileContents contents;
    size_t charts;
  };
  std::vector<std::vector<int32_t>> hundred;
  for (int i = 0; i < 100; ++i) hundred.push_back({i * 1000, 250000, i % 2 == 0 ? kMost : kLeast});
  const Case cases[] = {
      {"all zero", advWith({{0, 0, 0}, {0, 0, 0}}), 1},
      {"negative", advWith({{-5, -100000, -3}, {-7, -1, 0}}), 1},
      {"the 32-bit limits", advWith({{kLeast, kMost, 0}, {kMost, kLeast, kLeast}}), 1},
      {"one row", advWith({{kMost, kMost, kMost}}), 1},
      {"a hundred rows", advWith(hundred), 1},
      {"eighty split-dollar rows", spdWith(80, kLeast, kMost), 2},
      {"one split-dollar row", spdWith(1, 0, 0), 2},
  };
  for (const Case& c : cases) {
    for (const ChartStyle style : {ChartStyle{true, true}, ChartStyle{false, false}}) {
      SCOPED_TRACE(std::string(c.what) + (style.utf8 ? " in UTF-8" : " in ASCII"));
      const std::string text = formatChart("C_AUTO_C.ADV", c.contents, style);
      const std::vector<std::vector<std::string>> charts = test::paragraphs(withoutEscapes(text));
      ASSERT_EQ(charts.size(), c.charts) << text;
      for (const std::vector<std::string>& chart : charts) {
        EXPECT_LE(chart.size(), kMostChartLines) << text;
        for (const std::string& line : chart) EXPECT_LE(displayWidth(line), kTextWidth) << line;
        // Between the heading and the bottom axis: a label, then the axis.
        const size_t axisColumn = chart[chart.size() - 3].find(style.utf8 ? "\u2514" : "+");
        for (size_t row = 1; row + 3 < chart.size(); ++row) {
          const std::string& line = chart[row];
          EXPECT_EQ(line.find_first_not_of(" 0123456789,-"), axisColumn) << line;
        }
        const std::vector<int> years = chartsOf(c.contents).front().years;
        const std::string& yearLine = chart[chart.size() - 2];
        EXPECT_NE(yearLine.find(" " + std::to_string(years.front())), std::string::npos) << yearLine;
        EXPECT_TRUE(yearLine.ends_with(" " + std::to_string(years.back()))) << yearLine;
      }
      if (!style.utf8) {
        for (char ch : text) EXPECT_TRUE(ch == '\n' || (ch >= ' ' && ch < 127)) << "ASCII alone";
      }
    }
  }
}

// Three years of rising cash value under a level death benefit, in ASCII:
// each mark on the row its value gives, the ticks labelled in thousands.
TEST(ChartText, TheLinesFollowTheValues) {
  const core::CaseFileContents c = advWith({{0, 100000, 0}, {50000, 100000, 50000}, {100000, 100000, 100000}});
  const std::vector<std::string> lines = test::lines(formatChart("C_AUTO_C.ADV", c, ChartStyle{}));
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[0], "C_AUTO_C.ADV: Jane Doe, Flexible Premium Adjustable Life");
  // 0 to 100 in steps of 20: six ticks three rows apart, on 16 rows.
  const std::vector<std::string> plot(lines.begin() + 1, lines.end() - 3);
  ASSERT_EQ(plot.size(), 16u);
  const std::string top = plot.front(), middle = plot[plot.size() / 2 - 1], bottom = plot.back();
  EXPECT_TRUE(top.starts_with("100 +###")) << top;
  EXPECT_TRUE(bottom.starts_with("  0 +*")) << bottom;
  // The cash value reaches 100 in the last year, drawn over the benefit.
  EXPECT_TRUE(top.ends_with("*") && top.find("#*") != std::string::npos) << top;
  EXPECT_EQ(plot[3].substr(0, 6), " 80 + ");
  EXPECT_EQ(middle.find('#'), std::string::npos);
  EXPECT_EQ(middle.substr(0, 5), "    |");
  // The rise is joined up: every row has its mark.
  for (const std::string& row : plot) EXPECT_NE(row.find('*'), std::string::npos) << row;
  EXPECT_EQ(lines[lines.size() - 1], "     * Cash value = account value   # Death benefit   (in thousands)");
  EXPECT_TRUE(lines[lines.size() - 2].starts_with("     1 ")) << lines[lines.size() - 2];
  EXPECT_TRUE(lines[lines.size() - 2].ends_with(" 3")) << lines[lines.size() - 2];
}

TEST(ChartText, ColourOnlyWhenAskedAndTheSeriesKnownByLetterInUtf8) {
  const core::CaseFileContents c = advWith({{0, 100000, 10}, {50000, 100000, 50000}});
  const std::string plain = formatChart("X.ADV", c, ChartStyle{true, false});
  EXPECT_EQ(plain.find('\x1b'), std::string::npos);
  // The letters end their lines and name them in the legend.
  const std::vector<std::string> lines = test::lines(plain);
  EXPECT_TRUE(lines[1].ends_with(" D")) << lines[1];
  EXPECT_EQ(lines.back(), "     C Cash value   D Death benefit   A Account value   (in thousands)");
  const std::string coloured = formatChart("X.ADV", c, ChartStyle{true, true});
  EXPECT_EQ(withoutEscapes(coloured), plain);
  EXPECT_NE(coloured.find("\x1b[32mC\x1b[0m Cash value"), std::string::npos) << coloured;
  // The benefit, level on the top tick, on the lowest dots of its row.
  EXPECT_NE(coloured.find("\x1b[36m\u28c0\u28c0"), std::string::npos) << "the benefit's dots in its colour";
}

TEST(ChartText, ACaseFileWithoutRowsSaysSo) {
  EXPECT_EQ(formatChart("C_AUTO_C.ADV", core::CaseFileContents{}, ChartStyle{}),
            "C_AUTO_C.ADV:\n  (no yearly rows to chart)\n");
  // A long name keeps its end, so the heading fits.
  const std::string name = std::string(100, 'd') + "/C_AUTO_C.ADV";
  const std::string heading = test::firstLine(formatChart(name, advWith({{1, 2, 3}}), ChartStyle{}));
  EXPECT_TRUE(heading.starts_with("...ddd")) << heading;
  EXPECT_NE(heading.find("/C_AUTO_C.ADV: Jane Doe, Flexible"), std::string::npos) << heading;
  EXPECT_LE(heading.size(), kTextWidth);
}

// The numbers of an attribute's values, in the order they stand.
std::vector<std::string> attributeValues(const std::string& svg, const std::string& attribute) {
  std::vector<std::string> values;
  const std::string key = " " + attribute + "=\"";
  for (size_t at = svg.find(key); at != std::string::npos; at = svg.find(key, at + 1)) {
    const size_t start = at + key.size();
    values.push_back(svg.substr(start, svg.find('"', start) - start));
  }
  return values;
}

// Stand-alone whatever the texts and amounts: nothing fetched or run, the
// texts as characters and escaped, every point inside its plot.
TEST(ChartSvg, StandsAloneAndKeepsEveryPointInsideItsPlot) {
  core::CaseFileContents c = advWith({{kLeast, kMost, 0}, {kMost, kLeast, 5}, {0, 0, kLeast}});
  core::copyLimited(c.header.insuredName, "Ren\x82 & <Sons> \"Q\"\x01");
  const std::string svg = formatSvg(c);
  for (const char* fetched : {"<script", "href", "url(", "<image", "<style", "<foreignObject"})
    EXPECT_EQ(svg.find(fetched), std::string::npos) << fetched;
  EXPECT_NE(svg.find("<title id=\"title\">Ren\u00e9 &amp; &lt;Sons&gt; &quot;Q&quot;\u263a, Flexible Premium Adjustable "
                     "Life, years 1 to 3</title>"),
            std::string::npos)
      << svg.substr(0, 600);
  EXPECT_EQ(attributeValues(svg, "data-series"), (std::vector<std::string>{"accountValue", "deathBenefit", "cashValue"}));
  for (const std::string& points : attributeValues(svg, "points")) {
    size_t count = 0;
    for (size_t at = 0; at < points.size(); ++count) {
      size_t end = points.find(' ', at);
      if (end == std::string::npos) end = points.size();
      const std::string pair = points.substr(at, end - at);
      const double x = std::stod(pair.substr(0, pair.find(','))), y = std::stod(pair.substr(pair.find(',') + 1));
      EXPECT_GE(x, 90.0);
      EXPECT_LE(x, 770.0);
      EXPECT_GE(y, 70.0);
      EXPECT_LE(y, 370.0);
      at = end + 1;
    }
    EXPECT_EQ(count, 3u) << points;
  }
  // A line of one point is drawn as nothing: one row gets a dot a series.
  const std::string one = formatSvg(advWith({{1, 2, 3}}));
  EXPECT_EQ(attributeValues(one, "r"), (std::vector<std::string>{"4", "4", "4"}));
  // An .SPD's two tables stand one above the other; no rows, no lines.
  const std::string spd = formatSvg(spdWith(2, 7, -7));
  EXPECT_EQ(attributeValues(spd, "data-series").size(), 4u);
  EXPECT_NE(spd.find("second yearly table"), std::string::npos);
  const std::string empty = formatSvg(core::CaseFileContents{});
  EXPECT_EQ(empty.find("<polyline"), std::string::npos);
  EXPECT_NE(empty.find("an unnamed insured, an unnamed plan, no yearly rows</title>"), std::string::npos) << empty;
}

}  // namespace
}  // namespace qvx::casedump
