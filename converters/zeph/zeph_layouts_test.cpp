// storeZephRow layout by layout: which field of a row lands in which field
// of the case record or the split-dollar record, the computed amounts, the
// layout-26 credit, the layout-38 look-back and the 80-row limit.
#include "converters/zeph/zeph_layouts.h"

#include <gtest/gtest.h>

#include <cstring>

namespace qvx::zeph {
namespace {

using core::CaseRecord;
using core::CaseWorkspace;
using core::SplitDollarRecord;
using core::SplitDollarRow;
using core::YearArray;
using core::YearRow;

// Every amount slot starts out holding this, so a field that a map does not
// name shows up as untouched, and a map's "set to 0" shows up as 0.
constexpr int32_t K = 0x5A5A5A5A;
constexpr int16_t KY = 0x5A5A;

// Field n holds n * 101, so a wrong field number shows in the value.
ZephRowFields distinctFields() {
  ZephRowFields f = {};
  for (int n = 1; n <= kZephFieldCount; ++n) f.value[n] = n * 101;
  return f;
}

class StoreZephRowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memset(&record, 0x5A, sizeof record);
    std::memset(&loans, 0x5A, sizeof loans);
    std::memset(&credits, 0x5A, sizeof credits);
    std::memset(&spd, 0x5A, sizeof spd);
    spd.planKind = 0;
    workspace = CaseWorkspace{&record, &loans, &credits, nullptr};
    target.workspace = &workspace;
    target.splitDollar = &spd;
  }
  void zeroAll() {
    workspace.clear();
    std::memset(&spd, 0, sizeof spd);
  }

  CaseRecord record;
  YearArray loans, credits;
  SplitDollarRecord spd;
  CaseWorkspace workspace;
  ZephRowTarget target;
};

TEST_F(StoreZephRowTest, OrdinaryLifeMaps) {
  struct Case {
    int layout;
    int16_t year;  // KY: a second part leaves the year its first part set
    int32_t premium, cashValue, deathBenefit, loan;
  } cases[] = {
      {0, 3, 101, 404, 707, K},   {1, 3, 101, 404, K, K},     {2, KY, K, K, 101, K},      // O1 O2 O3
      {3, 3, 101, 404, K, K},     {4, KY, K, K, 202, K},      {5, 3, 101, 404, 707, K},   // O2 O4 O1
      {6, 3, 101, 404, K, K},     {7, KY, K, K, 101, K},      {8, 3, 101, 404, K, K},     // O2 O3 O2
      {9, KY, K, K, 202, K},      {10, 3, 101, 606, 707, 404}, {11, 3, 101, 606, K, 404}, // O4 O5 O6
      {12, KY, K, K, 101, K},     {13, 3, 101, K, K, 404},    {14, KY, K, 101, 202, K},   // O3 O7 O8
      {15, 3, 101, 606, 707, 404}, {16, 3, 101, 606, K, 404}, {17, KY, K, K, 101, K},     // O5 O6 O3
      {18, 3, 101, K, K, 404},    {19, KY, K, 101, 202, K},   {20, 3, 101, 505, 707, K},  // O7 O8 O9
      {21, 3, 101, 505, K, K},    {22, KY, K, K, 101, K},     {23, 3, 101, 505, K, K},    // O10 O3 O10
      {24, KY, K, K, 202, K},     {25, 3, 101, 404, 606, K},  {26, 3, 101, 505, 606, K},  // O4 O11 O12
      {27, 3, 101, 0, 404, K},                                                            // O13
  };
  for (const Case& c : cases) {
    SetUp();
    storeZephRow(target, static_cast<int16_t>(c.layout), 2, 3, distinctFields());
    const YearRow& row = record.rows[2];
    SCOPED_TRACE(testing::Message() << "layout " << c.layout << " map " << zephLayouts[c.layout].map->name);
    EXPECT_EQ(row.year, c.year);
    EXPECT_EQ(row.premium, c.premium);
    EXPECT_EQ(row.cashValue, c.cashValue);
    EXPECT_EQ(row.accountValue, c.cashValue);
    EXPECT_EQ(row.deathBenefit, c.deathBenefit);
    EXPECT_EQ(row.withdrawal, K);
    EXPECT_EQ(loans.entry[2], c.loan);
    EXPECT_EQ(record.rows[1].year, KY);  // no other row touched
    EXPECT_EQ(record.rows[3].year, KY);
    EXPECT_EQ(workspace.splitDollar, nullptr);
  }
}

