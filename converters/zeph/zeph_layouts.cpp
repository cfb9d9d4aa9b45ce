// The ZEPH table layouts as data, and the one routine that stores a row by
// its layout's column map; see zeph_layouts.h.
#include "converters/zeph/zeph_layouts.h"

namespace qvx::zeph {
namespace {

using C = Column;
using core::Int32LE;
using core::SplitDollarRow;
using core::YearRow;

// Ordinary life maps. A field that goes to the cash value is the account
// value as well: ZEPH prints one value column where the presentation
// software keeps two.
constexpr ColumnMap kO1{.name = "O1",
                        .stores = {{1, C::premium}, {4, C::cashValue}, {4, C::accountValue}, {7, C::deathBenefit}}};
// Used for the first parts that end before the benefit (layouts 1, 3, 6 and 8). The death benefit
// is left out instead of stored as 0, so the row keeps whatever it holds until the second part
// writes it.
constexpr ColumnMap kO2{.name = "O2", .stores = {{1, C::premium}, {4, C::cashValue}, {4, C::accountValue}}};
// The matching second part when the page break falls just before the benefit, which is then the
// first amount on the line.
constexpr ColumnMap kO3{.name = "O3", .stores = {{1, C::deathBenefit}}};
// Second part for tables broken one column earlier: the line opens with an amount that is not
// kept, so the benefit is field 2, not 1.
constexpr ColumnMap kO4{.name = "O4", .stores = {{2, C::deathBenefit}}};
// Field 4 does not land in the row: C::loan sends it to the workspace's loan array. Fields 2, 3
// and 5 are read from the line but not stored.
constexpr ColumnMap kO5{
    .name = "O5",
    .stores = {{1, C::premium}, {4, C::loan}, {6, C::cashValue}, {6, C::accountValue}, {7, C::deathBenefit}}};
// O5 without its last column; the benefit follows through O3 in layouts 12 and 17.
constexpr ColumnMap kO6{.name = "O6",
                        .stores = {{1, C::premium}, {4, C::loan}, {6, C::cashValue}, {6, C::accountValue}}};
// Here the break falls before the value, so neither value column nor the benefit is named. O8
// supplies them from the second part.
constexpr ColumnMap kO7{.name = "O7", .stores = {{1, C::premium}, {4, C::loan}}};
// Completes O7. Field 1 is the value and is written twice, as in the one-part maps.
constexpr ColumnMap kO8{.name = "O8", .stores = {{1, C::cashValue}, {1, C::accountValue}, {2, C::deathBenefit}}};
// The Due and Outlay columns push the value to field 5, where O1 has it in field 4.
constexpr ColumnMap kO9{.name = "O9",
                        .stores = {{1, C::premium}, {5, C::cashValue}, {5, C::accountValue}, {7, C::deathBenefit}}};
// Shared by layouts 21 and 23, which break at different columns. The value is field 5 in both;
// only the position of the benefit in the second part differs, hence O3 after one and O4 after the
// other.
constexpr ColumnMap kO10{.name = "O10", .stores = {{1, C::premium}, {5, C::cashValue}, {5, C::accountValue}}};
// The heading has two Value columns, fields 2 and 4; the later one is kept.
constexpr ColumnMap kO11{.name = "O11",
                         .stores = {{1, C::premium}, {4, C::cashValue}, {4, C::accountValue}, {6, C::deathBenefit}}};
// The plain store of field 1 runs first and may put a negative premium in the row; the rule then
// replaces it with 0 after saving the credit.
constexpr ColumnMap kO12{.name = "O12",
                         .stores = {{1, C::premium}, {5, C::cashValue}, {5, C::accountValue}, {6, C::deathBenefit}},
                         .rule = MapRule::creditForNextYear};
// This table has no value column. The field 0 stores write 0 into both values, so nothing from
// before stays in the row, unlike a column the map leaves out.
constexpr ColumnMap kO13{.name = "O13",
                         .stores = {{1, C::premium}, {4, C::deathBenefit}, {0, C::cashValue}, {0, C::accountValue}}};

// Split-dollar maps. Where a table shows two sets of outlay, value and
// benefit columns, the first set goes to premium2, receivableA and
// receivableB, the second to premium, equity and benefit.
constexpr ColumnMap kS1{.name = "S1",
                        .stores = {{1, C::premium2},
                                   {2, C::premium},
                                   {3, C::receivableA},
                                   {4, C::equity},
                                   {5, C::receivableB},
                                   {6, C::benefit},
                                   {0, C::reimbursement},
                                   {0, C::payable}}};
// Serves layouts 29 and 30. The extra Due column of layout 29 is field 7, behind the last field
// stored, so one map fits both.
constexpr ColumnMap kS2{.name = "S2",
                        .stores = {{1, C::premium2},
                                   {2, C::receivableA},
                                   {3, C::receivableB},
                                   {4, C::premium},
                                   {5, C::equity},
                                   {6, C::benefit},
                                   {0, C::reimbursement},
                                   {0, C::payable}}};
// Field 2 is stored twice, as premium and as reimbursement. For a line with 900 in field 2 and 150
// in field 3, premium and reimbursement are both 900 and payable is 150.
constexpr ColumnMap kS3{.name = "S3",
                        .stores = {{1, C::premium2},
                                   {2, C::premium},
                                   {2, C::reimbursement},
                                   {3, C::payable},
                                   {4, C::receivableA},
                                   {5, C::equity},
                                   {6, C::receivableB},
                                   {7, C::benefit}}};
// S3 cut before its last column. The benefit is not zeroed here because layout 33 fills it in the
// same row later.
constexpr ColumnMap kS4{.name = "S4",
                        .stores = {{1, C::premium2},
                                   {2, C::premium},
                                   {2, C::reimbursement},
                                   {3, C::payable},
                                   {4, C::receivableA},
                                   {5, C::equity},
                                   {6, C::receivableB}}};
// The second part of four different tables. In layout 35 three more columns follow the benefit and
// are ignored.
constexpr ColumnMap kS5{.name = "S5", .stores = {{1, C::benefit}}};
// No store names the premium, since the rule computes it as field 6 + field 4 - field 5. With
// 3,000, 500 and 100 in those fields the premium is 3,400. A field 5 of 0 does not suppress it, as
// the last flag is false.
constexpr ColumnMap kS6{.name = "S6",
                        .stores = {{1, C::premium2},
                                   {2, C::receivableA},
                                   {3, C::receivableB},
                                   {4, C::reimbursement},
                                   {5, C::payable},
                                   {7, C::equity}},
                        .rule = MapRule::computedPremium,
                        .computed = {6, 4, 5, false}};
// The premium is field 4 - field 5, with the middle term the constant 0. The true flag means that
// when field 5 is 0 or less the premium slot is not written at all, while reimbursement and
// payable still are.
constexpr ColumnMap kS7{.name = "S7",
                        .stores = {{1, C::premium2},
                                   {2, C::receivableA},
                                   {3, C::receivableB},
                                   {4, C::reimbursement},
                                   {5, C::payable},
                                   {6, C::equity},
                                   {7, C::benefit}},
                        .rule = MapRule::computedPremium,
                        .computed = {4, 0, 5, true}};
// Fills only the first set of columns. Layout 38 has the very same heading text and fills the
// second set of the same rows, so which of the two applies depends on the part, not on the text.
constexpr ColumnMap kS8{.name = "S8", .stores = {{3, C::premium2}, {6, C::receivableA}, {7, C::receivableB}}};
// The premium stored here is provisional: it is the outlay of field 3, and payable starts at 0.
// Both are settled when the next row arrives. Fields 1, 2 and 4 have no store because the
// look-back rule reads them directly.
constexpr ColumnMap kS9{
    .name = "S9",
    .stores = {{0, C::reimbursement}, {0, C::payable}, {3, C::premium}, {6, C::equity}, {7, C::benefit}},
    .rule = MapRule::lookBack};
// Premium and reimbursement are set to 0 explicitly. Field 3, the Income column, is not stored.
constexpr ColumnMap kS10{.name = "S10",
                         .stores = {{1, C::premium2},
                                    {0, C::premium},
                                    {0, C::reimbursement},
                                    {2, C::payable},
                                    {4, C::receivableA},
                                    {5, C::equity},
                                    {6, C::receivableB},
                                    {7, C::benefit}}};
// S10 without the benefit, which layout 41 brings in.
constexpr ColumnMap kS11{.name = "S11",
                         .stores = {{1, C::premium2},
                                    {0, C::premium},
                                    {0, C::reimbursement},
                                    {2, C::payable},
                                    {4, C::receivableA},
                                    {5, C::equity},
                                    {6, C::receivableB}}};
// The same columns as S10 are filled from a heading with another order; here the skipped Income
// column is field 5.
constexpr ColumnMap kS12{.name = "S12",
                         .stores = {{0, C::premium},
                                    {0, C::reimbursement},
                                    {1, C::premium2},
                                    {2, C::receivableA},
                                    {3, C::receivableB},
                                    {4, C::payable},
                                    {6, C::equity},
                                    {7, C::benefit}}};
// S12 without the benefit, which layout 44 brings in.
constexpr ColumnMap kS13{.name = "S13",
                         .stores = {{0, C::premium},
                                    {0, C::reimbursement},
                                    {1, C::premium2},
                                    {2, C::receivableA},
                                    {3, C::receivableB},
                                    {4, C::payable},
                                    {6, C::equity}}};
// The only map with the plan flag set. The first set of columns is zeroed, and the premium is
// field 3 + field 1 - field 2: an outlay of 2,000, a bonus of 600 and a due amount of 100 give
// 2,500. Fields 4 and 6 are not kept.
constexpr ColumnMap kS14{.name = "S14",
                         .stores = {{1, C::reimbursement},
                                    {2, C::payable},
                                    {5, C::equity},
                                    {7, C::benefit},
                                    {0, C::premium2},
                                    {0, C::receivableA},
                                    {0, C::receivableB}},
                         .rule = MapRule::computedPremium,
                         .computed = {3, 1, 2, false},
                         .executiveBonus = true};

constexpr LayoutPart kOne = LayoutPart::onePart;
constexpr LayoutPart kFirst = LayoutPart::firstPart;
constexpr LayoutPart kSecond = LayoutPart::secondPart;
constexpr LayoutRecord kRows = LayoutRecord::yearRows;
constexpr LayoutRecord kSplit = LayoutRecord::splitDollar;

}  // namespace

// The order is the search order: the first heading text found in a line
// wins, so within a family the longer headings come first, and a second part
// that shares its text with an earlier layout is only ever entered from its
// first part.
constexpr ZephLayout zephLayouts[kZephLayoutCount] = {
    {"YR AGE Premium Value Adds Value Increase Adds Benefit", kOne, kRows, &kO1},             // 0
    {"YR AGE Premium Value Adds Value Increase Adds", kFirst, kRows, &kO2},                   // 1
    {"YR AGE Benefit", kSecond, kRows, &kO3},                                                 // 2
    {"YR AGE Premium Value Adds Value Increase", kFirst, kRows, &kO2},                        // 3
    {"YR AGE Adds Benefit", kSecond, kRows, &kO4},                                            // 4
    {"YR AGE Premium Value E.O.Y. Value Increase B.O.Y. Benefit", kOne, kRows, &kO1},         // 5
    {"YR AGE Premium Value E.O.Y. Value Increase B.O.Y.", kFirst, kRows, &kO2},               // 6
    {"YR AGE Benefit", kSecond, kRows, &kO3},                                                 // 7
    {"YR AGE Premium Value E.O.Y. Value Increase", kFirst, kRows, &kO2},                      // 8
    {"YR AGE B.O.Y. Benefit", kSecond, kRows, &kO4},                                          // 9
    {"YR AGE Premium Company Outlay Loan Loan Value Benefit", kOne, kRows, &kO5},             // 10
    {"YR AGE Premium Company Outlay Loan Loan Value", kFirst, kRows, &kO6},                   // 11
    {"YR AGE Benefit", kSecond, kRows, &kO3},                                                 // 12
    {"YR AGE Premium Company Outlay Loan Loan", kFirst, kRows, &kO7},                         // 13
    {"YR AGE Value Benefit", kSecond, kRows, &kO8},                                           // 14
    {"YR AGE Premium Co Outlay Loan Loan Value Benefit", kOne, kRows, &kO5},                  // 15
    {"YR AGE Premium Co Outlay Loan Loan Value", kFirst, kRows, &kO6},                        // 16
    {"YR AGE Benefit", kSecond, kRows, &kO3},                                                 // 17
    {"YR AGE Premium Co Outlay Loan Loan", kFirst, kRows, &kO7},                              // 18
    {"YR AGE Value Benefit", kSecond, kRows, &kO8},                                           // 19
    {"YR AGE Premium Due Outlay Adds Value Adds Benefit", kOne, kRows, &kO9},                 // 20
    {"YR AGE Premium Due Outlay Adds Value Adds", kFirst, kRows, &kO10},                      // 21
    {"YR AGE Benefit", kSecond, kRows, &kO3},                                                 // 22
    {"YR AGE Premium Due Outlay Adds Value", kFirst, kRows, &kO10},                           // 23
    {"YR AGE Adds Benefit", kSecond, kRows, &kO4},                                            // 24
    {"YR AGE Premium Value Dividend Value Increase Benefit", kOne, kRows, &kO11},             // 25
    {"YR AGE Premium Due Outlay Dividend Value Benefit", kOne, kRows, &kO12},                 // 26
    {"YR AGE Premium Premium Premium Benefit", kOne, kRows, &kO13},                           // 27
    {"YR AGE Premium Premium Value Value Benefit Benefit", kOne, kSplit, &kS1},               // 28
    {"YR AGE Outlay Value Benefit Outlay Value Benefit Due", kOne, kSplit, &kS2},             // 29
    {"YR AGE Outlay Value Benefit Outlay Value Benefit", kOne, kSplit, &kS2},                 // 30
    {"YR AGE Premium Bonus Cost Value Value Benefit Benefit", kOne, kSplit, &kS3},            // 31
    {"YR AGE Premium Bonus Cost Value Value Benefit", kFirst, kSplit, &kS4},                  // 32
    {"YR AGE Benefit", kSecond, kSplit, &kS5},                                                // 33
    {"YR AGE Outlay Value Benefit Bonus Due Cost Value", kFirst, kSplit, &kS6},               // 34
    {"YR AGE Benefit Due Loan Loan", kSecond, kSplit, &kS5},                                  // 35
    {"YR AGE Outlay Value Benefit Bonus Cost Value Benefit", kOne, kSplit, &kS7},             // 36
    {"YR AGE Premium Due Outlay Loan Loan Value Benefit", kFirst, kSplit, &kS8},              // 37
    {"YR AGE Premium Due Outlay Loan Loan Value Benefit", kSecond, kSplit, &kS9},             // 38
    {"YR AGE Premium Due Income Value Value Benefit Benefit", kOne, kSplit, &kS10},           // 39
    {"YR AGE Premium Due Income Value Value Benefit", kFirst, kSplit, &kS11},                 // 40
    {"YR AGE Benefit", kSecond, kSplit, &kS5},                                                // 41
    {"YR AGE Outlay Value Benefit Due Income Value Benefit", kOne, kSplit, &kS12},            // 42
    {"YR AGE Outlay Value Benefit Due Income Value", kFirst, kSplit, &kS13},                  // 43
    {"YR AGE Benefit", kSecond, kSplit, &kS5},                                                // 44
    {"YR AGE Bonus Due Outlay Value Value Adds Benefit", kOne, kSplit, &kS14},                // 45
};

namespace {

// Whether a map of a layout filling `record` may name the column.
constexpr bool columnFits(Column c, LayoutRecord record) {
  // Unused store slots carry none, and both row types have a premium, so these two pass for either
  // record.
  if (c == C::none || c == C::premium) return true;
  bool yearRowColumn = c == C::cashValue || c == C::accountValue || c == C::deathBenefit || c == C::loan;
  // Compares two yes/no answers: a year-row column needs a year-row layout, and the remaining
  // columns need a split-dollar one. A loan in a split-dollar map gives true == false and is
  // refused.
  return yearRowColumn == (record == kRows);
}

// The blank after AGE is part of the prefix. A text shorter than the prefix fails at its
// terminating zero, so the loop does not read past its end.
constexpr bool startsWithYrAge(const char* text) {
  const char* prefix = "YR AGE ";
  for (int i = 0; prefix[i] != '\0'; ++i) {
    if (text[i] != prefix[i]) return false;
  }
  return true;
}

// The table's own consistency, checked when it is compiled: two-part tables
// come in adjacent pairs filling the same record, every map writes only the
// record of its layout, and no field number lies beyond what a row is read
// for.
constexpr bool layoutsAreConsistent() {
  // Returns false at the first broken rule. The layout numbers written into the checks below must
  // move along with the table when entries are inserted or reordered.
  for (int i = 0; i < kZephLayoutCount; ++i) {
    const ZephLayout& l = zephLayouts[i];
    if (!startsWithYrAge(l.headingText)) return false;
    // Ties the record to the position: 28 year-row layouts first, split-dollar layouts after them.
    if ((l.record == kRows) != (i <= 27)) return false;
    // The bounds test comes first so that entry i + 1 is looked at only when it exists. A first
    // part as the last entry is an error.
    if (l.part == kFirst && (i + 1 >= kZephLayoutCount || zephLayouts[i + 1].part != kSecond ||
                             zephLayouts[i + 1].record != l.record))
      return false;
    // The reverse check. Together with the one above it rules out a second part standing alone,
    // whose rows would have no first part to set their year.
    if (l.part == kSecond && (i == 0 || zephLayouts[i - 1].part != kFirst)) return false;
    // Walks all kMaxStores slots, including the unused ones, which are field 0 into none and pass
    // the three tests.
    for (const FieldStore& s : l.map->stores) {
      if (s.field > kZephFieldCount) return false;
      if (!columnFits(s.column, l.record)) return false;
      // A real field paired with no column would be dropped silently when a row is stored; {5,
      // C::none} therefore stops the build.
      if (s.column == C::none && s.field != 0) return false;
    }
    // Maps without a computed premium hold zeros here, and 0 is valid as the constant 0, so the
    // test can run for every map.
    const ComputedPremium& p = l.map->computed;
    if (p.plusA > kZephFieldCount || p.plusB > kZephFieldCount || p.minus > kZephFieldCount) return false;
    // The special rules are bound to single layouts in both directions: the named layout must have
    // the rule, and no other layout may.
    if ((l.map->rule == MapRule::creditForNextYear) != (i == 26)) return false;
    if ((l.map->rule == MapRule::lookBack) != (i == 38)) return false;
    if (l.map->executiveBonus != (i == 45)) return false;
  }
  return true;
}
static_assert(layoutsAreConsistent());

// The amount slot of a column in each kind of row; nullptr for a column the
// row does not have (the loan is not a row field).
Int32LE* yearRowSlot(YearRow& row, Column c) {
  // There is no default label; the unsupported columns are listed by name, so a compiler that
  // warns about unhandled enumerators can point here when Column grows.
  switch (c) {
    case C::premium: return &row.premium;
    case C::cashValue: return &row.cashValue;
    case C::accountValue: return &row.accountValue;
    case C::deathBenefit: return &row.deathBenefit;
    case C::none:
    case C::loan:
    case C::reimbursement:
    case C::payable:
    case C::equity:
    case C::benefit:
    case C::premium2:
    case C::receivableA:
    case C::receivableB: break;
  }
  return nullptr;
}

Int32LE* splitRowSlot(SplitDollarRow& row, Column c) {
  // Premium is the one column both slot functions resolve. The year-row columns end in nullptr,
  // and the caller skips the store.
  switch (c) {
    case C::premium: return &row.premium;
    case C::reimbursement: return &row.reimbursement;
    case C::payable: return &row.payable;
    case C::equity: return &row.equity;
    case C::benefit: return &row.benefit;
    case C::premium2: return &row.premium2;
    case C::receivableA: return &row.receivableA;
    case C::receivableB: return &row.receivableB;
    case C::none:
    case C::cashValue:
    case C::accountValue:
    case C::deathBenefit:
    case C::loan: break;
  }
  return nullptr;
}

// Field 0 and numbers above 7 give 0 without touching the array. This is what makes a {0, column}
// store write a zero.
int32_t fieldValue(const ZephRowFields& fields, uint8_t n) {
  return n >= 1 && n <= kZephFieldCount ? fields.value[n] : 0;
}

void storeYearRow(ZephRowTarget& target, const ZephLayout& layout, int rowIndex, int16_t year,
                  const ZephRowFields& fields) {
  core::CaseWorkspace& ws = *target.workspace;
  // A row outside the table, or a workspace without a case record, is dropped whole, including its
  // loan and credit.
  if (ws.record == nullptr || rowIndex < 0 || rowIndex >= core::kYearRows) return;
  YearRow& row = ws.record->rows[rowIndex];
  // A second part relies on the year already written by its first part, so only its amounts
  // change.
  if (layout.part != kSecond) row.year = year;
  for (const FieldStore& s : layout.map->stores) {
    int32_t v = fieldValue(fields, s.field);
    // The loan is handled before the slot lookup because yearRowSlot has no place for it and would
    // return nullptr.
    if (s.column == C::loan) {
      // The index comes from the year, not from rowIndex, so it needs its own range check. Year 1
      // goes to entry 0 and year 20 to entry 19.
      if (year >= 1 && year <= core::kYearRows && ws.loanByYear != nullptr) ws.loanByYear->entry[year - 1] = v;
    } else if (Int32LE* slot = yearRowSlot(row, s.column)) {
      *slot = v;
    }
  }
  // Must follow the stores, which have just put the negative amount in the row. A premium of -250
  // in year 12 becomes 250 in entry 12, the place of year 13. Zero and positive premiums are left
  // alone.
  if (layout.map->rule == MapRule::creditForNextYear && fieldValue(fields, 1) < 0) {
    // Indexed by the year itself, which is the entry of the following year;
    // a credit in year 100 has no entry and is dropped.
    if (year >= 0 && year < core::kYearRows && ws.creditByYear != nullptr)
      ws.creditByYear->entry[year] = core::wrapNeg(fieldValue(fields, 1));
    // Runs even when the credit had no entry to go to, so a negative premium does not stay in the
    // row.
    row.premium = 0;
  }
}

void storeSplitRow(ZephRowTarget& target, const ZephLayout& layout, int rowIndex, int16_t year,
                   const ZephRowFields& fields) {
  core::SplitDollarRecord* sd = target.splitDollar;
  if (sd == nullptr) return;
  const ColumnMap& map = *layout.map;
  // Placed before the row limit on purpose of order: a row too late to be stored still sets the
  // plan kind.
  if (map.executiveBonus) sd->planKind = core::kExecutiveBonusPlan;
  if (rowIndex < 0 || rowIndex >= core::kSplitDollarRows) return;
  // Set only past the limit check, so a run whose rows all lie outside the record leaves the
  // workspace pointer as it was.
  target.workspace->splitDollar = sd;
  SplitDollarRow& row = sd->rows[rowIndex];
  if (layout.part != kSecond) row.year = year;
  // The stores come before both rules: a computed premium then goes into a finished row, and the
  // look-back finds the provisional premium that the previous call stored.
  for (const FieldStore& s : map.stores) {
    if (Int32LE* slot = splitRowSlot(row, s.column)) *slot = fieldValue(fields, s.field);
  }
  if (map.rule == MapRule::computedPremium) {
    const ComputedPremium& p = map.computed;
    int32_t minus = fieldValue(fields, p.minus);
    // When the condition fails, the premium keeps its earlier content; it is not set to 0.
    if (!p.needPositiveMinus || minus > 0)
      row.premium = core::wrapSub(core::wrapAdd(fieldValue(fields, p.plusA), fieldValue(fields, p.plusB)), minus);
  }
  if (map.rule == MapRule::lookBack) {
    // The row before learns its payable from this row's due amount and the
    // premium and loan carried from it; its premium keeps the rest.
    if (rowIndex > 0) {
      // Rows must arrive in ascending order and once each, since the row before is changed in
      // place and the carried values belong to the last row stored.
      SplitDollarRow& before = sd->rows[rowIndex - 1];
      // Example: the row before holds 5,000 and carried a premium of 4,000 and a loan of 1,000;
      // this row's due amount is 1,200. Then x = 5,000 - 1,200 - 4,000 + 1,000 = 800, so the
      // earlier row gets payable 800 and premium 4,200.
      int32_t x = core::wrapAdd(
          core::wrapSub(core::wrapSub(before.premium, fieldValue(fields, 2)), target.carriedPremium),
          target.carriedLoan);
      before.payable = x;
      before.premium = core::wrapSub(before.premium, x);
    }
    // Replaced only after the look-back has used the old values. Row 0 skips the look-back but
    // still sets them, so leftovers from an earlier table are overwritten before row 1 reads them.
    // The last row has no successor and keeps its outlay as premium.
    target.carriedLoan = fieldValue(fields, 4);
    target.carriedPremium = fieldValue(fields, 1);
  }
}

}  // namespace

void storeZephRow(ZephRowTarget& target, int16_t layoutNumber, int16_t rowIndex, int16_t year,
                  const ZephRowFields& fields) {
  // A layout number outside 0 to 45 or a missing workspace makes the call do nothing. The
  // split-dollar pointer is checked later, because year-row layouts work without it.
  if (layoutNumber < 0 || layoutNumber >= kZephLayoutCount || target.workspace == nullptr) return;
  const ZephLayout& layout = zephLayouts[layoutNumber];
  // The record kind picks the function, and with it which row limit applies and whether the
  // workspace gets a split-dollar record.
  switch (layout.record) {
    case LayoutRecord::yearRows: storeYearRow(target, layout, rowIndex, year, fields); return;
    case LayoutRecord::splitDollar: storeSplitRow(target, layout, rowIndex, year, fields); return;
  }
}

}  // namespace qvx::zeph
