// A case file's charts as SVG; see chart_svg.h.
#include "tools/casedump/chart_svg.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "platform/bios/cp437.h"
#include "tools/casedump/case_facts.h"
#include "tools/casedump/chart_scale.h"
#include "tools/casedump/chart_series.h"

namespace qvx::casedump {
namespace {

// One chart's panel, in pixels; positions are worked out in tenths.
constexpr int kWidth = 800;
// Leaves room below the plot for the year labels, the axis title and the legend, whose line is at
// 370 + 68 = 438. Panels are stacked at this distance.
constexpr int kPanelHeight = 456;
// The plot itself is 680 by 300 pixels. The margin on the left holds the tick labels, which end 8
// pixels before it.
constexpr int kLeft = 90, kRight = 770, kTop = 70, kBottom = 370;

struct Stroke {
  const char* colour;
  const char* dashes;  // told apart on a printout without colour too
};
// Used in the order of the series. chartsOf gives at most three, so no two lines of a chart look
// alike.
constexpr Stroke kStrokes[] = {{"#1b7837", ""}, {"#2166ac", "9 5"}, {"#9c3f96", "2 4"}};

// Text for XML: the PC character set as the characters it shows (none of
// them a control character), the markup characters escaped.
std::string xmlText(const std::string& cp437) {
  std::string out;
  // Converted first and escaped afterwards, byte by byte. That cannot break a character, because
  // no byte of a longer UTF-8 sequence equals one of these ASCII characters.
  for (char c : bios::cp437ToUtf8Text(cp437)) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c; break;
    }
  }
  return out;
}

// Tenths of a pixel as "123.4".
std::string px(int tenths) { return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10); }

std::string num(int pixels) { return std::to_string(pixels); }

const Stroke& strokeOf(size_t series) { return kStrokes[series % std::size(kStrokes)]; }

// Shared by the lines and the legend, so the two always match. Without fill="none" a polyline
// would be filled with the dark colour set on the whole drawing.
std::string strokeAttributes(size_t series) {
  const Stroke& s = strokeOf(series);
  std::string a = " fill=\"none\" stroke=\"" + std::string(s.colour) + "\" stroke-width=\"2\"";
  if (*s.dashes != '\0') a += " stroke-dasharray=\"" + std::string(s.dashes) + "\"";
  return a;
}

// The result is already escaped for XML and must not be escaped again by the callers.
std::string insuredOf(const HeaderTexts& t) {
  return t.insuredName.text.empty() ? "an unnamed insured" : xmlText(t.insuredName.text);
}
std::string planOf(const HeaderTexts& t) {
  return t.planTitle.text.empty() ? "an unnamed plan" : xmlText(t.planTitle.text);
}

std::string yearsOf(const core::CaseFileContents& c) {
  const std::optional<YearSpan> span = yearSpan(c);
  if (!span) return "no yearly rows";
  if (span->first == span->last) return "year " + std::to_string(span->first);
  return "years " + std::to_string(span->first) + " to " + std::to_string(span->last);
}

// "Cash value from 0 in year 1 to 98,000 in year 30, highest 99,000 in year 29".
std::string seriesDescription(const Chart& chart, const ChartSeries& s) {
  // Needs at least one row, since inYear(0) reads the first value. formatSvg keeps to this by
  // making no charts for a file without rows.
  const std::vector<int32_t>& v = s.values;
  // max_element gives the first of equal values, so a highest amount reached in several years is
  // told with the earliest.
  const size_t highest = static_cast<size_t>(std::max_element(v.begin(), v.end()) - v.begin());
  const auto inYear = [&](size_t row) {
    return amountText(v[row]) + " in year " + std::to_string(chart.years[row]);
  };
  std::string text = s.name + " from " + inYear(0);
  if (v.size() > 1) text += " to " + inYear(v.size() - 1) + ", highest " + inYear(highest);
  return text;
}