TEST_F(StoreZephRowTest, SplitDollarMaps) {
  struct Case {
    int layout;
    int16_t year;
    int32_t premium, reimbursement, payable, equity, benefit, premium2, receivableA, receivableB;
  } cases[] = {
      {28, 1, 202, 0, 0, 404, 606, 101, 303, 505},           // S1
      {29, 1, 404, 0, 0, 505, 606, 101, 202, 303},           // S2
      {30, 1, 404, 0, 0, 505, 606, 101, 202, 303},           // S2
      {31, 1, 202, 202, 303, 505, 707, 101, 404, 606},       // S3
      {32, 1, 202, 202, 303, 505, K, 101, 404, 606},         // S4
      {33, KY, K, K, K, K, 101, K, K, K},                    // S5
      {34, 1, 606 + 404 - 505, 404, 505, 707, K, 101, 202, 303},  // S6
      {35, KY, K, K, K, K, 101, K, K, K},                    // S5
      {36, 1, 404 - 505, 404, 505, 606, 707, 101, 202, 303},  // S7
      {37, 1, K, K, K, K, K, 303, 606, 707},                 // S8
      {38, KY, 303, 0, 0, 606, 707, K, K, K},                // S9
      {39, 1, 0, 0, 202, 505, 707, 101, 404, 606},           // S10
      {40, 1, 0, 0, 202, 505, K, 101, 404, 606},             // S11
      {41, KY, K, K, K, K, 101, K, K, K},                    // S5
      {42, 1, 0, 0, 404, 606, 707, 101, 202, 303},           // S12
      {43, 1, 0, 0, 404, 606, K, 101, 202, 303},             // S13
      {44, KY, K, K, K, K, 101, K, K, K},                    // S5
      {45, 1, 303 + 101 - 202, 101, 202, 505, 707, 0, 0, 0},  // S14
  };
  for (const Case& c : cases) {
    SetUp();
    storeZephRow(target, static_cast<int16_t>(c.layout), 0, 1, distinctFields());
    const SplitDollarRow& row = spd.rows[0];
    SCOPED_TRACE(testing::Message() << "layout " << c.layout << " map " << zephLayouts[c.layout].map->name);
    EXPECT_EQ(row.year, c.year);
    EXPECT_EQ(row.premium, c.premium);
    EXPECT_EQ(row.reimbursement, c.reimbursement);
    EXPECT_EQ(row.payable, c.payable);
    EXPECT_EQ(row.equity, c.equity);
    EXPECT_EQ(row.benefit, c.benefit);
    EXPECT_EQ(row.premium2, c.premium2);
    EXPECT_EQ(row.receivableA, c.receivableA);
    EXPECT_EQ(row.receivableB, c.receivableB);
    EXPECT_EQ(spd.rows[1].year, KY);
    EXPECT_EQ(spd.planKind, c.layout == 45 ? core::kExecutiveBonusPlan : core::kSplitDollarPlan);
    EXPECT_EQ(workspace.splitDollar, &spd);
    EXPECT_EQ(record.rows[0].year, KY);  // the case record's rows are not split-dollar rows
  }
}

TEST_F(StoreZephRowTest, MissingFieldsCountAsZero) {
  zeroAll();
  ZephRowFields fields = {};
  fields.value[4] = 1000;  // Bonus only: Due and Cost missing
  storeZephRow(target, 34, 0, 1, fields);
  EXPECT_EQ(spd.rows[0].premium, 1000);
  EXPECT_EQ(spd.rows[0].payable, 0);
  fields.value[5] = 200;  // Bonus 1,000, Due 200, Cost 5,000
  fields.value[6] = 5000;
  storeZephRow(target, 34, 0, 1, fields);
  EXPECT_EQ(spd.rows[0].reimbursement, 1000);
  EXPECT_EQ(spd.rows[0].payable, 200);
  EXPECT_EQ(spd.rows[0].premium, 5800);
}

TEST_F(StoreZephRowTest, Layout36PremiumOnlyWhenThereIsACost) {
  zeroAll();
  ZephRowFields fields = {};
  fields.value[4] = 3000;  // Bonus
  storeZephRow(target, 36, 0, 1, fields);
  EXPECT_EQ(spd.rows[0].premium, 0);
  fields.value[5] = 1000;  // Cost
  storeZephRow(target, 36, 1, 2, fields);
  EXPECT_EQ(spd.rows[1].premium, 2000);
}

