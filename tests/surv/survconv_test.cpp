// survconv end to end: the program run on directories of print files, the
// case files read back.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/converter_check.h"
#include "tests/surv/report_builder.h"

namespace qvx::test {
namespace {

class Survconv : public ConverterTest {
 protected:
  Survconv() : ConverterTest("survconv", "surv") {}
};

TEST_F(Survconv, ConvertsTheLoanSampleOverThreePages) {
  dir.write("in/WL0001.TXT", sample("WL0001.TXT"));
  RunResult r = convert();
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "\n" + converting("WL0001.TXT") + "\n");
  EXPECT_FALSE(dir.exists("in/WL0001.TXT"));

  core::CaseFileContents c = caseFile();
  EXPECT_EQ(c.form, core::CaseFileContents::Form::adv);
  EXPECT_EQ(fieldText(c.header.planTitle, 73), "Survivorship Whole Life");
  EXPECT_EQ(fieldText(c.header.insuredName, 36), "John A. McDonald & Mary E. McDonald");
  EXPECT_EQ(c.header.issueAge, 58);
  EXPECT_EQ(fieldText(c.header.sexText, 8), "Joint");
  EXPECT_EQ(fieldText(c.header.riskClass, 11), "Preferred");
  EXPECT_EQ(c.header.faceAmount, 1000000);
  EXPECT_EQ(c.header.interestRate, 8500);
  EXPECT_EQ(fieldText(c.header.premiumMode, 12), "Annual");
  EXPECT_EQ(c.header.summaryFlags, core::kPremiumChanges);

  // Years 1 to 40 once each, although pages 2 and 3 repeat the year before.
  ASSERT_EQ(c.rows.size(), 40u);
  for (size_t i = 0; i < c.rows.size(); ++i) EXPECT_EQ(c.rows[i].year, static_cast<int>(i) + 1);
  // Years 11 to 20 borrow the premium: the net new loan is filed by year and
  // the writer adds it to the withdrawal.
  EXPECT_EQ(c.rows[10].premium, 18750);
  EXPECT_EQ(c.rows[10].withdrawal, 18750);
  EXPECT_EQ(c.rows[10].cashValue, 295701);
  EXPECT_EQ(c.rows[10].accountValue, 314451);
  EXPECT_EQ(c.rows[10].deathBenefit, 1001710);
  ASSERT_TRUE(c.hasLoans);
  EXPECT_FALSE(c.hasCredits);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(c.loanByYear.entry[i], i >= 10 && i < 20 ? 18750 : 0) << i;
  // From year 21 the loan interest is paid in cash, on top of the premium.
  EXPECT_EQ(c.rows[20].premium, 18750 + 21730);
  EXPECT_EQ(c.rows[20].withdrawal, 0);
  EXPECT_EQ(c.rows[39].cashValue, 4445175);
  EXPECT_EQ(c.rows[39].deathBenefit, 837577);
}

TEST_F(Survconv, ConvertsThePlainSampleWithWithdrawals) {
  dir.write("in/WL0002.TXT", sample("WL0002.TXT"));
  RunResult r = convert();
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "\n" + converting("WL0002.TXT") + "\n");

  core::CaseFileContents c = caseFile();
  // The second name starts at an odd column; the joined name is cut at 35.
  EXPECT_EQ(fieldText(c.header.insuredName, 36), "Robert J. O'Neil-Smith & Kathleen O");
  EXPECT_EQ(c.header.issueAge, 49);
  EXPECT_EQ(fieldText(c.header.riskClass, 11), "Smoker");
  EXPECT_EQ(c.header.faceAmount, 750000);
  EXPECT_EQ(c.header.interestRate, 7750);
  EXPECT_EQ(c.header.summaryFlags, core::kPremiumChanges | core::kHasWithdrawals);
  ASSERT_EQ(c.rows.size(), 36u);
  EXPECT_FALSE(c.hasLoans);
  EXPECT_EQ(c.rows[0].premium, 11200);
  EXPECT_EQ(c.rows[0].accountValue, 11089);
  EXPECT_EQ(c.rows[0].cashValue, 3389);
  EXPECT_EQ(c.rows[19].cashValue, 453937);
  EXPECT_EQ(c.rows[20].premium, 0);
  EXPECT_EQ(c.rows[20].withdrawal, 6000);
  EXPECT_EQ(c.rows[35].accountValue, 1068912);
  EXPECT_EQ(c.rows[35].deathBenefit, 819570);
}

TEST_F(Survconv, IllustrationsThatCannotBeConvertedKeepTheirPrintFile) {
  const std::string noHeading = "DESIGNED FOR: JOHN DOE\n\n  YEAR  PREMIUM  C.V.  D.B.\n    1   5,000\n";
  const std::string noFirstYear = "  " + plainHeading() + "\n" + plainRows(2, 5);
  for (const std::string& content : {noHeading, noFirstYear}) {
    dir.write("in/WL0003.TXT", content);
    RunResult r = convert();
    ASSERT_EQ(r.exitCode, 3) << r.err;
    EXPECT_EQ(r.out, "\n" + converting("WL0003.TXT") + "Illustration can not be converted.\n\n" +
                         "\n\nPress any key to continue . . .\a");
    EXPECT_EQ(dir.read("in/WL0003.TXT"), content);
    EXPECT_FALSE(dir.exists("out/C_AUTO_C.ADV"));
  }
}

TEST_F(Survconv, MissingNamesAreReportedAndTheCaseIsStillWritten) {
  dir.write("in/WL0004.TXT", "  " + plainHeading() + "\n" + plainRows(1, 3) + "DESIGNED FOR:    \r\n");
  RunResult r = convert();
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "\n" + converting("WL0004.TXT") + "Client names missing\n\n");
  core::CaseFileContents c = caseFile();
  EXPECT_EQ(fieldText(c.header.insuredName, 36), "First Insured & Second Insured");
  EXPECT_EQ(c.rows.size(), 3u);
}

// A host name with backslashes reads as a path once it is put behind the
// source directory; the file it names lies outside and must stay untouched.
TEST_F(Survconv, APrintFileNameNeverReachesOutsideTheSourceDirectory) {
  dir.mkdir("outside");
  dir.write("outside/WL0001.TXT", sample("WL0001.TXT"));
  dir.write("in/WL\\..\\..\\outside\\WL0001.TXT", "a name, not a path");
  RunResult r = convert();
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(dir.read("outside/WL0001.TXT") == sample("WL0001.TXT")) << "the file outside was converted";
  EXPECT_EQ(dir.list("in"), std::vector<std::string>{"WL\\..\\..\\outside\\WL0001.TXT"});
  EXPECT_TRUE(dir.list("out").empty());
}

}  // namespace
}  // namespace qvx::test
