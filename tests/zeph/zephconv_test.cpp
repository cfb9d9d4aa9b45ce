// zephconv end to end: the program run on directories of print files (the
// sample illustrations among them), the case files read back.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/converter_check.h"

namespace qvx::test {
namespace {

// Runs the converter on a directory of print files and checks what a user would see: exit code,
// console text, the files left in each directory and the fields of the case file read back. A test
// first writes its input under "in/", then calls convert(), then opens the result from "out/" with
// caseFile. Console text is compared whole where the run is simple, so an extra line fails the
// test, and searched in pieces where several files or the debug trace are involved. ASSERT guards
// the conditions that later lines rely on, such as the row count before a row is indexed.
class Zephconv : public ConverterTest {
 protected:
  Zephconv() : ConverterTest("zephconv", "zeph") {}
};

TEST_F(Zephconv, WholeLifeSampleWithLifeExpectancyRow) {
  dir.write("in/ZEPHWL01.TXT", sample("ZEPHWL01.TXT"));
  RunResult r = convert();
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "\n" + converting("ZEPHWL01.TXT") + "\n");
  // A converted report is taken out of the input directory, while a refused one stays there, as
  // the NOTES.TXT test checks.
  EXPECT_FALSE(dir.exists("in/ZEPHWL01.TXT"));
  EXPECT_EQ(dir.list("out"), std::vector<std::string>{"C_AUTO_C.ADV"});

  core::CaseFileContents c = caseFile("C_AUTO_C.ADV");
  EXPECT_EQ(fieldText(c.header.planTitle, 73), "Corvane Whole Life Paid-Up Additions");
  EXPECT_EQ(fieldText(c.header.insuredName, 36), "Robert J. Sample");
  EXPECT_EQ(fieldText(c.header.sexText, 8), "Male");
  EXPECT_EQ(c.header.issueAge, 35);
  EXPECT_EQ(fieldText(c.header.riskClass, 11), "Nonsmoker");
  EXPECT_EQ(c.header.faceAmount, 250000);
  EXPECT_EQ(fieldText(c.header.premiumMode, 12), "Annual");
  // The two characters are compared by an explicit length, so the check does not rely on a
  // terminator after them.
  EXPECT_EQ(std::string(c.header.sourceCode, 2), "0D");
  // 1 is the value casedump words as "not a modified endowment".
  EXPECT_EQ(c.header.mecStatus, 1);
  EXPECT_EQ(c.header.leAge, 81);
  // Years 1 to 30 over two pages; the LE row (year 47) is not a row.
  ASSERT_EQ(c.rows.size(), 30u);
  // Rows start at year 1, so a row's index is its year less one: rows[29] is year 30.
  EXPECT_EQ(c.rows[0].year, 1);
  EXPECT_EQ(c.rows[0].premium, 3250);
  EXPECT_EQ(c.rows[0].cashValue, 103);
  EXPECT_EQ(c.rows[0].deathBenefit, 250358);
  EXPECT_EQ(c.rows[29].year, 30);
  EXPECT_EQ(c.rows[29].cashValue, 133399);
  EXPECT_EQ(c.rows[29].accountValue, 133399);
  EXPECT_EQ(c.rows[29].deathBenefit, 275452);
  EXPECT_FALSE(c.hasLoans);
}

// Covers a report whose yearly figures come in two parts: one row must carry premium, withdrawal
// and values together, and the loans must land in the array under the same year.
TEST_F(Zephconv, TwoPartSampleJoinsPremiumsLoansAndValues) {
  dir.write("in/ZEPHUL02.TXT", sample("ZEPHUL02.TXT"));
  RunResult r = convert();
  ASSERT_EQ(r.exitCode, 0) << r.err;
  core::CaseFileContents c = caseFile("C_AUTO_C.ADV");
  EXPECT_EQ(fieldText(c.header.premiumMode, 12), "Monthly");
  EXPECT_EQ(fieldText(c.header.riskClass, 11), "Preferred");
  EXPECT_EQ(c.header.faceAmount, 400000);
  EXPECT_EQ(c.header.mecStatus, 1);
  ASSERT_EQ(c.rows.size(), 25u);
  EXPECT_EQ(c.rows[0].premium, 6120);
  EXPECT_EQ(c.rows[0].cashValue, 3366);
  EXPECT_EQ(c.rows[0].deathBenefit, 400673);
  // From year 9 the premium is borrowed: the writer adds the loan to the
  // withdrawal and appends the loan array.
  EXPECT_EQ(c.rows[8].withdrawal, 5640);
  EXPECT_EQ(c.rows[24].cashValue, 129288);
  EXPECT_EQ(c.rows[24].deathBenefit, 303142);
  ASSERT_TRUE(c.hasLoans);
  EXPECT_FALSE(c.hasCredits);
  // The array is indexed by year less one like the rows: entry[7] is year 8, before borrowing
  // starts, and entry[8] is year 9, whose 5640 is the same amount rows[8] shows as withdrawal.
  EXPECT_EQ(c.loanByYear.entry[7], 0);
  EXPECT_EQ(c.loanByYear.entry[8], 5640);
  EXPECT_EQ(c.loanByYear.entry[24], 5071);
}

TEST_F(Zephconv, SplitDollarAndExecutiveBonusSamplesGiveSpdFiles) {
  struct Case {
    const char* file;
    uint8_t planKind;
    size_t rows;
    // Year 2 tells a yearly amount from a growing one: in both split dollar samples receivableB is
    // twice premium2 (42800 against 21400, 31200 against 15600).
    int32_t premium, premium2, equity, benefit, receivableB;  // of year 2
  } cases[] = {
      {"ZEPHSD03.TXT", core::kSplitDollarPlan, 20, 2124, 21400, 0, 964315, 42800},
      {"ZEPHEB04.TXT", core::kExecutiveBonusPlan, 20, 7800, 0, 7521, 501036, 0},
      {"ZEPHSD05.TXT", core::kSplitDollarPlan, 15, 2184, 15600, 0, 723199, 31200},
  };
  for (const Case& k : cases) {
    // Names the sample in every failure message, as the same checks run for three files.
    SCOPED_TRACE(k.file);
    dir.write(std::string("in/") + k.file, sample(k.file));
    RunResult r = convert();
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "\n" + converting(k.file) + "\n");
    ASSERT_EQ(dir.list("out"), std::vector<std::string>{"C_AUTO_C.SPD"});
    core::CaseFileContents c = caseFile("C_AUTO_C.SPD");
    EXPECT_EQ(c.form, core::CaseFileContents::Form::spd);
    EXPECT_EQ(c.planKind, k.planKind);
    EXPECT_EQ(std::string(c.header.sourceCode, 2), "0D");
    ASSERT_EQ(c.splitRows.size(), k.rows);
    const core::SplitDollarRow& y2 = c.splitRows[1];
    EXPECT_EQ(y2.year, 2);
    EXPECT_EQ(y2.premium, k.premium);
    EXPECT_EQ(y2.premium2, k.premium2);
    EXPECT_EQ(y2.equity, k.equity);
    EXPECT_EQ(y2.benefit, k.benefit);
    EXPECT_EQ(y2.receivableB, k.receivableB);
    // The three cases share one directory and one output name. Without the removal the exact
    // listing above could no longer tell this round's file from the last one's.
    std::remove(dir.file("out/C_AUTO_C.SPD").c_str());
  }
}

