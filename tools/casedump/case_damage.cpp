// Damage in a case file of a valid size; see case_damage.h.
#include "tools/casedump/case_damage.h"

#include <cstddef>

namespace qvx::casedump {
namespace {

using core::CaseFileContents;

// Rows from index 0 whose year is 0 or less, as one text.
template <typename Row>
void checkYears(const std::vector<Row>& rows, std::vector<std::string>& damage) {
  // first means something only once bad is above 0.
  size_t bad = 0, first = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].year > 0) continue;
    // True for the first bad row only. Years 1, 0, 3, -2 give bad 2 and first 1, and the text
    // reads "2 of 4 rows have a year of 0 or less (the first, row 2: year 0)".
    if (bad++ == 0) first = i;
  }
  if (bad == 0) return;
  const std::string row = "row " + std::to_string(first + 1);
  // The braces refuse a narrowing conversion, so a year type wider than int would stop the build
  // here and not print a wrong number.
  const std::string year = "year " + std::to_string(int{rows[first].year});
  const std::string total = std::to_string(rows.size());
  std::string text = bad == 1 ? row + " of " + total + " has " + year
                              : std::to_string(bad) + " of " + total + " rows have a year of 0 or less (the first, " +
                                    row + ": " + year + ")";
  text += "; a row is written only while its year is above 0";
  damage.push_back(text);
}

// Does no bounds check: from + count must not go past the end of bytes. A count of 0 gives true.
bool allZero(const std::string& bytes, size_t from, size_t count) {
  for (size_t i = from; i < from + count; ++i)
    if (bytes[i] != '\0') return false;
  return true;
}

}  // namespace

std::vector<std::string> findDamage(const std::string& bytes, const CaseFileContents& c) {
  std::vector<std::string> damage;
  // An .SPD holds the same case header inside its own record, so offsets into the header are
  // shifted by its place there.
  const size_t header = c.form == CaseFileContents::Form::adv ? 0 : offsetof(core::SplitDollarRecord, caseHeader);
  if (bytes[header + offsetof(core::CaseHeader, zero73)] != '\0')
    damage.push_back("header byte 73 (after the plan title) is not zero");
  if (c.form == CaseFileContents::Form::adv) {
    checkYears(c.rows, damage);
    // The separator comes straight after the last row. It exists only when the file has the yearly
    // arrays, so hasLoans is tested before the bytes are read.
    const size_t separator = sizeof(core::CaseHeader) + c.rows.size() * sizeof(core::YearRow);
    if (c.hasLoans && !allZero(bytes, separator, sizeof(core::YearRow)))
      damage.push_back("the separator row before the yearly arrays is not all zero");
    return damage;
  }
  if (c.planKind != core::kSplitDollarPlan && c.planKind != core::kExecutiveBonusPlan)
    damage.push_back("plan kind " + std::to_string(c.planKind) + " is neither 0 (split dollar) nor 2 (executive bonus)");
  if (!allZero(bytes, offsetof(core::SplitDollarRecord, zero1), sizeof(core::SplitDollarRecord::zero1)))
    damage.push_back("bytes 1 to 191 of the split-dollar header are not all zero");
  checkYears(c.splitRows, damage);
  return damage;
}

}  // namespace qvx::casedump
