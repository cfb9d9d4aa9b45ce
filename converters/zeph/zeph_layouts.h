// The 46 yearly-table arrangements of ZEPH illustrations and how one accepted
// table row is stored.
//
// Each arrangement is announced by the last line of its column heading, "YR
// AGE" and one word per amount column; zephLayouts lists those heading texts
// in the order the parser tries them, with the part of a two-part table each
// one is, the record it fills and its column map. Layouts 0 to 27 fill the
// YearRows of the case record, layouts 28 to 45 the parser's own split-dollar
// record. zeph_parser.h reads the report and calls storeZephRow.
#pragma once

#include <cstdint>

#include "converters/core/case_record.h"

namespace qvx::zeph {

constexpr int kZephLayoutCount = 46;
// The highest field number any map reads (field 1 is the first amount after
// the year and age fields).
constexpr int kZephFieldCount = 7;

enum class LayoutPart : uint8_t {
  onePart,
  firstPart,   // continued by the layout numbered one higher
  secondPart,  // fills the rows whose year its first part set
};

enum class LayoutRecord : uint8_t { yearRows, splitDollar };

// Where a field goes: premium is the row's premium in either record; then
// the YearRow fields and the first yearly array; then the SplitDollarRow
// fields.
enum class Column : uint8_t {
  none,
  premium,
  cashValue,
  accountValue,
  deathBenefit,
  loan,  // loanByYear[year - 1]
  reimbursement,
  payable,
  equity,
  benefit,
  premium2,
  receivableA,
  receivableB,
};

// What a map does beyond storing fields.
enum class MapRule : uint8_t {
  none,
  // A negative premium (field 1) is a credit for the following year: it goes
  // to creditByYear[year] as a positive amount, and the premium becomes 0.
  creditForNextYear,
  // premium = plusA + plusB - minus (see ComputedPremium).
  computedPremium,
  // The second part of layout 37: each row settles the premium and payable of
  // the row before it.
  lookBack,
};

// One store: field `field` of the row (0 means the constant 0) into `column`.
struct FieldStore {
  uint8_t field;
  Column column;
};

// A premium computed from three fields, stored only when `needPositiveMinus`
// is clear or the `minus` field is above 0.
struct ComputedPremium {
  uint8_t plusA;
  uint8_t plusB;
  uint8_t minus;
  bool needPositiveMinus;
};

constexpr int kMaxStores = 10;

struct ColumnMap {
  const char* name = "";  // for test messages: "O1" .. "O13", "S1" .. "S14"
  FieldStore stores[kMaxStores] = {};
  MapRule rule = MapRule::none;
  ComputedPremium computed = {};
  bool executiveBonus = false;  // planKind 2 for every accepted row
};

struct ZephLayout {
  const char* headingText;
  LayoutPart part;
  LayoutRecord record;
  const ColumnMap* map;
};

extern const ZephLayout zephLayouts[kZephLayoutCount];

// The amounts of one table line: value[n] is field n converted, 0 when the
// line does not have it. value[0] is not read (field 0 is the constant 0).
struct ZephRowFields {
  int32_t value[kZephFieldCount + 1];
};

// What storeZephRow writes into, and the look-back values of layout 38,
// which live for the whole run: they are only read for a row that follows
// another stored row of the same layout-38 part.
struct ZephRowTarget {
  core::CaseWorkspace* workspace = nullptr;
  core::SplitDollarRecord* splitDollar = nullptr;  // the parser's own record
  int32_t carriedPremium = 0;
  int32_t carriedLoan = 0;
};

// Stores one accepted row of layout `layoutNumber` into row `rowIndex`
// (year - 1). Split-dollar rows from index 80 on are not stored (the record
// has 80 rows); a stored split-dollar row points the workspace at the
// split-dollar record, so the .SPD form is written.
void storeZephRow(ZephRowTarget& target, int16_t layoutNumber, int16_t rowIndex, int16_t year,
                  const ZephRowFields& fields);

}  // namespace qvx::zeph
