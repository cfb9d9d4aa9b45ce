// The ZEPH parser in process, on print files held in memory: the header
// lines, refusals, the layout search, which table lines become rows, the
// amounts as printed, two-part tables, split-dollar tables and the trace.
#include "converters/zeph/zeph_parser.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace qvx::zeph {
namespace {

using core::CaseHeader;
using core::CaseRecord;
using core::YearArray;

// A ZEPH header up to the face line: the name stands in columns 1 to 40 and
// the product from column 41 on.
std::string header(const std::string& nameLine = "Robert J. Sample                        Whole Life Plus",
                   const std::string& beforePreparedBy = "                 Annual Payment\n") {
  return "                 CORVANE LIFE INSURANCE COMPANY\n" + beforePreparedBy +
         "Prepared by: Margaret L. Whitfield                  03/14/1997\n" + nameLine +
         "\nMale   35\nIssue State: Ohio\nNonsmoker $250,000 Initial Face Amount\n\n";
}

const char* kLayout0 = "YR  AGE   Premium    Value   Adds   Value  Increase  Adds   Benefit\n";

// Rows of layout 0 for years `from` to `to`: premium 1000 + year, value
// 100 * year, benefit 250,000 + year.
std::string rows0(int from, int to) {
  std::string out;
  for (int y = from; y <= to; ++y) {
    char line[128];
    std::snprintf(line, sizeof line, "%2d  %3d   %d,%03d   0   0   %d   0   0   250,%03d\n", y, 34 + y, 1, y,
                  100 * y, y);
    out += line;
  }
  return out;
}

std::string text(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

class ZephParserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    context.workspace = core::CaseWorkspace{&record, &loans, &credits, nullptr};
    context.out = open_memstream(&outText, &outSize);
  }
  void TearDown() override {
    std::fclose(context.out);
    std::free(outText);
  }
  // Parses `report` as the driver would hand it over: workspace cleared,
  // the file in text mode at its start.
  core::ParseResult parse(const std::string& report, bool debug = false) {
    bytes = report;
    context.workspace.clear();
    context.debugEcho = debug;
    file.file.openMemory(bytes.data(), bytes.size(), true);
    file.echo = debug ? context.out : nullptr;
    return parser.parseReport(context, file);
  }
  std::string output() {
    std::fflush(context.out);
    return std::string(outText, outSize);
  }
  int rowsInUse() const {
    int n = 0;
    while (n < core::kYearRows && record.rows[n].year > 0) ++n;
    return n;
  }
  const CaseHeader& h() const { return record.header; }

  CaseRecord record;
  YearArray loans, credits;
  core::ParseContext context;
  core::PrintFile file;
  ZephParser parser;
  std::string bytes;
  char* outText = nullptr;
  size_t outSize = 0;
};

TEST_F(ZephParserTest, ReadsTheHeaderLines) {
  ASSERT_EQ(parse(header() + kLayout0 + rows0(1, 3)), 1);
  EXPECT_EQ(text(h().planTitle, 73), "Whole Life Plus");
  EXPECT_EQ(text(h().insuredName, 36), "Robert J. Sample");
  EXPECT_EQ(text(h().sexText, 8), "Male");
  EXPECT_EQ(h().issueAge, 35);
  EXPECT_EQ(text(h().riskClass, 11), "Nonsmoker");
  EXPECT_EQ(h().faceAmount, 250000);
  EXPECT_EQ(text(h().premiumMode, 12), "Annual");
  EXPECT_EQ(std::string(h().sourceCode, 2), "0D");
  EXPECT_EQ(h().mecStatus, 0);
  EXPECT_EQ(h().leAge, 0);
  EXPECT_EQ(h().ageAtYearEnd, 0);
  EXPECT_EQ(h().interestRate, 0);
  EXPECT_EQ(rowsInUse(), 3);
  EXPECT_EQ(output(), "");
}

