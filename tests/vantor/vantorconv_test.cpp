// vantorconv end to end on directories of print files: the sample
// illustrations, a follow-up part that converts or fails, and reports that
// are not recognised or end too early.
#include <gtest/gtest.h>

#include "tests/support/converter_check.h"

namespace qvx::test {
namespace {

// Runs vantorconv on print files placed in a temporary "in" directory and checks its exit status,
// its exact messages, the case files in "out" and what became of the input. A converted report
// disappears from "in"; a refused one stays there without its archive bit, so the next run passes
// over it. The main report and a follow-up part succeed or fail separately: the .ADV is kept even
// when no .SPD can be made, though the run still exits with 3.
constexpr const char* kCannot = "Illustration can not be converted.\n";
constexpr const char* kPrompt = "\n\nPress any key to continue . . .\a";

class VantorconvTest : public ConverterTest {
 protected:
  VantorconvTest() : ConverterTest("vantorconv", "vantor") {}
};

// Each sample is converted alone, in one directory reused for all cases. The table holds the
// expected header values and row counts, and a planKind of 0 or more means that a .SPD must appear
// beside the .ADV.
TEST_F(VantorconvTest, SampleIllustrations) {
  struct Case {
    const char* file;
    const char* title;
    const char* insured;
    int32_t face, rate;
    const char* mode;
    size_t rows;
    int planKind;  // -1: no .SPD
    size_t splitRows;
  } cases[] = {
      {"WPSP0001", "SINGLE PREMIUM LIFE POLICY", "MARGARET A HOLLOWAY", 112500, 6250, "SINGLE", 30, -1, 0},
      {"WPSP0002", "SINGLE PREMIUM LIFE POLICY WITH ENDOWMENT BENEFIT", "HAROLD T VANDERMEER", 165000, 5750, "SINGLE",
       38, -1, 0},
      {"WPUL0001", "VANTOR LIFE II - FLEXIBLE PREMIUM ADJUSTABLE LIFE INSURANCE", "ROBERT J KESSLER", 250000, 7250,
       "ANNUAL", 65, -1, 0},
      {"WPUL0002", "VANTOR LIFE II - FLEXIBLE PREMIUM ADJUSTABLE LIFE INSURANCE", "ELLEN M CASTELLANO", 150000, 6750,
       "MONTHLY", 54, -1, 0},
      {"WPUL0003", "VANTOR LIFE II - FLEXIBLE PREMIUM ADJUSTABLE LIFE INSURANCE", "WALTER P BRANDT", 500000, 7250,
       "ANNUAL", 52, 0, 20},
      {"WPUL0004", "VANTOR LIFE II - FLEXIBLE PREMIUM ADJUSTABLE LIFE INSURANCE", "SUSAN K OYELARAN", 300000, 7000,
       "QUARTERLY", 51, 2, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // The newest case file is always named C_AUTO_C and an earlier one is moved aside under
    // another name, so leftovers from the previous sample would spoil the exact listing below.
    for (const std::string& old : dir.list("out")) ::unlink(dir.file("out/" + old).c_str());
    dir.write(std::string("in/") + c.file, sample(c.file));
    RunResult r = convert();
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "\n" + converting(c.file) + "\n");  // converted: no message, no prompt
    EXPECT_FALSE(dir.exists(std::string("in/") + c.file));
    std::vector<std::string> expected{"C_AUTO_C.ADV"};
    if (c.planKind >= 0) expected.push_back("C_AUTO_C.SPD");
    ASSERT_EQ(dir.list("out"), expected);

    core::CaseFileContents adv = caseFile("C_AUTO_C.ADV");
    EXPECT_STREQ(adv.header.planTitle, c.title);
    EXPECT_STREQ(adv.header.insuredName, c.insured);
    EXPECT_EQ(adv.header.faceAmount, c.face);
    EXPECT_EQ(adv.header.interestRate, c.rate);
    EXPECT_STREQ(adv.header.premiumMode, c.mode);
    ASSERT_EQ(adv.rows.size(), c.rows);
    EXPECT_EQ(adv.rows.front().year, 1);
    // Years start at 1 and the last one equals the row count, so 65 rows must end in year 65; a
    // row lost or doubled at a page break shows up here or in the count.
    EXPECT_EQ(adv.rows.back().year, static_cast<int>(c.rows));
    EXPECT_FALSE(adv.hasLoans);
    if (c.planKind < 0) continue;
    core::CaseFileContents spd = caseFile("C_AUTO_C.SPD");
    EXPECT_EQ(spd.planKind, c.planKind);
    EXPECT_STREQ(spd.header.insuredName, c.insured);
    EXPECT_EQ(spd.header.faceAmount, c.face);
    ASSERT_EQ(spd.splitRows.size(), c.splitRows);
    EXPECT_EQ(spd.splitRows.back().year, static_cast<int>(c.splitRows));
    // Both files describe the same policy, so the first year's premium must agree between the two
    // tables.
    EXPECT_EQ(spd.splitRows.front().premium, adv.rows.front().premium);
  }
}

TEST_F(VantorconvTest, SinglePremiumFiguresReachTheCaseFile) {
  dir.write("in/WPSP0001", sample("WPSP0001"));
  ASSERT_EQ(convert().exitCode, 0);
  core::CaseFileContents adv = caseFile("C_AUTO_C.ADV");
  EXPECT_STREQ(adv.header.sexText, "FEMALE");
  EXPECT_EQ(adv.header.issueAge, 55);
  EXPECT_STREQ(adv.header.riskClass, "NONSMOKER");
  EXPECT_EQ(adv.header.ageAtYearEnd, 1);
  // The single premium, a loan in year 9 and its repayment in year 14;
  // year 15 is printed on both pages and kept once.
  ASSERT_EQ(adv.rows.size(), 30u);
  EXPECT_EQ(adv.rows[0].premium, 50000);
  // Rows count from 0 and years from 1, so index 8 is year 9.
  EXPECT_EQ(adv.rows[8].withdrawal, 5000);
  EXPECT_EQ(adv.rows[13].premium, 5000);
  EXPECT_EQ(adv.rows[14].year, 15);
  // Had the repeated line been kept, index 15 would hold year 15 again and there would be 31 rows.
  EXPECT_EQ(adv.rows[15].year, 16);
  EXPECT_EQ(adv.header.summaryFlags, 0x07);
}

TEST_F(VantorconvTest, FollowUpPartThatFailsKeepsTheAdvAndThePrintFile) {
  std::string text = sample("WPUL0003");
  size_t cut = text.find("EMPLOYER CASH FLOW");
  ASSERT_NE(cut, std::string::npos);
  // The cut leaves the main report whole and breaks off inside the follow-up part, so the 52 rows
  // of the .ADV are still written before the failure.
  dir.write("in/WPUL0003", text.substr(0, cut));
  RunResult r = convert();
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_EQ(r.out, "\n" + converting("WPUL0003") + kCannot + "\n" + kPrompt);
  EXPECT_EQ(dir.list("out"), std::vector<std::string>{"C_AUTO_C.ADV"});
  EXPECT_EQ(caseFile("C_AUTO_C.ADV").rows.size(), 52u);
  ASSERT_TRUE(dir.exists("in/WPUL0003"));
  // A cleared archive bit marks the file as already tried.
  EXPECT_FALSE(archived("in/WPUL0003"));
}

// A split-dollar part whose first table holds no year 1 gives no rows: it is
// not converted, and the print file stays for the agent to look at.
TEST_F(VantorconvTest, AFollowUpPartWithoutRowsIsNotConverted) {
  std::string text = sample("WPUL0003");
  // The row of age 49, year 1. The assertion stops the test if the sample's spacing ever changes,
  // as the erase below needs a valid position.
  size_t year1 = text.find("  49    1      12,000");
  ASSERT_NE(year1, std::string::npos);
  // The length includes the line end, so no blank line is left in the table: a row at 100 with its
  // line end at 180 loses 81 characters.
  text.erase(year1, text.find('\n', year1) + 1 - year1);
  dir.write("in/WPUL0003", text);
  RunResult r = convert();
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_EQ(r.out, "\n" + converting("WPUL0003") + kCannot + "\n" + kPrompt);
  EXPECT_EQ(dir.list("out"), std::vector<std::string>{"C_AUTO_C.ADV"});
  ASSERT_TRUE(dir.exists("in/WPUL0003"));
  EXPECT_FALSE(archived("in/WPUL0003"));
}

TEST_F(VantorconvTest, ReportsNotRecognisedOrEndingTooEarly) {
  std::string vantor = sample("WPUL0001");
  // The table's closing line and everything after it are missing, so the rows are there but the
  // report never finishes.
  dir.write("in/WPUL0001", vantor.substr(0, vantor.find("ADDITIONAL BENEFITS AND INFORMATION")));
  dir.write("in/WPUL0002", "  DEAR MR KESSLER,\r\n\r\n  ENCLOSED IS YOUR ILLUSTRATION.\r\n");
  std::string single = sample("WPSP0001");
  // This one breaks off in the middle of a sentence.
  dir.write("in/WPSP0001", single.substr(0, single.find("VALUES REFLECT")));
  RunResult r = convert();
  EXPECT_EQ(r.exitCode, 3);
  for (const char* name : {"WPUL0001", "WPUL0002", "WPSP0001"}) {
    SCOPED_TRACE(name);
    // Searched for one by one, so the test does not depend on the order in which the files are
    // taken.
    EXPECT_NE(r.out.find(converting(name) + kCannot + "\n"), std::string::npos) << r.out;
    ASSERT_TRUE(dir.exists(std::string("in/") + name));
    EXPECT_FALSE(archived(std::string("in/") + name));
  }
  EXPECT_TRUE(r.out.ends_with(kPrompt));
  EXPECT_TRUE(dir.list("out").empty());

  // Without the archive bit they are passed over on the next run (an empty
  // line for each pattern that matched, nothing else).
  r = convert();
  // The three names fall under two patterns, hence two line ends.
  EXPECT_EQ(r.out, "\n\n");
}

TEST_F(VantorconvTest, AllSamplesInOneRun) {
  const char* names[] = {"WPSP0001", "WPSP0002", "WPUL0001", "WPUL0002", "WPUL0003", "WPUL0004"};
  for (const char* name : names) dir.write(std::string("in/") + name, sample(name));
  RunResult r = convert();
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out.find("Illustration can not"), std::string::npos) << r.out;
  EXPECT_TRUE(dir.list("in").empty());
  // Each case file moved the one before it aside.
  size_t adv = 0, spd = 0;
  // Counted by extension, because only the latest files keep the name C_AUTO_C. Six reports give
  // six .ADV files, and the follow-up parts of WPUL0003 and WPUL0004 give the two .SPD files.
  for (const std::string& name : dir.list("out")) {
    if (name.ends_with(".ADV")) ++adv;
    if (name.ends_with(".SPD")) ++spd;
  }
  EXPECT_EQ(adv, 6u);
  EXPECT_EQ(spd, 2u);
}

}  // namespace
}  // namespace qvx::test
