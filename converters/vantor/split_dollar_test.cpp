// The split-dollar and executive-bonus follow-up in process: result 3 then
// the second call, the two tables and every way the part can end.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "converters/vantor/vantor_parser.h"
#include "converters/vantor/parser_fixture_test.h"
#include "tests/vantor/report_builder.h"

namespace qvx::test {
namespace {

using core::kConverted;
using core::kConvertedMore;
using core::kNotRecognised;

std::string pageBreakIn(const SplitDollarPart& part) {
  return "\n  VALUES DEPEND ON THE POLICY ILLUSTRATION.\n\f\n  " + std::string(kCompany) + "\n\n" +
         firstTableHeading(part.executiveBonus);
}

class FollowUpTest : public VantorParserTest {
 protected:
  // The Vantor report with `part` after it: the first call must give 3.
  int16_t convert(const SplitDollarPart& part) {
    VantorReport report;
    report.rows = vantorRows(1, 1, 5);
    int16_t first = start(report.text() + part.text());
    EXPECT_EQ(first, kConvertedMore);
    EXPECT_EQ(rowsInUse(), 5);
    std::memcpy(&vantorHeader, &record.header, sizeof vantorHeader);
    int16_t result = next();
    EXPECT_EQ(parser.followUpPart(), vantor::FollowUpPart::none);
    return result;
  }
  const core::SplitDollarRecord& spd() const { return *context.workspace.splitDollar; }
  int spdRows() const {
    int n = 0;
    while (n < core::kSplitDollarRows && spd().rows[n].year > 0) ++n;
    return n;
  }
  // The rows hold years 1..n with the builder's figures for both tables.
  void expectBuilderRows(int n) const {
    ASSERT_EQ(spdRows(), n);
    for (int i = 0; i < n; ++i) {
      SCOPED_TRACE("row " + std::to_string(i));
      const core::SplitDollarRow& r = spd().rows[i];
      int y = i + 1;
      EXPECT_EQ(r.year, y);
      EXPECT_EQ(r.premium, 10000);
      EXPECT_EQ(r.reimbursement, 100 * y);
      EXPECT_EQ(r.payable, 9000 * y);
      EXPECT_EQ(r.equity, 500 * y);
      EXPECT_EQ(r.benefit, 400000 - 1000 * y);
      EXPECT_EQ(r.premium2, 10000);
      EXPECT_EQ(r.receivableA, 9000 * y);
      EXPECT_EQ(r.receivableB, 8000 * y);
    }
    if (n < core::kSplitDollarRows) {
      std::array<char, sizeof(core::SplitDollarRow)> zero{};
      EXPECT_EQ(std::memcmp(&spd().rows[n], zero.data(), zero.size()), 0);
    }
  }
  core::CaseHeader vantorHeader;
};

TEST_F(FollowUpTest, SplitDollarPartAfterTheVantorReport) {
  SplitDollarPart part;
  part.first = firstTableRows(1, 2) + "\n1- PREMIUMS ARE PAID AT THE START OF THE YEAR.\n" + firstTableRows(3, 3) +
               pageBreakIn(part) + firstTableRows(4, 5);
  part.second = secondTableRows(1, 3) + "\n" + secondTableRows(4, 5);
  ASSERT_EQ(convert(part), kConverted);
  ASSERT_NE(context.workspace.splitDollar, nullptr);
  EXPECT_EQ(spd().planKind, core::kSplitDollarPlan);
  expectBuilderRows(5);
  // The case record gets the Vantor header back, and no rows.
  EXPECT_EQ(std::memcmp(&record.header, &vantorHeader, sizeof vantorHeader), 0);
  EXPECT_STREQ(record.header.insuredName, "BRUCE C TESTER");
  EXPECT_EQ(rowsInUse(), 0);
}

TEST_F(FollowUpTest, ExecutiveBonusPartHasItsOwnHeading) {
  SplitDollarPart part;
  part.executiveBonus = true;
  part.first = firstTableRows(1, 4);
  part.second = secondTableRows(1, 4);
  ASSERT_EQ(convert(part), kConverted);
  EXPECT_EQ(spd().planKind, core::kExecutiveBonusPlan);
  expectBuilderRows(4);

  // A split-dollar heading does not do for an executive-bonus part.
  part.intro = "\f\n        EXECUTIVE BONUS ILLUSTRATION\n\n";
  part.executiveBonus = false;
  EXPECT_EQ(convert(part), kNotRecognised);
}

TEST_F(FollowUpTest, HowThePartEnds) {
  struct Case {
    const char* name;
    std::string first, second, tail;
    int16_t result;
    int rows;  // rows of years 1..rows with the builder's figures
  } cases[] = {
      {"a second table with more lines than the first ends at the first surplus line", firstTableRows(1, 3),
       secondTableRows(1, 6), "", kConverted, 3},
      {"a year printed again after a page break is dropped",
       firstTableRows(1, 3) + pageBreakIn({}) + firstTableRow(51, 3, 1, 1, 1, 1, 1) + firstTableRows(4, 4),
       secondTableRows(1, 4), "\n  FOOTER\n", kConverted, 4},
      {"a gap in the years drops every later line of the table", firstTableRows(1, 2) + firstTableRows(4, 6),
       secondTableRows(1, 6), "", kConverted, 2},
      {"a year printed again at the top of a second-table page is passed over", firstTableRows(1, 4),
       secondTableRows(1, 2) + "\n  SEE THE POLICY ILLUSTRATION.\n\f\n" + secondTableHeading() +
           secondTableRow(50, 2, 1, 1, 1) + secondTableRows(3, 4),
       "\n  FOOTER\n", kConverted, 4},
      {"a first table that starts at year 2 keeps no rows", firstTableRows(2, 4), secondTableRows(1, 3), "",
       kConverted, 0},
      {"the file ends right after the second table", firstTableRows(1, 3), secondTableRows(1, 3), "",
       kNotRecognised, 3},
      {"only empty and 1- lines after the second table", firstTableRows(1, 3), secondTableRows(1, 3),
       "\n1- TAX EFFECTS ASSUME CURRENT LAW.\n\n\f\n", kNotRecognised, 3},
      // A line below the first table that begins with numbers is not a row:
      // nothing of it reaches the record.
      {"a footer that begins with numbers leaves no row", firstTableRows(1, 3) + "  2  4  SEE NOTE 4\n",
       secondTableRows(1, 3), "\n  FOOTER\n", kConverted, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SplitDollarPart part;
    part.first = c.first;
    part.second = c.second;
    part.tail = c.tail;
    EXPECT_EQ(convert(part), c.result);
    expectBuilderRows(c.rows);
  }
}

TEST_F(FollowUpTest, NoFirstTableHeading) {
  VantorReport report;
  report.rows = vantorRows(1, 1, 2);
  ASSERT_EQ(start(report.text() + "\f\n  SPLIT DOLLAR ILLUSTRATION\n\n  NOT ILLUSTRATED FOR THIS CASE.\n" +
                  secondTableHeading() + secondTableRows(1, 2)),
            kConvertedMore);
  EXPECT_EQ(next(), kNotRecognised);
  EXPECT_EQ(parser.followUpPart(), vantor::FollowUpPart::none);
}

// A heading whose upper lines are empty comes straight after the last row;
// it still starts the second table instead of being read past.
TEST_F(FollowUpTest, HeadingRightBelowTheLastRow) {
  SplitDollarPart part;
  part.first = firstTableRows(1, 3);
  part.middle = "\n\n";
  std::string heading = secondTableHeading();
  part.secondHeading = heading.substr(heading.find("\n E ") + 1);  // the "E YR" line and the dashes
  part.second = secondTableRows(1, 3);
  part.tail = "\n  FOOTER\n";
  ASSERT_EQ(convert(part), kConverted);
  expectBuilderRows(3);
}

TEST_F(FollowUpTest, FirstTableBeyondEightyRows) {
  SplitDollarPart part;
  part.first = firstTableRows(1, 85);
  part.second = secondTableRows(1, 85);
  ASSERT_EQ(convert(part), kConverted);
  expectBuilderRows(80);
}

TEST_F(FollowUpTest, EachPrintFileFillsTheRecordAfresh) {
  SplitDollarPart part;
  part.first = firstTableRows(1, 6);
  part.second = secondTableRows(1, 6);
  part.tail = "\n  FOOTER\n";
  ASSERT_EQ(convert(part), kConverted);
  expectBuilderRows(6);
  part.first = firstTableRows(1, 2);
  part.second = secondTableRows(1, 2);
  ASSERT_EQ(convert(part), kConverted);
  expectBuilderRows(2);

  // A new print file starts without the follow-up, even after a 3.
  VantorReport report;
  report.rows = vantorRows(1, 1, 2);
  ASSERT_EQ(start(report.text() + part.text()), kConvertedMore);
  report.rows = vantorRows(1, 1, 4);
  EXPECT_EQ(start(report.text()), kConverted);
  EXPECT_EQ(rowsInUse(), 4);
  EXPECT_EQ(context.workspace.splitDollar, nullptr);
}

}  // namespace
}  // namespace qvx::test