TEST_F(ZephParserTest, TheFirstPaymentLineWithAWordGivesThePremiumMode) {
  struct Case {
    std::string before;
    const char* mode;
  } cases[] = {
      {"Monthly Payment\n Annual Payment\n", "Monthly"},
      {"Payment schedule\nXPayment\n   Quarterly Payment\n", "Quarterly"},  // nothing in front: look on
      {"Semi-Annually Payment\n", "Semi-Annual"},                         // 11 characters at most
      {"Mode: Annual Payment\n", "Mode: Annua"},
      {"AnnualPayment\n", "Annua"},  // the character in front of the word always goes
      {"no mode here\n", ""},
  };
  for (const Case& c : cases) {
    // A "Payment" line after "Prepared by" is never looked at.
    std::string report = header("Robert J. Sample", c.before) + "Monthly Payment\n" + kLayout0;
    ASSERT_EQ(parse(report), 1) << c.before;
    EXPECT_EQ(text(h().premiumMode, 12), c.mode) << c.before;
    EXPECT_EQ(h().premiumMode[11], '\0');
  }
}

TEST_F(ZephParserTest, HeaderTextsAreCutToTheirFields) {
  struct Case {
    std::string nameLine;
    const char* name;
    std::string title;
  } cases[] = {
      {"   Robert J. Sample           ", "Robert J. Sample", ""},  // 30 characters: no product
      {"Alexandria Konstantinopoulou-Smythe     WHOLE LIFE", "Alexandria Konstantinopou", "WHOLE LIFE"},
      // 80 characters from column 41 are taken, then trimmed, then cut at 73
      // (with no terminator inside the field).
      {std::string(50, ' ') + std::string(75, 'T') + "X", "", std::string(70, 'T')},
      {std::string(42, ' ') + std::string(76, 'T'), "", std::string(73, 'T')},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(parse(header(c.nameLine) + kLayout0), 1) << c.nameLine;
    EXPECT_EQ(text(h().insuredName, 36), c.name);
    EXPECT_EQ(text(h().planTitle, 73), c.title);
    EXPECT_EQ(h().zero73, 0);
  }

  std::string report = "Prepared by\nName\nUnspecified 120 more\nPreferred-Plus-Nonsmoker$1,000,000 Initial Face Amount\n" +
                       std::string(kLayout0);
  ASSERT_EQ(parse(report), 1);
  EXPECT_EQ(text(h().sexText, 8), "Unspeci");
  EXPECT_EQ(h().issueAge, 120);
  // "$" only separates the amount from the class: the first field runs on.
  EXPECT_EQ(text(h().riskClass, 11), "Preferred-");
  EXPECT_EQ(h().faceAmount, 0);

  ASSERT_EQ(parse("Prepared by\nName\nMale\nStandard   $1,500,000*  Initial Face Amount\n" + std::string(kLayout0)), 1);
  EXPECT_EQ(h().issueAge, 0);  // missing field
  EXPECT_EQ(text(h().riskClass, 11), "Standard");
  EXPECT_EQ(h().faceAmount, 1500000);
}

TEST_F(ZephParserTest, RefusalsAndWhatStillConverts) {
  const std::string refused = "No agent name found.  Use ZEPH \"Configure\" option to enter your name.\n";
  struct Case {
    const char* what;
    std::string report;
    int result;
    std::string message;
  } cases[] = {
      {"not a ZEPH report", "WHOLE LIFE ILLUSTRATION\nYR AGE Premium Premium Premium Benefit\n 1 35 100 0 0 5\n", 5,
       refused},
      {"prepared by in other case", "prepared by John\nName\n", 5, refused},
      {"Prepared by ends the file", "Annual Payment\nPrepared by John", 5, refused},
      {"Prepared by is the last line", "Prepared by John\n", 5, ""},
      {"no table heading", header() + "yr age premium premium premium benefit\n 1 35 100\n", 5, ""},
      {"second part never comes", header() + "YR AGE Premium Value Adds Value Increase Adds\n" + rows0(1, 3) +
                                      "=======\n 1 35 250,000\n",
       5, ""},
      {"second heading ends the file",
       header() + "YR AGE Premium Value Adds Value Increase Adds\n" + rows0(1, 3) + "=====\nYR AGE Benefit", 5, ""},
      {"file ends after the heading", header() + kLayout0, 1, ""},
      {"heading on the last line", header() + "YR AGE Premium Premium Premium Benefit", 1, ""},
  };
  for (const Case& c : cases) {
    std::fflush(context.out);
    size_t before = outSize;
    EXPECT_EQ(parse(c.report), c.result) << c.what;
    EXPECT_EQ(output().substr(before), c.message) << c.what;
    EXPECT_EQ(context.workspace.splitDollar, nullptr);
  }
}