TEST_F(StoreZephRowTest, Layout26NegativePremiumIsNextYearsCredit) {
  zeroAll();
  ZephRowFields fields = distinctFields();
  fields.value[1] = -300;
  storeZephRow(target, 26, 6, 7, fields);
  EXPECT_EQ(record.rows[6].premium, 0);
  EXPECT_EQ(credits.entry[7], 300);  // the entry after year 7's own
  EXPECT_EQ(credits.entry[6], 0);
  for (const auto& e : loans.entry) EXPECT_EQ(e, 0);

  // Year 100 has no following entry: the credit is dropped, nothing else moves.
  std::memset(&credits, 0, sizeof credits);
  storeZephRow(target, 26, 99, 100, fields);
  EXPECT_EQ(record.rows[99].premium, 0);
  EXPECT_EQ(record.rows[99].year, 100);
  for (const auto& e : credits.entry) EXPECT_EQ(e, 0);

  // Other ordinary layouts keep a negative premium for the parser to move.
  storeZephRow(target, 25, 6, 7, fields);
  EXPECT_EQ(record.rows[6].premium, -300);
}

TEST_F(StoreZephRowTest, AmountsWrapInsteadOfOverflowing) {
  zeroAll();
  ZephRowFields fields = {};
  fields.value[3] = INT32_MAX;  // Outlay
  fields.value[1] = 1;          // Bonus
  storeZephRow(target, 45, 0, 1, fields);
  EXPECT_EQ(spd.rows[0].premium, INT32_MIN);
}

TEST_F(StoreZephRowTest, Layout38SettlesEachRowFromTheNext) {
  zeroAll();
  target.carriedPremium = 777777;  // left over from an earlier file: never used
  target.carriedLoan = -55555;
  struct Row {
    int32_t premium, due, outlay, loan;
  } rows[] = {{15600, 0, 1092, 15600}, {15600, 1092, 2184, 15600}, {15600, 2184, 3276, 14000}};
  for (int r = 0; r < 3; ++r) {
    ZephRowFields fields = {};
    fields.value[1] = rows[r].premium;
    fields.value[2] = rows[r].due;
    fields.value[3] = rows[r].outlay;
    fields.value[4] = rows[r].loan;
    fields.value[6] = 100 * r;
    fields.value[7] = 900 + r;
    storeZephRow(target, 38, static_cast<int16_t>(r), static_cast<int16_t>(r + 1), fields);
  }
  // Row r - 1: premium = due of row r + premium of row r - 1 - loan of row r - 1.
  EXPECT_EQ(spd.rows[0].premium, 1092 + 15600 - 15600);
  EXPECT_EQ(spd.rows[0].payable, 1092 - 1092);
  EXPECT_EQ(spd.rows[1].premium, 2184 + 15600 - 15600);
  EXPECT_EQ(spd.rows[1].payable, 2184 - 2184);
  EXPECT_EQ(spd.rows[2].premium, 3276);  // the last row keeps its outlay
  EXPECT_EQ(spd.rows[2].payable, 0);
  EXPECT_EQ(spd.rows[2].equity, 200);
  EXPECT_EQ(spd.rows[2].benefit, 902);
  EXPECT_EQ(target.carriedPremium, 15600);
  EXPECT_EQ(target.carriedLoan, 14000);

  // A new part starts at row 0, which does not look back.
  storeZephRow(target, 38, 0, 1, distinctFields());
  EXPECT_EQ(spd.rows[0].premium, 303);
  EXPECT_EQ(spd.rows[0].payable, 0);
}

TEST_F(StoreZephRowTest, SplitDollarRowsEndAtEighty) {
  zeroAll();
  storeZephRow(target, 28, 80, 81, distinctFields());
  EXPECT_EQ(workspace.splitDollar, nullptr);
  SplitDollarRecord zero = {};
  EXPECT_EQ(std::memcmp(&spd, &zero, sizeof spd), 0);

  // The executive-bonus plan kind is set for every accepted row, stored or not.
  storeZephRow(target, 45, 85, 86, distinctFields());
  EXPECT_EQ(spd.planKind, core::kExecutiveBonusPlan);
  EXPECT_EQ(workspace.splitDollar, nullptr);

  storeZephRow(target, 28, 79, 80, distinctFields());
  EXPECT_EQ(spd.rows[79].year, 80);
  EXPECT_EQ(workspace.splitDollar, &spd);
}

TEST(ZephLayouts, HeadingsThatShareATextAreSecondParts) {
  // The heading search takes the first entry whose text is in the line, so a
  // later entry with the same text must be reachable through its first part.
  for (int i = 0; i < kZephLayoutCount; ++i) {
    for (int j = 0; j < i; ++j) {
      if (std::strcmp(zephLayouts[i].headingText, zephLayouts[j].headingText) != 0) continue;
      EXPECT_EQ(zephLayouts[i].part, LayoutPart::secondPart) << i;
      EXPECT_EQ(zephLayouts[i - 1].part, LayoutPart::firstPart) << i;
    }
  }
}

}  // namespace
}  // namespace qvx::zeph
