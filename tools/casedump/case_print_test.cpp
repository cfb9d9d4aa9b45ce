// What casedump shows for each form: the text within 80 columns, the codes
// with their meaning, the brief lines, and the JSON with the same facts.
#include "tools/casedump/case_print.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>

#include "converters/core/report_text.h"
#include "tests/support/test_support.h"
#include "tools/casedump/case_facts.h"
#include "tools/casedump/case_json.h"

namespace qvx::casedump {
namespace {

// Gives the .ADV fixture: one row, loans but no credits, so both a filled and an absent yearly
// array can be checked. Callers get their own copy and may change it freely.
core::CaseFileContents sampleAdv() {
  core::CaseFileContents c;
  // The quotation marks in the name must come out escaped in the JSON and unchanged on the brief
  // line.
  core::copyLimited(c.header.insuredName, "Jane \"JD\" Doe");
  c.header.faceAmount = 1250000;
  // The rate is held in thousandths of a percent, so 8250 is shown as 8.250%.
  c.header.interestRate = 8250;
  // These are bits 0 and 2, which make 0x05. Bit 1, withdrawals, lies between them unset, so the
  // test also sees that an unset flag is not named.
  c.header.summaryFlags = core::kPremiumChanges | core::kDeathBenefitChanges;
  core::YearRow r{};
  r.year = 1;
  // A negative amount above 999 tests the sign together with the separator: -1,200.
  r.premium = -1200;
  r.deathBenefit = 100000;
  c.rows.push_back(r);
  c.hasLoans = true;
  // The array counts from 0, so entry 4 is the loan of year 5.
  c.loanByYear.entry[4] = 1000;
  return c;
}

// Gives an .SPD fixture with years 1 to `rows`. With 0 the table stays empty, for a test that adds
// rows of its own.
core::CaseFileContents sampleSpd(int rows = 1) {
  core::CaseFileContents spd;
  spd.form = core::CaseFileContents::Form::spd;
  spd.planKind = core::kExecutiveBonusPlan;
  for (int i = 0; i < rows; ++i) {
    core::SplitDollarRow r{};
    r.year = static_cast<int16_t>(i + 1);
    // The last field of the row in the JSON gets the only amount that is not 0, so a test can pin
    // the end of the document with it.
    r.receivableB = 7;
    spd.splitRows.push_back(r);
  }
  return spd;
}

// Looks for the part anywhere in the text. Where a whole line is meant, the expected part must
// carry its own line breaks, or a longer line would match as well.
bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(CasePrint, TextNamesFieldsAndSpellsOutFlags) {
  std::string text = formatText("C_AUTO_C.ADV", sampleAdv());
  EXPECT_TRUE(has(text, "C_AUTO_C.ADV: case file (.ADV), 1 row (year 1), loans\n")) << text;
  EXPECT_TRUE(has(text, "\n  Face amount      1,250,000\n"));
  EXPECT_TRUE(has(text, "\n  Interest rate    8.250% (8250)\n"));
  EXPECT_TRUE(has(text, "\n  Summary flags    0x05 (premium changes, death benefit changes)\n"));
  // Heading and row are compared as one string, because only together do they show that each
  // amount is aligned right under its column's name.
  EXPECT_TRUE(has(text, "\n  Year  Premium  Withdrawal  Cash value  Death benefit  Account value\n"
                        "     1   -1,200           0           0        100,000              0\n"))
      << text;
  EXPECT_TRUE(has(text, "year   5           1,000"));
  EXPECT_TRUE(has(formatText("C_AUTO_C.SPD", sampleSpd()), "C_AUTO_C.SPD: case file (.SPD), executive "
                                                           "bonus, 1 row (year 1)\n  Plan kind        2 (executive bonus)\n"));
}

// Each code beside its meaning, in the text and in the JSON alike.
TEST(CasePrint, CodesStandBesideTheirMeaningInTextAndJson) {
  // Each case changes the header of a fresh sampleAdv and gives the line expected in the text and
  // the fragment expected in the JSON.
  struct Case {
    std::function<void(core::CaseHeader&)> set;
    std::string text;  // a whole line
    std::string json;
  } cases[] = {
      {[](core::CaseHeader& h) { h.mecStatus = 0; }, "MEC status       0 (no statement seen)",
       "\"mecStatus\":0,\"mecStatusMeaning\":\"no statement seen\""},
      {[](core::CaseHeader& h) { h.mecStatus = 1; }, "MEC status       1 (not a modified endowment)",
       "\"mecStatus\":1,\"mecStatusMeaning\":\"not a modified endowment\""},
      {[](core::CaseHeader& h) { h.mecStatus = 3; }, "MEC status       3 (a modified endowment)",
       "\"mecStatus\":3,\"mecStatusMeaning\":\"a modified endowment\""},
      {[](core::CaseHeader& h) { h.mecStatus = 2; }, "MEC status       2", "\"mecStatus\":2,\"mecStatusMeaning\":null"},
      {[](core::CaseHeader& h) { h.interestRate = 0; }, "Interest rate    not set (0)",
       "\"interestRate\":0,\"interestRatePercent\":null"},
      {[](core::CaseHeader& h) { h.interestRate = -500; }, "Interest rate    -0.500% (-500)",
       "\"interestRate\":-500,\"interestRatePercent\":-0.500"},
      {[](core::CaseHeader& h) { h.interestRate = std::numeric_limits<int32_t>::min(); },
       "Interest rate    -2147483.648% (-2147483648)", "\"interestRatePercent\":-2147483.648"},
      {[](core::CaseHeader& h) { h.summaryFlags = 0; }, "Summary flags    0x00 (none)",
       "\"summaryFlags\":0,\"summaryFlagNames\":[]"},
      {[](core::CaseHeader& h) { h.summaryFlags = 0x0a; }, "Summary flags    0x0a (withdrawals, bit 3)",
       "\"summaryFlags\":10,\"summaryFlagNames\":[\"withdrawals\",\"bit 3\"]"},
      {[](core::CaseHeader& h) { core::copyLimited(h.sexText, "FEMALE"); }, "Sex              FEMALE (female)",
       "\"sexText\":\"FEMALE\",\"sexMeaning\":\"female\""},
      {[](core::CaseHeader& h) { core::copyLimited(h.sexText, "m"); }, "Sex              m (male)",
       "\"sexMeaning\":\"male\""},
      {[](core::CaseHeader& h) { core::copyLimited(h.sexText, "Joint"); }, "Sex              Joint (two insureds)",
       "\"sexMeaning\":\"two insureds\""},
      {[](core::CaseHeader& h) { core::copyLimited(h.sexText, "Xy"); }, "Sex              Xy",
       "\"sexText\":\"Xy\",\"sexMeaning\":null"},
      {[](core::CaseHeader& h) { h.ageAtYearEnd = 1; },
       "Age at year end  1 (yes: the table's ages are issue age + year)", "\"ageAtYearEndMeaning\":\"yes: the"},
      {[](core::CaseHeader& h) { std::memcpy(h.sourceCode, "0D", 2); }, "Source code      \"0D\"", "\"sourceCode\":\"0D\""},
      // The bytes as the text shows them, in the JSON too.
      {[](core::CaseHeader&) {}, "Source code      \"\\x00\\x00\"", "\"sourceCode\":\"\\\\x00\\\\x00\""},
      // A text that fills its field may have been cut by the converter.
      {[](core::CaseHeader& h) { core::copyLimited(h.sexText, "UNDISCL"); },
       "Sex              UNDISCL (fills its field: possibly cut)", "\"possiblyCut\":[\"sexText\"]"},
      {[](core::CaseHeader& h) { core::copyLimited(h.sexText, "UNDISC"); }, "Sex              UNDISC",
       "\"possiblyCut\":[]"},
      {[](core::CaseHeader& h) { std::memset(h.planTitle, 'T', sizeof h.planTitle); },
       "                   TTTTTTTTTTTT (fills its field: possibly cut)", "\"possiblyCut\":[\"planTitle\"]"},
      {[](core::CaseHeader& h) {
         std::memcpy(h.sourceCode, "0D", 2);  // the ZEPH converter's, which cuts the name at 25
         // With this source code 25 characters count as a full field. The next case sets the same
         // name without the code and must not be reported as cut, so the limit depends on the
         // source code.
         std::memset(h.insuredName, 'N', 25);
       },
       "Insured          NNNNNNNNNNNNNNNNNNNNNNNNN (fills its field: possibly cut)", "\"possiblyCut\":[\"insuredName\"]"},
      {[](core::CaseHeader& h) { std::memset(h.insuredName, 'N', 25); }, "Insured          NNNNNNNNNNNNNNNNNNNNNNNNN",
       "\"possiblyCut\":[]"},
      {[](core::CaseHeader& h) { std::memset(h.riskClass, 'R', 10); }, "Risk class       RRRRRRRRRR (fills its field: possibly cut)",
       "\"possiblyCut\":[\"riskClass\"]"},
  };
  for (const Case& c : cases) {
    // Names the case in a failure message, since all cases share the same two checks below.
    SCOPED_TRACE(c.text);
    // A fresh sample for each case keeps one case's setting from reaching the next.
    core::CaseFileContents contents = sampleAdv();
    c.set(contents.header);
    const std::string text = formatText("C_AUTO_C.ADV", contents);
    // Most cases leave out the two blanks that indent a field. The plan title's case gives a
    // continuation line with its full indent of 19 blanks, which matches only in the second form.
    EXPECT_TRUE(has(text, "\n  " + c.text + "\n") || has(text, "\n" + c.text + "\n")) << text;
    EXPECT_TRUE(has(formatJson("C_AUTO_C.ADV", contents), c.json)) << formatJson("C_AUTO_C.ADV", contents);
  }
  // Plan kind 1 has no known meaning: the heading says so in words, the field shows the bare
  // number, and the JSON gives null.
  core::CaseFileContents other = sampleSpd();
  other.planKind = 1;
  EXPECT_TRUE(has(formatText("X.SPD", other), "(.SPD), unknown plan kind, 1 row (year 1)\n  Plan kind        1\n"));
  EXPECT_TRUE(has(formatJson("X.SPD", other), "\"planKind\":1,\"planKindMeaning\":null"));
}

// Whatever the file holds, only the heading (with its file name) may run past
// column 80: long texts wrap under their field, and a table whose amounts do
// not fit with thousands separators has them without.
TEST(CasePrint, EveryLineFitsEightyColumnsWhateverTheFileHolds) {
  // The longest int32 in print: 11 characters plain, 14 with separators.
  const int32_t least = std::numeric_limits<int32_t>::min();
  core::CaseFileContents adv;
  core::CaseFileContents spd = sampleSpd(0);
  for (core::CaseHeader* h : {&adv.header, &spd.header}) {
    // Bytes from 0x80 on are shown as escapes of four characters, so the title becomes far longer
    // than its field and holds no blank to wrap at.
    for (size_t i = 0; i < sizeof h->planTitle; ++i) h->planTitle[i] = static_cast<char>(0x80 + i);
    std::memset(h->insuredName, 0x1b, sizeof h->insuredName - 1);
    h->faceAmount = least;
    h->interestRate = least;
    // With every bit set the line must name the known flags and number the others, which makes it
    // as long as it can get.
    h->summaryFlags = 0xff;
  }
  // The extremes of int16 widen the year column to the six characters of -32768. That is why year
  // 1 is expected below after seven blanks: two of indent and five of padding.
  for (int16_t year : {int16_t{1}, int16_t{-32768}, int16_t{32767}}) {
    core::YearRow r{};
    r.year = year;
    r.premium = r.withdrawal = r.cashValue = r.deathBenefit = r.accountValue = least;
    adv.rows.push_back(r);
    core::SplitDollarRow s{};
    s.year = year;
    s.premium = s.reimbursement = s.payable = s.equity = s.benefit = s.premium2 = s.receivableA = s.receivableB = least;
    spd.splitRows.push_back(s);
  }
  for (const core::CaseFileContents* c : {&adv, &spd}) {
    const std::vector<std::string> lines = test::lines(formatText("NAME", *c));
    for (size_t i = 1; i < lines.size(); ++i) EXPECT_LE(lines[i].size(), kTextWidth) << lines[i];
    EXPECT_TRUE(has(formatText("NAME", *c), "\n  Face amount      -2,147,483,648\n"));
  }
  // Five amounts of the most negative value fit only without separators;
  // the split-dollar record's second table, of three, keeps them.
  EXPECT_TRUE(has(formatText("NAME", adv), "\n       1  -2147483648  -2147483648  -2147483648  "))
      << formatText("NAME", adv);
  // With separators an amount takes 14 characters and a gap of 2. After 8 for indent and year,
  // five amounts would end at column 88, past the limit, while the three of the second table end
  // at 56. So one file shows both styles.
  EXPECT_TRUE(has(formatText("NAME", spd), "\n       1  -2147483648  "));
  EXPECT_TRUE(has(formatText("NAME", spd), "\n   32767  -2,147,483,648  -2,147,483,648  -2,147,483,648\n"))
      << formatText("NAME", spd);
  // A plan title of escapes wraps between them, never inside one.
  std::string shown;
  // Puts the wrapped title together again from its lines, so that it can be compared with the
  // unwrapped text. Values start after 19 characters: two of indent and 17 for the label.
  for (const std::string& line : test::lines(formatText("NAME", adv))) {
    if (line.starts_with("  Plan title       ")) {
      shown = line.substr(19);
    } else if (!shown.empty() && line.starts_with("                   ")) {
      // A continuation that starts with an escape was broken between two escapes, where nothing
      // was dropped. Any other was broken at a blank, which the wrapping took out and which is put
      // back here.
      shown += (line.substr(19, 2) == "\\x" ? "" : " ") + line.substr(19);
    } else if (!shown.empty()) {
      // The first line without the full indent belongs to the next field and ends the title.
      break;
    }
  }
  // Equal texts prove that wrapping lost, doubled and split nothing.
  EXPECT_EQ(shown, shownBytes(std::string(adv.header.planTitle, sizeof adv.header.planTitle)) +
                       " (fills its field: possibly cut)");
  // A title of blanks alone wraps like any other.
  core::CaseFileContents blanks;
  std::memset(blanks.header.planTitle, ' ', sizeof blanks.header.planTitle);
  const std::string blankText = formatText("NAME", blanks);
  // The label is followed directly by the line break, so no blanks are left hanging at the end of
  // its line.
  EXPECT_TRUE(has(blankText, "\n  Plan title\n ")) << blankText;
  EXPECT_TRUE(has(blankText, " (fills its field: possibly cut)\n  Insured\n"));
  for (const std::string& line : test::lines(blankText)) EXPECT_LE(line.size(), kTextWidth);
  // Ordinary amounts keep their separators.
  EXPECT_TRUE(has(formatText("NAME", sampleAdv()), "100,000"));
}

// The heading of a case file named as in its folder fits too, for the
// longest a converter can write: 100 rows with both arrays, 80 split-dollar
// rows of the longest kind.
TEST(CasePrint, TheHeadingOfACaseFileNamedAsInItsFolderFitsEightyColumns) {
  core::CaseFileContents adv;
  // Years run from 1 to kYearRows, which the expected heading takes to be 100.
  for (int16_t year = 1; year <= core::kYearRows; ++year) {
    core::YearRow r{};
    r.year = year;
    adv.rows.push_back(r);
  }
  // Both arrays are named in the heading, which brings it to 73 characters.
  adv.hasLoans = adv.hasCredits = true;
  core::CaseFileContents spd = sampleSpd(80);
  const std::string advHeading = "27b25a80.ADV: case file (.ADV), 100 rows (years 1 to 100), loans, credits";
  EXPECT_EQ(test::firstLine(formatText("27b25a80.ADV", adv)), advHeading);
  EXPECT_EQ(test::firstLine(formatText("C_AUTO_C.SPD", spd)),
            "C_AUTO_C.SPD: case file (.SPD), executive bonus, 80 rows (years 1 to 80)");
  // An unknown plan kind takes more room than "executive bonus" and brings this heading to 74
  // characters, so the limit is checked against the longer wording.
  spd.planKind = 1;
  for (const std::string& heading : {advHeading, test::firstLine(formatText("C_AUTO_C.SPD", spd))})
    EXPECT_LE(heading.size(), kTextWidth) << heading;
}

TEST(CasePrint, BriefLinesStandInColumnsAndACutIsShown) {
  core::CaseFileContents adv = sampleAdv();
  core::copyLimited(adv.header.planTitle, "VANTOR LIFE II - FLEXIBLE PREMIUM ADJUSTABLE LIFE INSURANCE");
  core::CaseFileContents spd = sampleSpd(3);
  core::copyLimited(spd.header.insuredName, "A");
  spd.header.faceAmount = 500;
  // Two bytes shown as escapes, to see that a brief line prints them as the full text does and
  // that a cut never falls inside one.
  spd.header.planTitle[0] = '\x80';
  spd.header.planTitle[1] = '\x81';
  // The three lines cover the ways years are given: "1" for one row, "1-3" for several and "-" for
  // none.
  const std::vector<BriefLine> lines = {briefLine("6b2f5283.ADV", adv), briefLine("C_AUTO_C.SPD", spd),
                                        briefLine("EMPTY.ADV", core::CaseFileContents{})};
  // Columns are as wide as their longest entry among all lines, and the face amount is aligned
  // right. The last line has neither insured nor plan and ends at its amount, without padding.
  EXPECT_EQ(formatBrief(lines),
            "6b2f5283.ADV  .ADV  1 row   1    1,250,000  Jane \"JD\" Doe  VANTOR LIFE II - FLEXIBLE PREMIUM ADJUSTABLE "
            "LIFE INSURANCE\n"
            "C_AUTO_C.SPD  .SPD  3 rows  1-3        500  A              \\x80\\x81\n"
            "EMPTY.ADV     .ADV  0 rows  -            0\n");
  // On a terminal 80 wide only the plan is cut, and between escapes.
  const std::vector<std::string> cut = test::lines(formatBrief(lines, 80));
  // The columns before the plan take 59 characters, which leaves 21: 18 of the title and the three
  // dots, exactly 80 in all.
  EXPECT_EQ(cut[0], "6b2f5283.ADV  .ADV  1 row   1    1,250,000  Jane \"JD\" Doe  VANTOR LIFE II - F...");
  // A long name leaves little room: the insured gives way too.
  core::copyLimited(adv.header.insuredName, "Robert J. O'Neil-Smith & Kathleen O");
  EXPECT_EQ(formatBrief({briefLine("/home/agent/cases/6b2f5283.ADV", adv)}, 80),
            "/home/agent/cases/6b2f5283.ADV  .ADV  1 row   1  1,250,000  Robert J. O'...  ...\n");
  // This path is 12 characters shorter than the last, and both texts gain by it: the insured goes
  // from 15 to 18 characters and the plan from 3 to 12.
  EXPECT_EQ(formatBrief({briefLine("cases/6b2f5283.ADV", adv)}, 80),
            "cases/6b2f5283.ADV  .ADV  1 row   1  1,250,000  Robert J. O'Nei...  VANTOR LI...\n");
  const std::string whole = formatBrief({briefLine("/home/agent/cases/2026/6b2f5283.ADV", adv)});
  // With five characters more in the path, cutting could no longer bring the line within 80, so
  // nothing is cut and no text is lost for nothing.
  EXPECT_EQ(formatBrief({briefLine("/home/agent/cases/2026/6b2f5283.ADV", adv)}, 80), whole) << "too narrow to help";
  EXPECT_EQ(formatBrief({lines[1]}, 40), "C_AUTO_C.SPD  .SPD  3 rows  1-3  500  A  \\x80\\x81\n");
  // Alone, this line has its plan start after 41 characters, so a width of 46 leaves 5. One whole
  // escape with the dots would need 7, and the line stays whole.
  EXPECT_EQ(formatBrief({lines[1]}, 46), formatBrief({lines[1]})) << "too narrow to help";
}

TEST(CasePrint, JsonIsEscapedAndComplete) {
  std::string json = formatJson("x.adv", sampleAdv());
  EXPECT_TRUE(has(json, "\"insuredName\":\"Jane \\\"JD\\\" Doe\"")) << json;
  EXPECT_TRUE(has(json, "\"rows\":[{\"year\":1,\"premium\":-1200,"));
  // Four zeros come before the loan, so its place in the array gives the year.
  EXPECT_TRUE(has(json, "\"loanByYear\":[0,0,0,0,1000,"));
  // An array the file does not have is null, which keeps it apart from one that holds only zeros.
  EXPECT_TRUE(has(json, "\"creditByYear\":null"));

  core::CaseFileContents spd = sampleSpd();
  spd.header.planTitle[0] = '\x80';  // a PC character set byte
  json = formatJson("C_AUTO_C.SPD", spd);
  EXPECT_TRUE(has(json, "\"form\":\"SPD\",\"planKind\":2,\"planKindMeaning\":\"executive bonus\"")) << json;
  // The JSON gives the byte's value as a code point, neither the character it stands for in the PC
  // set nor the escape that the text shows.
  EXPECT_TRUE(has(json, "\"planTitle\":\"\\u0080\""));
  // Runs to the closing brace, so it also pins the order at the end: the rows, then an empty list
  // of damage, then nothing more.
  EXPECT_TRUE(has(json, "\"receivableB\":7}],\"damage\":[]}"));
}

// File names are not in the PC character set: UTF-8 stays as it is, a byte
// that is not UTF-8 becomes a lone surrogate that names it.
TEST(CasePrint, JsonFileNamesKeepTheirCharacters) {
  struct Case {
    std::string name;
    std::string json;
  } cases[] = {
      {"cases/Müller é€.ADV", "\"cases/Müller é€.ADV\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"\033]2;x\a", "\"\\u001b]2;x\\u0007\""},
      {"csi\xc2\x9b", "\"csi\\u009b\""},
      {"latin1 \xe9t\xe9", "\"latin1 \\udce9t\\udce9\""},
      {"\xff\xfe", "\"\\udcff\\udcfe\""},
  };
  for (const Case& c : cases) {
    // The trace uses the escaped form, because the raw name may hold control characters that would
    // act on the terminal.
    SCOPED_TRACE(c.json);
    EXPECT_EQ(jsonName(c.name), c.json);
    // The file name must be the first key and take the same form as jsonName gives alone.
    EXPECT_TRUE(formatJson(c.name, sampleAdv()).starts_with("{\"file\":" + c.json + ","));
  }
}

}  // namespace
}  // namespace qvx::casedump