TEST_F(ZephParserTest, HeadingsAreFoundWordByWordInTableOrder) {
  struct Case {
    const char* line;
    int layout;
  } cases[] = {
      {"  YR   AGE   Premium    Value     Adds    Value   Increase    Adds   Benefit", 0},
      {"YR AGE Premium Value Adds Value Increase Adds", 1},
      {"YR AGE Premium Value Adds Value Increase   ", 3},
      {"YR AGE Premium Value E.O.Y. Value Increase B.O.Y. Benefit", 5},
      {"YR AGE Premium Co Outlay Loan Loan", 18},
      {"YR AGE Value Benefit", 14},
      {"YR AGE Benefit Due Loan Loan", 2},  // the shorter text of layout 2 is tried first
      {"YR AGE Premium Due Outlay Loan Loan Value Benefit", 37},
      {"YR AGE Outlay Value Benefit Outlay Value Benefit Due", 29},
      {"YR AGE Outlay Value Benefit Outlay Value Benefit", 30},
      {"YR AGE Bonus Due Outlay Value Value Adds Benefit", 45},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(parse(header() + "Values are illustrative\n" + c.line + "\n"), 1) << c.line;
    EXPECT_EQ(parser.layoutNumber(), c.layout) << c.line;
  }
}

TEST_F(ZephParserTest, OnlyTheNextYearIsARow) {
  std::string report = header() + kLayout0 + rows0(1, 6) + "\f\nPage 2\n" + kLayout0 +
                       "------------------------------\n" + rows0(5, 10) + rows0(12, 14);
  ASSERT_EQ(parse(report), 1);
  ASSERT_EQ(rowsInUse(), 10);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(record.rows[i].year, i + 1);
    EXPECT_EQ(record.rows[i].premium, 1001 + i);
    EXPECT_EQ(record.rows[i].cashValue, 100 * (i + 1));
    EXPECT_EQ(record.rows[i].accountValue, 100 * (i + 1));
    EXPECT_EQ(record.rows[i].deathBenefit, 250001 + i);
  }

  // At most 100 years; a second table that starts again at year 1 is ignored.
  ASSERT_EQ(parse(header() + kLayout0 + rows0(1, 101) + kLayout0 + rows0(1, 3)), 1);
  EXPECT_EQ(rowsInUse(), 100);
  EXPECT_EQ(record.rows[0].premium, 1001);
  EXPECT_EQ(record.rows[99].year, 100);
}

TEST_F(ZephParserTest, LifeExpectancyRowGivesItsAge) {
  ASSERT_EQ(parse(header() + kLayout0 + rows0(1, 20) + "\nLE  81  1,000  0  0  9,999  0  0  250,000\n"), 1);
  EXPECT_EQ(h().leAge, 81);
  EXPECT_EQ(rowsInUse(), 20);  // its year, 81 - 35 + 1 = 47, is not 21

  // In other case, and right at the next year (age 35 + 3 - 1), it is a row.
  ASSERT_EQ(parse(header() + kLayout0 + rows0(1, 2) + "le 37 500 0 0 333 0 0 250,003\n"), 1);
  EXPECT_EQ(h().leAge, 37);
  ASSERT_EQ(rowsInUse(), 3);
  EXPECT_EQ(record.rows[2].year, 3);
  EXPECT_EQ(record.rows[2].premium, 500);
  EXPECT_EQ(record.rows[2].cashValue, 333);
}

