// The series of a case file's charts; see chart_series.h.
#include "tools/casedump/chart_series.h"

#include <algorithm>

namespace qvx::casedump {
namespace {

// Copies one field of every row, in row order. The field is a template parameter so that its type
// may be narrower than int32, and the braces make a wider one fail to compile.
template <typename Row, typename Field>
ChartSeries seriesOf(const char* key, const char* name, char letter, char mark, const std::vector<Row>& rows,
                     Field Row::*field) {
  ChartSeries s{key, name, letter, mark, {}};
  for (const Row& r : rows) s.values.push_back(int32_t{r.*field});
  return s;
}

// Keeps the order of the rows too, so years[i] belongs to values[i] of every series.
template <typename Row>
std::vector<int> yearsOf(const std::vector<Row>& rows) {
  std::vector<int> years;
  for (const Row& r : rows) years.push_back(r.year);
  return years;
}

}  // namespace

// Taken over all series together, because they share one value axis.
std::pair<int32_t, int32_t> Chart::extent() const {
  std::vector<int32_t> all;
  for (const ChartSeries& s : series) all.insert(all.end(), s.values.begin(), s.values.end());
  if (all.empty()) return {0, 0};
  const auto [least, most] = std::minmax_element(all.begin(), all.end());
  return {*least, *most};
}

std::vector<Chart> chartsOf(const core::CaseFileContents& c) {
  using core::SplitDollarRow;
  using core::YearRow;
  if (c.form == core::CaseFileContents::Form::adv) {
    Chart chart{"", yearsOf(c.rows), {}};
    // Must stay the first series: it is drawn on top, and the renaming below reaches it by its
    // index 0.
    chart.series.push_back(seriesOf("cashValue", "Cash value", 'C', '*', c.rows, &YearRow::cashValue));
    chart.series.push_back(seriesOf("deathBenefit", "Death benefit", 'D', '#', c.rows, &YearRow::deathBenefit));
    // One differing row is enough for a line of its own. Without rows nothing differs, and the two
    // share one line.
    const bool ownAccountValue =
        std::any_of(c.rows.begin(), c.rows.end(), [](const YearRow& r) { return r.accountValue != r.cashValue; });
    if (ownAccountValue) {
      chart.series.push_back(seriesOf("accountValue", "Account value", 'A', 'o', c.rows, &YearRow::accountValue));
    } else {
      chart.series[0].name += " = account value";
    }
    return {chart};
  }
  // Both charts take their years from the same rows but are separate, so each gets a scale that
  // suits its own amounts.
  Chart first{"first yearly table", yearsOf(c.splitRows), {}};
  first.series.push_back(seriesOf("equity", "Equity", 'E', '*', c.splitRows, &SplitDollarRow::equity));
  first.series.push_back(seriesOf("benefit", "Benefit", 'B', '#', c.splitRows, &SplitDollarRow::benefit));
  Chart second{"second yearly table", yearsOf(c.splitRows), {}};
  second.series.push_back(
      seriesOf("receivableA", "Receivable A", 'A', '*', c.splitRows, &SplitDollarRow::receivableA));
  second.series.push_back(
      seriesOf("receivableB", "Receivable B", 'B', '#', c.splitRows, &SplitDollarRow::receivableB));
  return {first, second};
}

}  // namespace qvx::casedump