// Draws one chart, `top` pixels down the page. The parts are written from back to front, as SVG
// paints later elements over earlier ones: grid, year marks, lines, legend.
std::string panel(const Chart& chart, const HeaderTexts& texts, int top) {
  const auto [least, most] = chart.extent();
  const ValueAxis axis = valueAxis(least, most, kMostIntervals);
  const size_t n = chart.years.size();
  // 300 pixels are 3000 tenths, and both ends count, which makes 3001 positions. Without the + 1
  // the ends would miss the frame by a tenth.
  const int heightTenths = (kBottom - kTop) * 10, widthTenths = (kRight - kLeft) * 10;
  const auto xAt = [&](size_t row) { return kLeft * 10 + rowPosition(row, n, widthTenths + 1); };
  // In SVG y grows downwards, so the position is taken off the bottom edge to put larger values
  // higher.
  const auto yAt = [&](int64_t value) { return kBottom * 10 - valuePosition(axis, value, heightTenths + 1); };

  // Moves the whole panel, so everything inside uses the same coordinates in the first panel and
  // the second.
  std::string s = "<g transform=\"translate(0," + num(top) + ")\">\n";
  s += "<text x=\"" + num(kLeft) + "\" y=\"24\" font-size=\"16\" font-weight=\"bold\">" + insuredOf(texts) + "</text>\n";
  std::string subtitle = planOf(texts);
  if (*chart.table != '\0') subtitle += std::string(" \u2014 ") + chart.table;
  s += "<text x=\"" + num(kLeft) + "\" y=\"44\">" + subtitle + "</text>\n";

  // The value axis: a grid line and a label at each tick, the unit above.
  s += "<g font-size=\"12\" text-anchor=\"end\">\n";
  if (*unitName(axis) != '\0')
    s += "<text x=\"" + num(kLeft - 8) + "\" y=\"" + num(kTop - 12) + "\">in " + unitName(axis) + "</text>\n";
  // One tick more than there are intervals, so that both ends of the axis get a line.
  for (int64_t k = 0; k <= axis.intervals(); ++k) {
    const int64_t tick = axis.low + k * axis.step;
    const std::string y = px(yAt(tick));
    s += "<line x1=\"" + num(kLeft - 5) + "\" x2=\"" + num(kRight) + "\" y1=\"" + y + "\" y2=\"" + y + "\" stroke=\"" +
         (tick == 0 ? "#888888" : "#dddddd") + "\" stroke-width=\"1\"/>\n";
    // data-value keeps the full amount beside the shortened label: a tick at 20000 reads "20"
    // under "in thousands".
    s += "<text x=\"" + num(kLeft - 8) + "\" y=\"" + y + "\" dy=\"4\" data-value=\"" + std::to_string(tick) + "\">" +
         tickLabel(axis, tick) + "</text>\n";
  }
  s += "</g>\n";

  // The years: the first, the last, and every one of a round step between
  // that leaves room for its label.
  const size_t yearStep = n <= 12 ? 1 : n <= 25 ? 2 : n <= 60 ? 5 : 10;
  s += "<g font-size=\"12\" text-anchor=\"middle\">\n";
  s += "<line x1=\"" + num(kLeft) + "\" x2=\"" + num(kLeft) + "\" y1=\"" + num(kTop) + "\" y2=\"" + num(kBottom) +
       "\" stroke=\"#888888\" stroke-width=\"1\"/>\n";
  for (size_t row = 0; row < n; ++row) {
    const bool end = row == 0 || row + 1 == n;
    // Half a step is kept free at both ends. With years 1 to 27 the step is 5, and year 25 in row
    // 24 is left out because 24 + 3 is not below 27; with 30 rows it is shown. The cast keeps the
    // remainder signed, as a negative year would otherwise turn into a huge unsigned number.
    const bool round = chart.years[row] % static_cast<int>(yearStep) == 0 && row >= yearStep / 2 &&
                       row + (yearStep + 1) / 2 < n;
    if (!end && !round) continue;
    const std::string x = px(xAt(row));
    s += "<line x1=\"" + x + "\" x2=\"" + x + "\" y1=\"" + num(kBottom) + "\" y2=\"" + num(kBottom + 6) +
         "\" stroke=\"#888888\" stroke-width=\"1\"/>\n";
    s += "<text x=\"" + x + "\" y=\"" + num(kBottom + 20) + "\" data-year=\"" + std::to_string(chart.years[row]) + "\">" +
         std::to_string(chart.years[row]) + "</text>\n";
  }
  s += "<text x=\"" + num((kLeft + kRight) / 2) + "\" y=\"" + num(kBottom + 38) + "\">Policy year</text>\n";
  s += "</g>\n";

  // The lines, the first series drawn last so that it lies on top.
  for (size_t i = chart.series.size(); i-- > 0;) {
    const ChartSeries& series = chart.series[i];
    // Pairs of "x,y" with a blank between them, one for each row. Positions come from the same two
    // functions as the grid and the year marks, so the line meets them exactly.
    std::string points;
    for (size_t row = 0; row < n; ++row)
      points += (row ? " " : "") + px(xAt(row)) + "," + px(yAt(series.values[row]));
    s += "<polyline data-series=\"" + std::string(series.key) + "\"" + strokeAttributes(i) +
         " stroke-linejoin=\"round\" stroke-linecap=\"round\" points=\"" + points + "\"/>\n";
    // A line of one point is drawn as nothing.
    if (n == 1)
      s += "<circle cx=\"" + px(xAt(0)) + "\" cy=\"" + px(yAt(series.values[0])) + "\" r=\"4\" fill=\"" +
           strokeOf(i).colour + "\"/>\n";
  }

  // The legend runs from left to right. Each entry takes 34 pixels for its sample line, about 8
  // for each character and 30 as a gap, so "Cash value = account value" with 26 characters moves
  // the next one 272 pixels on.
  int x = kLeft;
  const std::string y = num(kBottom + 68);
  for (size_t i = 0; i < chart.series.size(); ++i) {
    const std::string& name = chart.series[i].name;
    s += "<line x1=\"" + num(x) + "\" x2=\"" + num(x + 28) + "\" y1=\"" + y + "\" y2=\"" + y + "\"" +
         strokeAttributes(i) + "/>\n";
    s += "<text x=\"" + num(x + 34) + "\" y=\"" + y + "\" dy=\"4\">" + name + "</text>\n";
    x += 34 + static_cast<int>(name.size()) * 8 + 30;
  }
  return s + "</g>\n";
}

}  // namespace