TEST_F(ZephParserTest, AmountsAsPrinted) {
  struct Case {
    const char* premium;
    int32_t stored, loan;
  } cases[] = {
      {"1,200", 1200, 0},     {"$12,345*", 12345, 0}, {"12,345#", 12345, 0},
      {"(1,000)", 0, 0},      {"12.50", 12, 0},       {"N/A", 0, 0},
      {"-1,000", 0, 1000},    {"+7", 7, 0},           {"4294967297", 1, 0},  // low 32 bits
  };
  for (const Case& c : cases) {
    std::string row = std::string(" 1  35  ") + c.premium + "  0  0  950  0  0  100,000\n";
    ASSERT_EQ(parse(header() + kLayout0 + row), 1) << c.premium;
    EXPECT_EQ(record.rows[0].premium, c.stored) << c.premium;
    EXPECT_EQ(loans.entry[0], c.loan) << c.premium;
    EXPECT_EQ(record.rows[0].cashValue, 950);
  }

  // A loan column is stored, and a negative premium then adds to it.
  ASSERT_EQ(parse(header() + "YR AGE Premium Company Outlay Loan Loan Value Benefit\n" +
                  " 1 35 1,000 0 1,000 0 0 800 100,000\n 2 36 1,000 0 1,000 0 0 1,700 100,000\n"
                  " 3 37 -500 0 0 2,000 2,000 2,300 98,000\n"),
            1);
  EXPECT_EQ(loans.entry[2], 2500);
  EXPECT_EQ(record.rows[2].premium, 0);
  EXPECT_EQ(record.rows[2].cashValue, 2300);

  // Layout 26 turns a negative premium into the next year's credit instead.
  ASSERT_EQ(parse(header() + "YR AGE Premium Due Outlay Dividend Value Benefit\n" + " 1 35 900 0 0 0 100 50,000\n" +
                  " 2 36 -300 0 0 0 400 50,000\n"),
            1);
  EXPECT_EQ(record.rows[1].premium, 0);
  EXPECT_EQ(credits.entry[2], 300);
  EXPECT_EQ(loans.entry[1], 0);
}

TEST_F(ZephParserTest, TheFirstModifiedEndowmentStatementCounts) {
  struct Case {
    const char* lines;
    int status;
  } cases[] = {
      {"This policy is not a modified endowment.\n", 1},
      {"This policy is a modified endowment.\n", 3},
      {"This policy is NOT a modified endowment.\n", 3},
      {"This policy is a modified endowment.\nThis policy is not a modified endowment.\n", 3},
      {"This policy is not a modified endowment.\nThis policy is a modified endowment.\n", 1},
      {"This policy is not a Modified Endowment.\n", 0},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(parse(header() + kLayout0 + rows0(1, 2) + c.lines + rows0(3, 3)), 1) << c.lines;
    EXPECT_EQ(h().mecStatus, c.status) << c.lines;
    EXPECT_EQ(rowsInUse(), 3);
  }
  // Before the table heading nothing is looked at.
  ASSERT_EQ(parse(header() + "This policy is a modified endowment.\n" + kLayout0), 1);
  EXPECT_EQ(h().mecStatus, 0);
}

