// The Vantor parser in process: recognising the report, the single-premium
// and Vantor handlers field by field, the end of their tables, and the
// widths of the text fields.
#include <gtest/gtest.h>

#include <cstring>

#include "converters/vantor/report_steps.h"
#include "converters/vantor/vantor_parser.h"
#include "converters/vantor/parser_fixture_test.h"
#include "tests/vantor/report_builder.h"

namespace qvx::test {
namespace {

using core::kConverted;
using core::kNotRecognised;

// Two lines, years 1 and 2, form the shortest table these tests use when the rows are not the
// point. The ages 46 and 47 fit an issue age of 45 with ages printed at the end of the year. Tests
// that use it unchanged expect two rows in use.
std::string singlePremiumRows() {
  return singlePremiumRow(46, 1, 0, 26000, 100000) + singlePremiumRow(47, 2, 0, 27000, 100000);
}

// parseReport skips lines until a trimmed one equals the company line, then takes the next line
// that is not blank as the title. Both comparisons are exact after trimming, so blanks around the
// text do no harm, while another letter case or an extra word gives kNotRecognised.
TEST_F(VantorParserTest, RecognisesTheCompanyLineAndTheProductTitle) {
  struct Case {
    const char* name;
    std::string company;
    std::string title;
    int16_t result;
  } cases[] = {
      {"single premium", kCompany, "SINGLE PREMIUM LIFE POLICY", kConverted},
      {"with endowment benefit", kCompany, "SINGLE PREMIUM LIFE POLICY WITH ENDOWMENT BENEFIT", kConverted},
      {"blanks around the company line", std::string("\t   ") + kCompany + "   ", "SINGLE PREMIUM LIFE POLICY",
       kConverted},
      {"blank lines before the title, a blank after it", std::string(kCompany) + "\n   \n\t\n",
       "SINGLE PREMIUM LIFE POLICY ", kConverted},
      {"company line in other letter case", "Corvane Insurance and Annuity Corporation", "SINGLE PREMIUM LIFE POLICY",
       kNotRecognised},
      {"extra word in the company line", "CORVANE LIFE INSURANCE AND ANNUITY CORPORATION",
       "SINGLE PREMIUM LIFE POLICY", kNotRecognised},
      {"title not in the table", kCompany, "SINGLE PREMIUM LIFE POLICY II", kNotRecognised},
      {"title in other letter case", kCompany, "Single Premium Life Policy", kNotRecognised},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SinglePremiumReport report;
    report.company = c.company;
    report.title = c.title;
    report.rows = singlePremiumRows();
    // ASSERT leaves the whole test at the first wrong result, so a failure here also hides the
    // cases after it and the checks below the loop.
    ASSERT_EQ(start(report.text()), c.result);
    // A rejected title is copied into planTitle before it is looked up, so the field says nothing
    // about success. The title and rows are therefore compared for converted reports alone.
    if (c.result == kConverted) {
      // The record holds the trimmed title. For the case with a trailing blank, the last other
      // character is at index 25, so 26 characters are kept.
      std::string title = c.title.substr(0, c.title.find_last_not_of(' ') + 1);
      EXPECT_STREQ(record.header.planTitle, title.c_str());
      EXPECT_EQ(rowsInUse(), 2);
    }
  }
  // With no line to read, the search for the company line ends at once. In the next check a known
  // title is present, but the same search runs to the end of the file because no company line
  // comes before it.
  EXPECT_EQ(start(""), kNotRecognised);
  EXPECT_EQ(start("  SOME OTHER REPORT\n\n  SINGLE PREMIUM LIFE POLICY\n"), kNotRecognised);
  EXPECT_EQ(start(std::string(kCompany) + "\n\n\n"), kNotRecognised);  // the file ends before a title
}

// Follows a whole single-premium report over two pages. The third argument of each row is the loan
// or repayment column, whose sign decides whether it lands in the premium or the withdrawal.
TEST_F(VantorParserTest, SinglePremiumReportAcrossAPageBreak) {
  SinglePremiumReport report;
  report.insured = insuredLine("ALICE B TESTER", "INITIAL DEATH BENEFIT:", "1,250,000");
  report.interest = "  THE CASH VALUES REFLECT A CURRENT INTEREST OF 8.25% CREDITED DAILY.";
  report.rows = singlePremiumRow(46, 1, 10000, 36000, 1250000) +   // added to the single premium
                singlePremiumRow(47, 2, -5000, 33000, 1245000) +   // a loan: a withdrawal
                singlePremiumRow(48, 3, 5000, 40000, 1250000) +    // repaid: added to the premium
                pageBreak(report.title) + singlePremiumHeading() +
                singlePremiumRow(48, 3, 7777, 99999, 99999) +      // year 3 printed again: dropped
                singlePremiumRow(49, 4, 0, 42000, 1250000);
  ASSERT_EQ(start(report.text()), kConverted);
  const core::CaseHeader& h = record.header;
  EXPECT_STREQ(h.planTitle, "SINGLE PREMIUM LIFE POLICY");
  EXPECT_STREQ(h.insuredName, "ALICE B TESTER");
  EXPECT_STREQ(h.sexText, "FEMALE");
  EXPECT_EQ(h.issueAge, 45);
  EXPECT_STREQ(h.riskClass, "NONSMOKER");
  EXPECT_EQ(h.faceAmount, 1250000);
  // Rates are kept as whole thousandths of a percent, so 8.25% becomes 8250.
  EXPECT_EQ(h.interestRate, 8250);
  EXPECT_STREQ(h.premiumMode, "SINGLE");
  // The first row prints age 46 in year 1. Issue age 45 plus 1 gives 46, so the ages are those at
  // the end of the year.
  EXPECT_EQ(h.ageAtYearEnd, 1);
  // The order here is year, premium, withdrawal, cash value, death benefit, account value. Row 1
  // has the single premium of 25,000 plus the 10,000 of its line, 35,000. This report prints one
  // value column, which fills both the cash value and the account value.
  expectRows({{1, 35000, 0, 36000, 1250000, 36000},
              {2, 0, 5000, 33000, 1245000, 33000},
              {3, 5000, 0, 40000, 1250000, 40000},
              {4, 0, 0, 42000, 1250000, 42000}});
  // This has to stay none: any other value would send the next parseReport call to readFollowUp
  // instead of the search for a company line.
  EXPECT_EQ(parser.followUpPart(), vantor::FollowUpPart::none);
}

// Age 45 in year 1 with issue age 45 is the opposite case: 45 + 1 is 46, not 45, so the flag is 0.
TEST_F(VantorParserTest, SinglePremiumAgeColumnAtTheStartOfTheYear) {
  SinglePremiumReport report;
  report.rows = singlePremiumRow(45, 1, 0, 26000, 100000);
  ASSERT_EQ(start(report.text()), kConverted);
  EXPECT_EQ(record.header.ageAtYearEnd, 0);
}

// A table line of year 0 is dropped; the single premium read from the
// insured line stays in the first row instead of being cleared with it.
TEST_F(VantorParserTest, SinglePremiumDroppedLineKeepsTheSinglePremium) {
  SinglePremiumReport report;
  report.rows = singlePremiumRow(45, 0, 0, 25000, 100000) + singlePremiumRow(46, 1, 0, 26000, 100000);
  ASSERT_EQ(start(report.text()), kConverted);
  expectRows({{1, 25000, 0, 26000, 100000, 26000}});
  EXPECT_EQ(record.header.ageAtYearEnd, 1);
}

// Checks the result together with the number of rows left behind. Rows go into the record while
// the table is read, so a report refused later can still leave them there.
TEST_F(VantorParserTest, WhereEachReportEnds) {
  // The change runs last, after the rows are filled in, so a case can replace any part of the
  // default report.
  auto singlePremium = [](auto change) {
    SinglePremiumReport r;
    r.rows = singlePremiumRows();
    change(r);
    return r.text();
  };
  auto vantor = [](auto change) {
    VantorReport r;
    r.rows = vantorRows(1, 1, 3);
    change(r);
    return r.text();
  };
  struct Case {
    const char* name;
    std::string text;
    int16_t result;
    // Rows expected in the record even when the result is kNotRecognised: 3 where the modal
    // premium is missing, 0 where the interest line is, as that is looked for before the table.
    // The counts also rely on each start beginning with an empty record, since a 0 follows a 2.
    int rows;
  } cases[] = {
      {"single premium: footer, then the end of the file", singlePremium([](auto&) {}), kConverted, 2},
      {"single premium: end-of-table line",
       singlePremium([](auto& r) { r.tail = std::string("\n  ") + kTableEnd + "\n  MORE TEXT\n"; }), kConverted, 2},
      {"single premium: the file ends right after the last row", singlePremium([](auto& r) { r.tail = ""; }),
       kNotRecognised, 2},
      {"single premium: no interest line", singlePremium([](auto& r) { r.interest = "  NO RATE HERE"; }),
       kNotRecognised, 0},
      {"single premium: no table heading",
       singlePremium([](auto& r) { r.heading = "  G REPAYMENT IN CASH OUTLAY VALUE BENEFIT\n"; }),
       kNotRecognised, 0},
      {"vantor: modal premium after the end-of-table line", vantor([](auto&) {}), kConverted, 3},
      {"vantor: no modal premium line",
       vantor([](auto& r) { r.tail = std::string("\n") + kTableEnd + "\n  PLANNED PREMIUM: ANNUAL\n"; }),
       kNotRecognised, 3},
      {"vantor: the file ends while the table's end is looked for",
       vantor([](auto& r) { r.tail = "\n  FOOTER\n  MODAL PREMIUM: ANNUAL\n"; }), kNotRecognised, 3},
      {"vantor: the file ends right after the last row", vantor([](auto& r) { r.tail = ""; }), kNotRecognised, 3},
      {"vantor: no interest line", vantor([](auto& r) { r.interest = "  CHARGES ARE CURRENT"; }), kNotRecognised, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(start(c.text), c.result);
    EXPECT_EQ(rowsInUse(), c.rows);
  }
}

// A line that mentions interest but gives no readable rate must not end the search in a Vantor
// report. The cases put such lines before the one whose rate is expected.
TEST_F(VantorParserTest, InterestRateForms) {
  struct Case {
    const char* name;
    std::string lines;
    int32_t rate;
  } cases[] = {
      {"values reflect", "  VALUES REFLECT A CURRENT INTEREST OF 8.25% AND", 8250},
      {"assumed interest, the rate on the next line", "  BASED ON THE ASSUMED INTEREST RATE\n  OF 6.5% A YEAR", 6500},
      {"values reflect without a rate, then one with it",
       "  VALUES REFLECT CURRENT CHARGES.\n  VALUES REFLECT AN INTEREST OF 5%", 5000},
      {"a figure that does not read: searched on",
       "  VALUES REFLECT AN INTEREST OF N/A.\n  THE ASSUMED INTEREST RATE IS\n  OF 4.125%", 4125},
      {"assumed interest whose next line has no rate",
       "  THE ASSUMED INTEREST RATE\n  IS SHOWN BELOW\n  VALUES REFLECT AN INTEREST OF 7%", 7000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VantorReport report;
    report.interest = c.lines;
    report.rows = vantorRows(1, 1, 2);
    ASSERT_EQ(start(report.text()), kConverted);
    EXPECT_EQ(record.header.interestRate, c.rate);
    // The rate search must stop before the table heading. Had it read past it, the layout would
    // not be found and no rows would be kept.
    EXPECT_EQ(rowsInUse(), 2);
  }
  // The single-premium report takes only its values-reflect line, the first one that names a rate.
  SinglePremiumReport report;
  report.interest = "  BASED ON THE ASSUMED INTEREST RATE\n  OF 6.5%\n  VALUES REFLECT AN INTEREST OF N/A.\n"
                    "  VALUES REFLECT AN INTEREST OF 5%";
  report.rows = singlePremiumRows();
  ASSERT_EQ(start(report.text()), kConverted);
  // The report still converts, with a rate of 0: the N/A line is the one taken, and neither the
  // 6.5% before it nor the 5% after it is used. A Vantor report would have searched on.
  EXPECT_EQ(record.header.interestRate, 0);
  EXPECT_EQ(rowsInUse(), 2);
}

TEST_F(VantorParserTest, VantorLayoutWithWithdrawals) {
  VantorReport report;
  // The arguments after the layout are age, year, premium, withdrawal, account value, cash value
  // and death benefit. Year 5 is printed after a page break and a second heading, and it is
  // accepted because it follows year 4.
  report.rows = vantorRow(1, 36, 1, 2400, 0, 2000, 0, 250000) +
                vantorRow(1, 37, 2, -1200, 0, 2900, 1000, 250000) +  // a negative premium is a withdrawal
                vantorRow(1, 38, 3, 0, -500, 3600, 2000, 250000) +   // a negative withdrawal is a premium
                vantorRow(1, 39, 4, 0, 3000, 800, 0, 247000) + pageBreak(kVantorTitle) + vantorHeading(1) +
                vantorRow(1, 40, 5, 2400, 0, 3100, 1500, 247000);
  ASSERT_EQ(start(report.text()), kConverted);
  const core::CaseHeader& h = record.header;
  EXPECT_STREQ(h.planTitle, kVantorTitle);
  EXPECT_STREQ(h.insuredName, "BRUCE C TESTER");
  EXPECT_STREQ(h.sexText, "MALE");
  EXPECT_EQ(h.issueAge, 35);
  EXPECT_STREQ(h.riskClass, "PREFERRED");
  EXPECT_EQ(h.faceAmount, 250000);
  EXPECT_EQ(h.interestRate, 7250);
  EXPECT_STREQ(h.premiumMode, "ANNUAL");
  EXPECT_EQ(h.ageAtYearEnd, 1);
  // Row 2 turns a premium of -1200 into a withdrawal of 0 + 1200, and row 3 a withdrawal of -500
  // into a premium of 0 + 500. The values come in another order than in vantorRow: the cash value
  // and death benefit stand before the account value.
  expectRows({{1, 2400, 0, 0, 250000, 2000},
              {2, 0, 1200, 1000, 250000, 2900},
              {3, 500, 0, 2000, 250000, 3600},
              {4, 0, 3000, 0, 247000, 800},
              {5, 2400, 0, 1500, 247000, 3100}});
  EXPECT_EQ(parser.followUpPart(), vantor::FollowUpPart::none);
}

// The second layout has one money column for premiums and withdrawals. scanRow reads it as the
// premium, and the sign rule in readVantor then moves the -5,000 of year 2 to the withdrawal.
TEST_F(VantorParserTest, VantorLayoutWithCurrentAndGuaranteedValues) {
  VantorReport report;
  report.layout = 2;
  report.rows = vantorRow(2, 35, 1, 2400, 0, 2000, 0, 250000) +
                vantorRow(2, 36, 2, 0, 5000, 1000, 500, 245000) +  // printed as -5,000
                vantorRow(2, 37, 3, 2400, 0, 3300, 2100, 245000);
  report.tail = VantorReport::modalTail("MONTHLY");
  ASSERT_EQ(start(report.text()), kConverted);
  EXPECT_EQ(record.header.ageAtYearEnd, 0);  // ages at the start of the year
  EXPECT_STREQ(record.header.premiumMode, "MONTHLY");
  // The current values are the first three; no withdrawal column is read.
  expectRows({{1, 2400, 0, 0, 250000, 2000}, {2, 0, 5000, 500, 245000, 1000}, {3, 2400, 0, 2100, 245000, 3300}});
}

// Year 25 is neither 20 again nor 21, so it ends the table. The search for the modal premium then
// reads past the remaining rows.
TEST_F(VantorParserTest, VantorTableEndsAtABreakInTheYears) {
  VantorReport report;
  report.rows = vantorRows(1, 1, 20) + vantorRows(1, 25, 30);
  ASSERT_EQ(start(report.text()), kConverted);
  EXPECT_EQ(rowsInUse(), 20);
  EXPECT_EQ(record.rows[19].year, 20);
  // The row of year 25 was scanned into a local YearRow and dropped before the copy, so the next
  // slot stays untouched.
  EXPECT_EQ(record.rows[20].accountValue, 0);
  EXPECT_STREQ(record.header.premiumMode, "ANNUAL");  // still looked for after the table
}

// The last year of a page printed again at the top of the next one is
// passed over; the table goes on with the year after it.
TEST_F(VantorParserTest, VantorYearPrintedAgainAtTheTopOfAPage) {
  // The repeated year 10 equals the year of the last kept row, so it is skipped without moving the
  // row index, and year 11 still follows on. Its 9999 figures would show up if it replaced the
  // first printing.
  VantorReport report;
  report.rows = vantorRows(1, 1, 10) + pageBreak(kVantorTitle) + vantorHeading(1) +
                vantorRow(1, 45, 10, 9999, 0, 9999, 9999, 9999) + vantorRows(1, 11, 20);
  ASSERT_EQ(start(report.text()), kConverted);
  ASSERT_EQ(rowsInUse(), 20);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(record.rows[i].year, i + 1);
  EXPECT_EQ(record.rows[9].premium, 2400) << "the first printing of the year is kept";
  EXPECT_STREQ(record.header.premiumMode, "ANNUAL");
}

// A name line that ends inside the name's 30 columns still gives the name.
TEST_F(VantorParserTest, AShortNameLineStillGivesTheName) {
  VantorReport report;
  // The scan skips 14 columns, the length of "PREPARED FOR: ", and then takes up to 30 for the
  // name. This name has 16, and the line ends there.
  report.insured = "PREPARED FOR: ROBERT J KESSLER";
  report.rows = vantorRows(1, 1, 2);
  ASSERT_EQ(start(report.text()), kConverted);
  EXPECT_STREQ(record.header.insuredName, "ROBERT J KESSLER");
  // No amount follows the name, so the amount buffer stays empty and reads as 0.
  EXPECT_EQ(record.header.faceAmount, 0);

  SinglePremiumReport single;
  // The trailing blanks fall inside the name's columns and must be trimmed off.
  single.insured = "PREPARED FOR: ALICE B TESTER   ";
  single.rows = singlePremiumRows();
  ASSERT_EQ(start(single.text()), kConverted);
  EXPECT_STREQ(record.header.insuredName, "ALICE B TESTER");
}

// The row loop stops at 100 rows without having seen the table's end. Years 101 to 105 are then
// passed over by the search for a follow-up illustration, and the report still counts as
// converted.
TEST_F(VantorParserTest, VantorKeepsTheFirstHundredRows) {
  VantorReport report;
  report.rows = vantorRows(1, 1, 105);
  ASSERT_EQ(start(report.text()), kConverted);
  EXPECT_EQ(rowsInUse(), 100);
  EXPECT_EQ(record.rows[99].year, 100);
  EXPECT_STREQ(record.header.premiumMode, "");  // a full table reads no modal premium
}

// A line below the table that begins with numbers is not a row: nothing of
// it reaches the record, even though the table then ends.
TEST_F(VantorParserTest, FooterThatBeginsWithNumbersLeavesNoRow) {
  VantorReport report;
  // A row of this layout needs seven numbers. The line gives 1997, 12 and 500 and then stops at a
  // word, so scanRow refuses it.
  report.rows = vantorRows(1, 1, 3) + " 1997  12  500 UNITS; SEE NOTE 4\n";
  ASSERT_EQ(start(report.text()), kConverted);
  expectRows({{1, 2400, 0, 1800, 250000, 2000}, {2, 2400, 0, 3600, 250000, 4000}, {3, 2400, 0, 5400, 250000, 6000}});
  EXPECT_EQ(record.rows[3].year, 0);

  SinglePremiumReport single;
  // Here four numbers come before the text, one more than in the Vantor line, and still no third
  // row may appear.
  single.rows = singlePremiumRows() + "  1997 12 500 99 SEE NOTE 4\n";
  ASSERT_EQ(start(single.text()), kConverted);
  EXPECT_EQ(rowsInUse(), 2);
  EXPECT_EQ(record.rows[2].year, 0);
  EXPECT_EQ(record.rows[2].cashValue, 0);
}

// Each overlong word is cut to its field's width, but the scan must still pass over the rest of
// the word; otherwise " AGE 35" would not match after the long sex text. The numeric fields are
// checked too, because a write past a text field could change a neighbour.
TEST_F(VantorParserTest, TextFieldsNeverSpill) {
  VantorReport report;
  report.insured = insuredLine("CHRISTOPHER ALEXANDER MONTGOMERY-WHITFIELD", "INITIAL SPECIFIED FACE:", "250,000");
  report.sexLine = "              UNDISCLOSED AGE 35 SUPERPREFERRED";
  report.rows = vantorRows(1, 1, 2);
  report.tail = VantorReport::modalTail("SEMI-ANNUALLY");
  ASSERT_EQ(start(report.text()), kConverted);
  const core::CaseHeader& h = record.header;
  EXPECT_STREQ(h.insuredName, "CHRISTOPHER ALEXANDER MONTGOME");  // the 30-character field
  EXPECT_EQ(h.issueAge, 35);
  // The widths seen here are 7 characters for the sex text, 10 for the risk class and 11 for the
  // premium mode.
  EXPECT_STREQ(h.sexText, "UNDISCL");
  EXPECT_STREQ(h.riskClass, "SUPERPREFE");
  EXPECT_EQ(h.faceAmount, 250000);
  EXPECT_EQ(h.interestRate, 7250);
  EXPECT_STREQ(h.premiumMode, "SEMI-ANNUAL");
  EXPECT_EQ(h.ageAtYearEnd, 1);

  SinglePremiumReport single;
  single.sexLine = "              UNSPECIFIED AGE 45 NONSMOKER   SINGLE PREMIUM   25,000.00";
  single.rows = singlePremiumRows();
  ASSERT_EQ(start(single.text()), kConverted);
  EXPECT_STREQ(record.header.sexText, "UNSPECI");
  EXPECT_EQ(record.header.issueAge, 45);
  EXPECT_STREQ(record.header.riskClass, "NONSMOKER");
  // The single premium stands on the same line, after the overlong word, so it shows that the rest
  // of the line was still read. "25,000.00" gives 25000, and year 1 adds nothing to it.
  EXPECT_EQ(record.rows[0].premium, 25000);
}

// Calls checkTableEnd directly. A line that begins with a digit counts as a row when it comes
// first, but not after some other line, where it may belong to a footer; a dash line counts even
// after other lines.
TEST_F(VantorParserTest, CheckTableEnd) {
  struct Case {
    const char* name;
    std::string lines;
    vantor::TableEnd result;
    const char* left;  // the line in the buffer afterwards
  } cases[] = {
      {"a dash line", "  FORM VL-2\n\f  PAGE 2\n ---  ---  -----\n", vantor::kRowFollows, "---  ---  -----"},
      {"a row right away", "  46   2   1,000\n", vantor::kRowFollows, "46   2   1,000"},
      {"a digit line after another line is passed over",
       "  FOOTER\n 46  2  1,000\n   ADDITIONAL BENEFITS AND INFORMATION  \n", vantor::kTableEnded,
       "ADDITIONAL BENEFITS AND INFORMATION"},
      {"the end of the file", "  FOOTER\n 46  2  1,000\n", vantor::kFileEnded, ""},
      {"an empty file", "", vantor::kFileEnded, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    core::PrintFile f;
    // The text belongs to the case, which outlives f, so the pointer stays valid for as long as
    // the file is read.
    f.file.openMemory(c.lines.data(), c.lines.size(), true);
    vantor::LineBuffer line = {};
    EXPECT_EQ(vantor::checkTableEnd(line, f), c.result);
    // When a row follows, its line is still in the buffer, trimmed but with its inner blanks, and
    // can be scanned without reading again. At the end of the file the buffer is empty.
    EXPECT_STREQ(line, c.left);
  }
}

}  // namespace
}  // namespace qvx::test