std::string formatSvg(const core::CaseFileContents& c) {
  const HeaderTexts texts = headerTexts(c.header);
  // A file without rows gets no charts at all, because both the description and the panel expect a
  // first row.
  const std::vector<Chart> charts = rowCount(c) == 0 ? std::vector<Chart>{} : chartsOf(c);
  // 120 pixels hold the name, the plan and the notice. Otherwise the height grows with the panels:
  // 912 for the two of an .SPD.
  const int height = charts.empty() ? 120 : kPanelHeight * static_cast<int>(charts.size());
  std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  s += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + num(kWidth) + "\" height=\"" +
       num(height) + "\" viewBox=\"0 0 " + num(kWidth) + " " + num(height) +
       "\" role=\"img\" aria-labelledby=\"title desc\" font-family=\"sans-serif\" font-size=\"13\" fill=\"#222222\">\n";
  const std::string years = yearsOf(c);
  s += "<title id=\"title\">" + insuredOf(texts) + ", " + planOf(texts) + ", " + years + "</title>\n";
  // Tells in words what the lines show, for readers who cannot see them. The ids of title and desc
  // must stay as aria-labelledby names them.
  std::string desc = "Line chart of the illustration for " + insuredOf(texts) + ", plan " + planOf(texts) + ", " +
                     years + ", by policy year.";
  for (const Chart& chart : charts) {
    desc += " ";
    if (*chart.table != '\0') desc += std::string(chart.table) + ": ";
    // Follows the legend's order, with the series parted by semicolons.
    for (size_t i = 0; i < chart.series.size(); ++i)
      desc += (i ? "; " : "") + seriesDescription(chart, chart.series[i]);
    desc += ".";
  }
  s += "<desc id=\"desc\">" + desc + "</desc>\n";
  // An SVG has no background of its own, and the dark text would be hard to read on a dark page.
  // It must come before the panels, or it would cover them.
  s += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
  if (charts.empty()) {
    s += "<text x=\"" + num(kLeft) + "\" y=\"24\" font-size=\"16\" font-weight=\"bold\">" + insuredOf(texts) +
         "</text>\n<text x=\"" + num(kLeft) + "\" y=\"44\">" + planOf(texts) + "</text>\n<text x=\"" + num(kLeft) +
         "\" y=\"80\">No yearly rows to chart.</text>\n";
  }
  for (size_t i = 0; i < charts.size(); ++i) s += panel(charts[i], texts, kPanelHeight * static_cast<int>(i));
  return s + "</svg>\n";
}

}  // namespace qvx::casedump