// One refused file makes the exit code 3, yet the good report beside it must still be converted.
// Searching for each message leaves open which file is taken first.
TEST_F(Zephconv, ATextFileThatIsNotAZephReportIsRefusedAndKept) {
  const std::string notes = "Meeting notes\r\nCall the client on Monday.\r\n";
  dir.write("in/NOTES.TXT", notes);
  dir.write("in/ZEPHWL01.TXT", sample("ZEPHWL01.TXT"));
  RunResult r = convert();
  ASSERT_EQ(r.exitCode, 3) << r.err;
  EXPECT_NE(r.out.find(converting("NOTES.TXT") +
                       "No agent name found.  Use ZEPH \"Configure\" option to enter your name.\n"
                       "Illustration can not be converted.\n\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find(converting("ZEPHWL01.TXT") + "\n"), std::string::npos) << r.out;
  EXPECT_TRUE(r.out.ends_with("\n\nPress any key to continue . . .\a")) << r.out;
  EXPECT_EQ(dir.read("in/NOTES.TXT"), notes);
  EXPECT_TRUE(dir.exists("out/C_AUTO_C.ADV"));

  // Its archive bit is cleared, so the next run passes it over in silence
  // (where the file system keeps the bit at all).
  if (archived("in/NOTES.TXT")) GTEST_SKIP() << "no extended attributes here to keep the archive bit";
  // NOTES.TXT is still in the input directory here, so the lone newline shows that it was skipped
  // and not refused a second time.
  RunResult again = convert();
  EXPECT_EQ(again.out, "\n");
}

TEST_F(Zephconv, DebugShowsEveryLineAndEachParsingStep) {
  dir.write("in/ZEPHEB04.TXT", sample("ZEPHEB04.TXT"));
  RunResult r = convert({"/debug"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(r.out.starts_with("Debugging enabled\n")) << r.out;
  // Each text joins the end of a report line to the steps printed straight after it, so a step
  // announced at a different line fails too.
  for (const char* step : {"Annual Payment\n*** Mode\n", "*** Name\n*** Product name\n",
                           "Female   39\n*** Sex\n*** Age\n", "Initial Face Amount\n*** Smoker\n*** Face\n",
                           "Adds       Benefit\n*** Illustration Type Determined\n",
                           "modified endowment contract.\n*** Modified Endowment Tested\n", "<<EOF>>\n"}) {
    EXPECT_NE(r.out.find(step), std::string::npos) << step;
  }
  EXPECT_TRUE(dir.exists("out/C_AUTO_C.SPD"));
}

}  // namespace
}  // namespace qvx::test
