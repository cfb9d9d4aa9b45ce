// A case file's charts for a terminal; see chart_text.h.
#include "tools/casedump/chart_text.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "tools/casedump/case_facts.h"
#include "tools/casedump/case_print.h"
#include "tools/casedump/chart_scale.h"
#include "tools/casedump/chart_series.h"

namespace qvx::casedump {
namespace {

constexpr size_t kNameRoom = 40;  // the rest of the heading is for the insured and the plan
// Green, cyan and magenta read on dark and light backgrounds alike.
constexpr const char* kColours[] = {"\x1b[32m", "\x1b[36m", "\x1b[35m"};
constexpr const char* kPlain = "\x1b[0m";

// The glyphs of each style.
struct Glyphs {
  const char* axis;      // beside a row of values
  const char* tick;      // beside a row with a tick label
  const char* corner;
  const char* rule;      // the axis along the bottom
  const char* yearTick;  // on it, under the first and last rows
  int dotsAcross, dotsDown;  // to a cell
};
constexpr Glyphs kUtf8{"\u2502", "\u2524", "\u2514", "\u2500", "\u252c", 2, 4};
constexpr Glyphs kAscii{"|", "+", "+", "-", "+", 1, 1};

// The cells of the values: in each, the dots drawn and the series drawn
// last, which gives the cell its mark and its colour.
class Plot {
 public:
  Plot(size_t rows, size_t columns, const Glyphs& g)
      : rows_(rows), columns_(columns), g_(g), dots_(rows * columns, 0), owner_(rows * columns, -1) {}

  int dotsAcross() const { return static_cast<int>(columns_) * g_.dotsAcross; }
  // Up to the lowest dot of the top row, so a tick's dot is a row's lowest.
  int dotsDown() const { return static_cast<int>(rows_ - 1) * g_.dotsDown + 1; }
  size_t rows() const { return rows_; }
  // The cell row, from the top, of a dot's height from the bottom.
  size_t rowOf(int y) const { return rows_ - 1 - static_cast<size_t>(y / g_.dotsDown); }
  size_t columnOf(int x) const { return static_cast<size_t>(x / g_.dotsAcross); }

  // Every dot from (x0, y0) to (x1, y1), so a steep rise stays joined up.
  void line(int x0, int y0, int x1, int y1, int series) {
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    for (int error = dx + dy;;) {
      dot(x0, y0, series);
      if (x0 == x1 && y0 == y1) return;
      const int twice = 2 * error;
      if (twice >= dy) {
        error += dy;
        x0 += sx;
      }
      if (twice <= dx) {
        error += dx;
        y0 += sy;
      }
    }
  }

  int owner(size_t row, size_t column) const { return owner_[row * columns_ + column]; }
  uint8_t dots(size_t row, size_t column) const { return dots_[row * columns_ + column]; }

 private:
  void dot(int x, int y, int series) {
    const size_t at = rowOf(y) * columns_ + columnOf(x);
    // Braille: dots 1-3 and 7 down the left, 4-6 and 8 down the right.
    static constexpr uint8_t kBits[2][4] = {{0x01, 0x02, 0x04, 0x40}, {0x08, 0x10, 0x20, 0x80}};
    dots_[at] = static_cast<uint8_t>(dots_[at] | kBits[x % g_.dotsAcross][g_.dotsDown - 1 - y % g_.dotsDown]);
    owner_[at] = series;
  }