TEST_F(ZephParserTest, TwoPartTablesFillTheSameRows) {
  const std::string first1 = "YR AGE Premium Value Adds Value Increase Adds\n";
  const std::string part1 = " 1 35 1,000 0 0 800 0 0\n 2 36 1,000 0 0 1,900 0 0\n 3 37 1,000 0 0 3,100 0 0\n";
  const std::string part2 = " 1 35 250,000\n 2 36 251,000\n 3 37 252,000\n 4 38 253,000\n";
  // The lines between the "=" line and the heading are passed over, even a
  // modified endowment statement.
  ASSERT_EQ(parse(header() + first1 + part1 + "\f\n=================\nThis is a modified endowment.\n" +
                  "YR  AGE  Benefit\n" + part2 + "This is not a modified endowment.\n"),
            1);
  EXPECT_EQ(parser.layoutNumber(), 2);
  EXPECT_EQ(h().mecStatus, 1);
  ASSERT_EQ(rowsInUse(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(record.rows[i].premium, 1000);
    EXPECT_EQ(record.rows[i].deathBenefit, 250000 + 1000 * i);
  }
  EXPECT_EQ(record.rows[2].cashValue, 3100);
  EXPECT_EQ(record.rows[3].deathBenefit, 253000);  // year 4 of the second part has no year of its own

  // Layout 13 then 14: premium and loan from the first part, values from the second.
  ASSERT_EQ(parse(header() + "YR AGE Premium Company Outlay Loan Loan\n 1 35 5,000 0 5,000 0 0\n" +
                  " 2 36 5,000 0 0 5,000 5,000\n=====\nYR AGE Value Benefit\n 1 35 3,000 400,000\n" +
                  " 2 36 2,500 395,000\n"),
            1);
  EXPECT_EQ(loans.entry[1], 5000);
  EXPECT_EQ(record.rows[1].premium, 5000);
  EXPECT_EQ(record.rows[1].cashValue, 2500);
  EXPECT_EQ(record.rows[1].accountValue, 2500);
  EXPECT_EQ(record.rows[1].deathBenefit, 395000);

  // "=" at once under the first heading: only the second part's fields are
  // stored, in rows whose year stays 0.
  ASSERT_EQ(parse(header() + first1 + "=====\nYR AGE Benefit\n" + part2), 1);
  EXPECT_EQ(rowsInUse(), 0);
  EXPECT_EQ(record.rows[0].deathBenefit, 250000);
  EXPECT_EQ(record.rows[0].premium, 0);

  // In a one-part layout a "=" line is just a line; a first heading that is a
  // second part (layout 14) gives rows without years.
  ASSERT_EQ(parse(header() + kLayout0 + rows0(1, 2) + "=====\n" + rows0(3, 4)), 1);
  EXPECT_EQ(rowsInUse(), 4);
  ASSERT_EQ(parse(header() + "YR AGE Value Benefit\n 1 35 3,000 400,000\n"), 1);
  EXPECT_EQ(rowsInUse(), 0);
  EXPECT_EQ(record.rows[0].cashValue, 3000);
}

TEST_F(ZephParserTest, SplitDollarTablesFillTheParsersOwnRecord) {
  const char* heading28 = "YR AGE Premium Premium Value Value Benefit Benefit\n";
  std::string rows;
  for (int y = 1; y <= 85; ++y) rows += std::to_string(y) + " " + std::to_string(34 + y) + " 9,000 1,200 5 6 7 8\n";
  ASSERT_EQ(parse(header() + heading28 + rows), 1);
  ASSERT_EQ(context.workspace.splitDollar, &parser.splitDollarRecord());
  const core::SplitDollarRecord& spd = parser.splitDollarRecord();
  EXPECT_EQ(spd.planKind, core::kSplitDollarPlan);
  EXPECT_EQ(spd.rows[0].premium2, 9000);
  EXPECT_EQ(spd.rows[0].premium, 1200);
  EXPECT_EQ(spd.rows[79].year, 80);
  EXPECT_EQ(rowsInUse(), 0);  // the case record keeps no rows

  // The record starts empty for every file: a shorter table leaves no rows
  // of the earlier one behind.
  ASSERT_EQ(parse(header() + heading28 + " 1 35 100 200 0 0 0 0\n"), 1);
  EXPECT_EQ(spd.rows[0].premium2, 100);
  EXPECT_EQ(spd.rows[1].year, 0);
  EXPECT_EQ(spd.rows[79].premium2, 0);

  // No acceptable row: the .ADV form with the header only.
  ASSERT_EQ(parse(header() + heading28 + " 2 36 100 200 0 0 0 0\n"), 1);
  EXPECT_EQ(context.workspace.splitDollar, nullptr);

  ASSERT_EQ(parse(header() + "YR AGE Bonus Due Outlay Value Value Adds Benefit\n 1 35 7,800 2,418 2,418 0 201 503 500,503\n"),
            1);
  ASSERT_EQ(context.workspace.splitDollar, &spd);
  EXPECT_EQ(spd.planKind, core::kExecutiveBonusPlan);
  EXPECT_EQ(spd.rows[0].premium, 7800);
  EXPECT_EQ(spd.rows[0].equity, 201);
}

TEST_F(ZephParserTest, Layout37ContinuedBy38SettlesPremiumsRowByRow) {
  const char* heading = "YR AGE Premium Due Outlay Loan Loan Value Benefit\n";
  ASSERT_EQ(parse(header() + heading + " 1 45 15,600 0 15,600 15,600 15,600 0 15,600\n" +
                  " 2 46 15,600 1,092 15,600 15,600 31,200 14,664 31,200\n" +
                  " 3 47 15,600 2,184 15,600 15,600 46,800 30,207 46,800\n" + "\f\n=====\nEMPLOYEE VALUES\n" +
                  heading + " 1 45 15,600 0 1,000 15,600 15,600 0 734,400\n" +
                  " 2 46 15,600 1,092 2,000 15,000 31,200 0 723,199\n" +
                  " 3 47 15,600 2,184 3,276 15,600 46,800 0 712,262\n"),
            1);
  const core::SplitDollarRecord& spd = parser.splitDollarRecord();
  ASSERT_EQ(context.workspace.splitDollar, &spd);
  EXPECT_EQ(spd.rows[1].year, 2);
  EXPECT_EQ(spd.rows[1].premium2, 15600);
  EXPECT_EQ(spd.rows[1].receivableA, 14664);
  EXPECT_EQ(spd.rows[1].receivableB, 31200);
  EXPECT_EQ(spd.rows[0].premium, 1092);  // due of year 2 + premium - loan of year 1
  EXPECT_EQ(spd.rows[0].payable, 1000 - 1092);
  EXPECT_EQ(spd.rows[1].premium, 2184 + 15600 - 15000);
  EXPECT_EQ(spd.rows[1].payable, 2000 - 2784);
  EXPECT_EQ(spd.rows[2].premium, 3276);
  EXPECT_EQ(spd.rows[2].payable, 0);
  EXPECT_EQ(spd.rows[2].benefit, 712262);
}

TEST_F(ZephParserTest, DebugTracesEachStep) {
  ASSERT_EQ(parse(header() + kLayout0 + rows0(1, 1) + "This policy is not a modified endowment.\n", true), 1);
  std::string traces;
  std::string out = output();
  for (size_t at = 0; (at = out.find("*** ", at)) != std::string::npos; at = out.find('\n', at)) {
    traces += out.substr(at, out.find('\n', at) - at + 1);
  }
  EXPECT_EQ(traces,
            "*** Mode\n*** Name\n*** Product name\n*** Sex\n*** Age\n*** Smoker\n*** Face\n"
            "*** Illustration Type Determined\n*** Modified Endowment Tested\n");
  // Each trace follows the line it came from.
  EXPECT_NE(out.find("Annual Payment\n*** Mode\n"), std::string::npos);
  EXPECT_NE(out.find("Initial Face Amount\n*** Smoker\n*** Face\n"), std::string::npos);
  EXPECT_NE(out.find("<<EOF>>\n"), std::string::npos);
}

}  // namespace
}  // namespace qvx::zeph