  size_t rows_, columns_;
  const Glyphs& g_;
  std::vector<uint8_t> dots_;
  std::vector<int> owner_;
};

std::string braille(uint8_t dots) {
  const unsigned cp = 0x2800u + dots;
  return {static_cast<char>(0xE0 | (cp >> 12)), static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
          static_cast<char>(0x80 | (cp & 0x3F))};
}

std::string coloured(const std::string& text, int series, ChartStyle style) {
  if (!style.colour || series < 0) return text;
  return kColours[static_cast<size_t>(series) % std::size(kColours)] + text + kPlain;
}

void trimEnd(std::string& line) {
  while (!line.empty() && line.back() == ' ') line.pop_back();
}

// The last `count` characters of a UTF-8 text.
std::string lastCharacters(const std::string& text, size_t count) {
  size_t at = text.size();
  for (size_t kept = 0; at > 0 && kept < count; ++kept) {
    do --at;
    while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80);
  }
  return text.substr(at);
}

std::string headingOf(const std::string& name, const char* table, const core::CaseHeader& h) {
  std::string head = displayWidth(name) <= kNameRoom ? name : "..." + lastCharacters(name, kNameRoom - 3);
  if (*table != '\0') head += std::string(", ") + table;
  head += ":";
  const HeaderTexts texts = headerTexts(h);
  std::string about = texts.insuredName.text;
  if (!texts.planTitle.text.empty()) about += (about.empty() ? "" : ", ") + texts.planTitle.text;
  if (about.empty()) return head;
  return head + " " + cutShown(about, kTextWidth - displayWidth(head) - 1);
}

// The years of the first and last rows under their columns on the axis
// (one row alone centred under its column), and "policy year" between them
// where it fits.
std::string yearLine(const std::vector<int>& years, size_t firstAt, size_t lastAt, size_t width) {
  std::string line(width, ' ');
  const size_t n = years.size();
  const std::string first = std::to_string(years.front());
  const size_t firstStart = std::min(n == 1 ? firstAt - std::min(firstAt, first.size() / 2) : firstAt,
                                     width - first.size());
  line.replace(firstStart, first.size(), first);
  if (n == 1) return line;
  const std::string last = std::to_string(years.back());
  const size_t lastEnd = lastAt + 1;
  const size_t firstEnd = firstStart + first.size();
  if (lastEnd < firstEnd + 1 + last.size()) return line;  // no room: the first says enough
  line.replace(lastEnd - last.size(), last.size(), last);
  const std::string caption = "policy year";
  const size_t captionAt = (width - caption.size()) / 2;
  if (captionAt >= firstEnd + 2 && captionAt + caption.size() + 2 <= lastEnd - last.size())
    line.replace(captionAt, caption.size(), caption);
  return line;
}

std::string chartText(const std::string& heading, const Chart& chart, ChartStyle style) {
  const Glyphs& g = style.utf8 ? kUtf8 : kAscii;
  const auto [least, most] = chart.extent();
  const ValueAxis axis = valueAxis(least, most, kMostIntervals);
  std::vector<std::string> labels;
  size_t labelWidth = 1;
  for (int64_t k = 0; k <= axis.intervals(); ++k) {
    labels.push_back(tickLabel(axis, axis.low + k * axis.step));
    labelWidth = std::max(labelWidth, labels.back().size());
  }
  // The label, a blank, the axis, the values; in UTF-8 a blank and the
  // series' letters after them.
  const size_t ends = style.utf8 ? 1 + chart.series.size() : 0;
  const size_t columns = kTextWidth - labelWidth - 2 - ends;
  // As many rows as fit with the ticks evenly apart.
  size_t rows = kMostPlotRows;
  while ((rows - 1) % static_cast<size_t>(axis.intervals()) != 0) --rows;
  Plot plot(rows, columns, g);

  const size_t n = chart.years.size();
  std::vector<std::string> endLetters(rows);
  for (size_t s = chart.series.size(); s-- > 0;) {
    const std::vector<int32_t>& values = chart.series[s].values;
    int x0 = rowPosition(0, n, plot.dotsAcross()), y0 = valuePosition(axis, values[0], plot.dotsDown());
    plot.line(x0, y0, x0, y0, static_cast<int>(s));
    for (size_t i = 1; i < n; ++i) {
      const int x1 = rowPosition(i, n, plot.dotsAcross()), y1 = valuePosition(axis, values[i], plot.dotsDown());
      plot.line(x0, y0, x1, y1, static_cast<int>(s));
      x0 = x1, y0 = y1;
    }
    if (style.utf8)
      endLetters[plot.rowOf(y0)].insert(0, coloured(std::string(1, chart.series[s].letter), static_cast<int>(s), style));
  }

  std::vector<std::string> rowLabels(rows);
  for (size_t k = 0; k < labels.size(); ++k) {
    const int64_t tick = axis.low + static_cast<int64_t>(k) * axis.step;
    rowLabels[plot.rowOf(valuePosition(axis, tick, plot.dotsDown()))] = labels[k];
  }

  std::string s = heading + "\n";
  for (size_t row = 0; row < rows; ++row) {
    const std::string& label = rowLabels[row];
    std::string line = std::string(labelWidth - label.size(), ' ') + label + " " + (label.empty() ? g.axis : g.tick);
    for (size_t column = 0; column < columns;) {
      // A run of cells of one series, in its colour.
      const int owner = plot.owner(row, column);
      std::string run;
      for (; column < columns && plot.owner(row, column) == owner; ++column) {
        if (owner < 0) {
          run += ' ';
        } else {
          run += style.utf8 ? braille(plot.dots(row, column)) : std::string(1, chart.series[static_cast<size_t>(owner)].mark);
        }
      }
      line += coloured(run, owner, style);
    }
    if (!endLetters[row].empty()) line += " " + endLetters[row];
    trimEnd(line);
    s += line + "\n";
  }

  std::string rule = std::string(labelWidth + 1, ' ') + g.corner;
  const size_t firstColumn = plot.columnOf(rowPosition(0, n, plot.dotsAcross()));
  const size_t lastColumn = plot.columnOf(rowPosition(n - 1, n, plot.dotsAcross()));
  for (size_t column = 0; column < columns; ++column)
    rule += column == firstColumn || column == lastColumn ? g.yearTick : g.rule;
  s += rule + "\n";
  std::string years = std::string(labelWidth + 2, ' ') + yearLine(chart.years, firstColumn, lastColumn, columns);
  trimEnd(years);
  s += years + "\n";

  std::string legend = std::string(labelWidth + 2, ' ');
  for (size_t i = 0; i < chart.series.size(); ++i) {
    const ChartSeries& series = chart.series[i];
    const std::string key(1, style.utf8 ? series.letter : series.mark);
    legend += (i > 0 ? "   " : "") + coloured(key, static_cast<int>(i), style) + " " + series.name;
  }
  if (*unitName(axis) != '\0') legend += std::string("   (in ") + unitName(axis) + ")";
  return s + legend + "\n";
}

}  // namespace

std::string formatChart(const std::string& name, const core::CaseFileContents& c, ChartStyle style) {
  if (rowCount(c) == 0) return headingOf(name, "", c.header) + "\n  (no yearly rows to chart)\n";
  std::string s;
  for (const Chart& chart : chartsOf(c)) {
    if (!s.empty()) s += "\n";
    s += chartText(headingOf(name, chart.table, c.header), chart, style);
  }
  return s;
}

}  // namespace qvx::casedump
