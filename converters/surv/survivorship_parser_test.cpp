// The survivorship report parser in process, on print files held in memory:
// layout choice, column windows, table blocks across pages, the year rules,
// loans, the labelled header lines, and the report text block.
#include "converters/surv/survivorship_parser.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos/console_keys.h"
#include "platform/host/ascii.h"
#include "platform/host/faults.h"
#include "tests/surv/report_builder.h"

namespace qvx::surv {
namespace {

using test::loanHeading;
using test::loanLine;
using test::plainHeading;
using test::plainRow;
using test::plainRows;

// Header lines that suit both layouts. The second name stands two lines below the label, past the
// line with the first insured's details, which is where secondNameStart looks for it. The rate is
// taken from the ten characters "7.75%. and": the scan ends at "%", so the full stop behind it
// never joins the number.
const std::string kLabels =
    "          DESIGNED FOR: JOHN DOE\n"
    "                        MALE, AGE 65\n"
    "                        JANE DOE\n"
    "          JOINT EQUIVALENT AGE: 62 UNISEX NONSMOKER\n"
    "          INITIAL FACE AMOUNT: $1,000,000\n"
    "The illustrated annual rate credited is 7.75%. and the rest of the sentence\n";

// The two blanks before the heading do no harm, since the heading is found by strstr; the row
// windows count from the start of their own lines, whatever the heading's indent.
std::string plainTable(int first, int last) { return "  " + plainHeading() + "\n" + plainRows(first, last); }

// Runs the parser on text in memory and keeps what it filled and printed for the checks. parse()
// clears the workspace, so a test may call it several times; tests that call parseYearRow directly
// work on the same record and loans through the context. The report text block is not part of the
// fixture: it belongs to the process and is shared by all tests that load a file.
class SurvivorshipParse : public ::testing::Test {
 protected:
  // The context holds pointers to the fixture's own arrays, so these must be set before a parse or
  // a direct parseYearRow call writes through them.
  void SetUp() override {
    context.workspace.record = &record;
    context.workspace.loanByYear = &loans;
    context.workspace.creditByYear = &credits;
  }

  // Parses `text` as the driver would: a cleared workspace, the file in text mode.
  core::ParseResult parse(const std::string& text) {
    // The parser writes a header field only when its label is found, and clears a row only when it
    // reads a line into it. Without this clearing, figures of the previous case in a loop would
    // pass for results of the present one.
    std::memset(&record, 0, sizeof record);
    std::memset(&loans, 0, sizeof loans);
    std::memset(&credits, 0, sizeof credits);
    char* captured = nullptr;
    size_t size = 0;
    // The stream owns the growing buffer; `captured` and `size` can be relied on only after a
    // flush or the close below.
    context.out = open_memstream(&captured, &size);
    file = std::make_unique<core::PrintFile>();
    file->file.openMemory(text.data(), text.size(), true);
    parser.startFile();
    core::ParseResult result = parser.parseReport(context, *file);
    // Closing comes before the copy into `output`, as it brings `captured` and `size` up to date.
    // The buffer is then the caller's to free.
    std::fclose(context.out);
    output.assign(captured, size);
    std::free(captured);
    return result;
  }

  // Counts up to the first row without a year. That is the number of accepted rows, because years
  // are stored from row 0 without gaps. A refused line may leave figures in the row after the last
  // one, but its year stays 0: parseYearRow stores the year only on acceptance.
  int rowsInUse() const {
    int n = 0;
    while (n < core::kYearRows && record.rows[n].year > 0) ++n;
    return n;
  }
  std::vector<int> years() const {
    std::vector<int> out;
    for (int i = 0; i < rowsInUse(); ++i) out.push_back(record.rows[i].year);
    return out;
  }
  // Compares the record byte by byte, so a write to any field shows, not just to those the tests
  // name. It can hold only for a report refused at the choice of layout, since the constant header
  // texts are written right after that.
  bool workspaceIsZero() const {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&record);
    for (size_t i = 0; i < sizeof record; ++i) {
      if (bytes[i] != 0) return false;
    }
    for (int i = 0; i < core::kYearRows; ++i) {
      if (loans.entry[i] != 0 || credits.entry[i] != 0) return false;
    }
    return true;
  }
  // The header texts are fixed-size arrays; strnlen keeps the read inside the array even if a text
  // fills it without a zero byte.
  std::string field(const char* text, size_t size) const { return std::string(text, strnlen(text, size)); }
  std::string name() const { return field(record.header.insuredName, sizeof record.header.insuredName); }
  std::string riskClass() const { return field(record.header.riskClass, sizeof record.header.riskClass); }

  core::CaseRecord record{};
  core::YearArray loans{};
  core::YearArray credits{};
  core::ParseContext context;
  std::unique_ptr<core::PrintFile> file;
  SurvivorshipParser parser;
  // What the parser wrote to context.out during the last parse, not what went to stderr.
  std::string output;
};

// --- the header ------------------------------------------------------------

TEST_F(SurvivorshipParse, PlainReportFillsTheHeaderAndItsRows) {
  ASSERT_EQ(parse(kLabels + plainTable(1, 30)), core::kConverted);
  const core::CaseHeader& h = record.header;
  EXPECT_EQ(field(h.planTitle, sizeof h.planTitle), "Survivorship Whole Life");
  EXPECT_EQ(field(h.sexText, sizeof h.sexText), "Joint");
  EXPECT_EQ(field(h.premiumMode, sizeof h.premiumMode), "Annual");
  EXPECT_EQ(name(), "John Doe & Jane Doe");
  EXPECT_EQ(h.issueAge, 62);
  EXPECT_EQ(riskClass(), "Nonsmoker");
  EXPECT_EQ(h.faceAmount, 1000000);
  // The rate is kept in thousandths of a percent: 7.75 * 1000 = 7750.
  EXPECT_EQ(h.interestRate, 7750);
  // The parser sets neither this field nor the flags below, so both keep the zero of the cleared
  // record.
  EXPECT_EQ(h.ageAtYearEnd, 0);
  EXPECT_EQ(h.summaryFlags, 0);
  EXPECT_EQ(output, "");

  ASSERT_EQ(rowsInUse(), 30);
  const core::YearRow& last = record.rows[29];
  EXPECT_EQ(last.year, 30);
  EXPECT_EQ(last.premium, 5000);
  EXPECT_EQ(last.withdrawal, 0);
  EXPECT_EQ(last.accountValue, 120000);
  EXPECT_EQ(last.cashValue, 117000);
  EXPECT_EQ(last.deathBenefit, 503000);
  // The plain layout has no loan windows, so each year's net loan is 0 and 0 is what gets filed.
  for (int i = 0; i < core::kYearRows; ++i) EXPECT_EQ(loans.entry[i], 0);
}

// Without the names label readNames returns before it can put in the substitute names or print the
// message, whereas the constant texts do not depend on any label.
TEST_F(SurvivorshipParse, MissingLabelsLeaveTheirFieldsZero) {
  ASSERT_EQ(parse(plainTable(1, 2)), core::kConverted);
  const core::CaseHeader& h = record.header;
  for (char c : h.insuredName) EXPECT_EQ(c, 0);
  EXPECT_EQ(h.issueAge, 0);
  EXPECT_EQ(riskClass(), "");
  EXPECT_EQ(h.faceAmount, 0);
  EXPECT_EQ(h.interestRate, 0);
  EXPECT_EQ(field(h.planTitle, sizeof h.planTitle), "Survivorship Whole Life");
  EXPECT_EQ(output, "");  // only missing names after the label are reported
}

TEST_F(SurvivorshipParse, NamesOfBothInsureds) {
  // As wide as the label "DESIGNED FOR: ", so the second name stands right under the first.
  const std::string pad14(14, ' ');
  struct Case {
    std::string text;
    std::string name;
    bool missing;  // "Client names missing" shown
  } cases[] = {
      {"DESIGNED FOR: JOHN DOE\nANY LINE\n" + pad14 + "JANE DOE\n", "John Doe & Jane Doe", false},
      // Every position within reach counts, odd ones too, up to position 49.
      {"DESIGNED FOR: JOHN DOE\nX\n" + pad14 + " JANE DOE\n", "John Doe & Jane Doe", false},
      {"DESIGNED FOR: JOHN DOE\nX\n" + std::string(49, ' ') + "JANE\n", "John Doe & Jane", false},
      {"DESIGNED FOR: JOHN DOE\nX\n" + std::string(50, ' ') + "JANE\n", "John Doe", false},
      // An empty, short or blank second-name line is no second name: no stray "&".
      {"DESIGNED FOR: JOHN DOE\nX\n\nJANE DOE\n", "John Doe", false},
      {"DESIGNED FOR: JOHN DOE\nX\n     \n", "John Doe", false},
      {"DESIGNED FOR: JOHN DOE\nX\n   \f\n", "John Doe", false},
      {"DESIGNED FOR: JOHN DOE\nX\n   \t\xff\n", "John Doe", false},
      {"DESIGNED FOR: MARY MCDONALD MCKAY\nX\n   ROBERT O'NEIL-SMITH\n", "Mary McDonald McKay & Robert O'Neil-Smith", false},
      {"DESIGNED FOR:   JOHN    DOE  \nX\n  JANE   DOE\n", "John Doe & Jane Doe", false},
      // The first name is cut at 32 characters.
      {"DESIGNED FOR: ABCDEFGHIJ KLMNOPQRST UVWXYZABCDE FGHIJ\nX\nJO\n", "Abcdefghij Klmnopqrst Uvwxyzabcd & Jo", false},
      {"DESIGNED FOR:        \nX\n\n", "First Insured & Second Insured", true},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(parse(c.text + plainTable(1, 1)), core::kConverted) << c.text;
    // The table gives whole joined names, while the header keeps 35 characters. The long first
    // name has 32, " & " brings it to 35, and so "Jo" is lost and the stored name ends in a blank.
    // "Mary McDonald McKay & Robert O'Neil-Smith" is likewise cut after "O'Neil".
    EXPECT_EQ(name(), c.name.substr(0, 35)) << c.text;
    EXPECT_EQ(record.header.insuredName[35], 0) << c.text;
    EXPECT_EQ(output, c.missing ? "Client names missing\n" : "") << c.text;
  }
}

// With nothing behind the label's line, the search for the line below it finds no LF and there is
// no second name. The blanks of the first name are trimmed away, which leaves the empty text that
// brings in the substitute names and the message.
TEST_F(SurvivorshipParse, BlankNamesOnTheLastLineAreReportedMissing) {
  ASSERT_EQ(parse(plainTable(1, 1) + "DESIGNED FOR:            "), core::kConverted);
  EXPECT_EQ(name(), "First Insured & Second Insured");
  EXPECT_EQ(output, "Client names missing\n");
}

TEST_F(SurvivorshipParse, ALongJoinedNameFillsItsBytesAndEndsByByte116) {
  ASSERT_EQ(parse("DESIGNED FOR: ALEXANDRA WORTHINGTON-SMYTHE\nX\n   BARTHOLOMEW WORTHINGTON-SMYTHE\n" +
                  plainTable(1, 1)),
            core::kConverted);
  // Each name is below the limit of 32 (28 and 30 characters), so the cut comes from the joined
  // text alone: 28 + 3 for " & " + 4 = 35.
  EXPECT_EQ(std::string(record.header.insuredName, 35), "Alexandra Worthington-Smythe & Bart");
  EXPECT_EQ(record.header.insuredName[35], 0);
  // Pins the place of the name within the header: its 35th character is byte 115, so insuredName
  // starts at byte 81, and byte 116 is the zero behind the name.
  const auto* bytes = reinterpret_cast<const unsigned char*>(&record.header);
  EXPECT_EQ(bytes[115], 't');
  EXPECT_EQ(bytes[116], 0);
}

TEST_F(SurvivorshipParse, AgeAndClass) {
  struct Case {
    std::string line;
    int age;
    std::string riskClass;
  } cases[] = {
      {"JOINT EQUIVALENT AGE: 62 UNISEX NONSMOKER", 62, "Nonsmoker"},
      {"JOINT EQUIVALENT AGE: 58 UNISEX PREFERRED NONSMOKER", 58, "Preferred"},
      {"JOINT EQUIVALENT AGE: 45 JOINT SUPER-PREFERRED", 45, "Super-Pref"},  // 10 characters
      {"JOINT EQUIVALENT AGE: 123456 A B", 12345, "B"},                       // age from 5 characters
      // No third word: the class stays empty rather than taking the age.
      {"JOINT EQUIVALENT AGE: 62", 62, ""},
      {"JOINT EQUIVALENT AGE: UNISEX NONSMOKER", 0, ""},
  };
  for (const Case& c : cases) {
    // The label line comes last, so nothing behind it can stand in for a word.
    ASSERT_EQ(parse(plainTable(1, 1) + c.line), core::kConverted) << c.line;
    // The age comes from the first five characters, the class from a separate scan of the same
    // text. For "123456 A B" the age is cut to 12345, while the scan passes the whole number and
    // "A" and takes "B". Where no number leads, the age is 0 and the scan fails at once, so the
    // class stays empty.
    EXPECT_EQ(record.header.issueAge, c.age) << c.line;
    EXPECT_EQ(riskClass(), c.riskClass) << c.line;
    EXPECT_EQ(record.header.riskClass[10], 0) << c.line;
  }
}

TEST_F(SurvivorshipParse, FaceAmountAndRate) {
  struct Case {
    std::string lines;
    int32_t face;
    int32_t rate;
  } cases[] = {
      {"INITIAL FACE AMOUNT: $1,000,000\n", 1000000, 0},
      {"INITIAL FACE AMOUNT: $1,250,000.99\n", 1250000, 0},  // cents dropped, not rounded
      {"The illustrated annual rate credited is 8.50%\n", 0, 8500},
      {"The illustrated annual rate credited is 8.125% on\n", 0, 8125},
      {"The illustrated annual rate credited is 7.75%. and the rest\n", 0, 7750},
      {"The illustrated annual rate credited is NOT GUARANTEED\n", 0, 0},
      {"initial face amount: $1,000,000\n", 0, 0},  // labels match exactly
  };
  for (const Case& c : cases) {
    ASSERT_EQ(parse(c.lines + plainTable(1, 1)), core::kConverted) << c.lines;
    // The amount is converted as an integer, which stops at the point: "1250000.99" gives 1250000.
    // The rate keeps its decimals until it is multiplied: 8.125 gives 8125. A case that has one of
    // the two labels expects 0 for the other.
    EXPECT_EQ(record.header.faceAmount, c.face) << c.lines;
    EXPECT_EQ(record.header.interestRate, c.rate) << c.lines;
  }
}

// --- layouts and windows -----------------------------------------------------

TEST_F(SurvivorshipParse, EachWindowReadsExactlyItsColumns) {
  // Windows filled edge to edge with digits: a stop one off takes a digit of
  // the neighbour. Windows that feed nothing hold nines.
  const std::string loanText = std::string(8, ' ') + "005" + "0000000001111" + "0000000222" + "0000003333" +
                               "9999999999" + "9999999999" + "0000055555" + "0000044444" + "0000666666" +
                               std::string(30, '9') + "\n";
  // The plain layout starts ten columns further right, at 18, and has no loan windows: the two
  // fields of nines after the premium are columns 34 to 53, which it does not read.
  const std::string plainText = std::string(18, ' ') + "005" + "0000000001111" + "9999999999" + "9999999999" +
                                "0000055555" + "0000044444" + "0000666666" + std::string(30, '9') + "\n";
  for (const TableLayout* layout : {&survivorshipLayouts[0], &survivorshipLayouts[1]}) {
    std::memset(&record, 0, sizeof record);
    std::memset(&loans, 0, sizeof loans);
    // Row 4 accepts year 5 only if the last year was 4; the call returns the next free row, 5.
    int16_t lastYear = 4;
    const std::string& line = layout->kind == 1 ? loanText : plainText;
    ASSERT_EQ(parseYearRow(context.workspace, *layout, lastYear, 4, line.c_str()), 5);
    EXPECT_EQ(lastYear, 5);
    const core::YearRow& row = record.rows[4];
    EXPECT_EQ(row.year, 5);
    EXPECT_EQ(row.premium, 1111);
    EXPECT_EQ(row.accountValue, 55555);
    EXPECT_EQ(row.cashValue, 44444);
    EXPECT_EQ(row.deathBenefit, 666666);
    EXPECT_EQ(row.withdrawal, 0);
    // Loan less interest: 3333 - 222 = 3111. The nines beside these windows would show in the sum
    // if a stop were off by one.
    EXPECT_EQ(loans.entry[4], layout->kind == 1 ? 3111 : 0);
  }
}

TEST_F(SurvivorshipParse, AWindowBeyondTheLineEndHoldsNothing) {
  // The digits on the next line must not be read into this row.
  const std::string text = "          1     500\n" + std::string(120, '7') + "\n";
  int16_t lastYear = 0;
  // The line is 19 characters long. The premium window, 11 to 23, starts inside it and stops at
  // the LF after "500"; the next window starts at 24, past the end, so it and all later ones count
  // as empty and give 0.
  ASSERT_EQ(parseYearRow(context.workspace, survivorshipLayouts[0], lastYear, 0, text.c_str()), 1);
  EXPECT_EQ(record.rows[0].premium, 500);
  EXPECT_EQ(record.rows[0].accountValue, 0);
  EXPECT_EQ(record.rows[0].deathBenefit, 0);
  EXPECT_EQ(loans.entry[0], 0);
}

TEST_F(SurvivorshipParse, WithBothHeadingsTheLoanLayoutIsUsed) {
  // Rows under the plain heading are not read; rows under the loan heading
  // are read through the loan windows.
  std::string text = "  " + plainHeading() + "\n" + plainRows(1, 5) + "THIS ILLUSTRATION DOES NOT APPLY\n" +
                     "        " + loanHeading() + "\n";
  for (int y = 1; y <= 3; ++y) {
    text += loanLine({std::to_string(y), "7,000", "", "", "", "", "20,000", "19,000", "900,000"}) + "\n";
  }
  ASSERT_EQ(parse(text), core::kConverted);
  // Three rows rather than five show which table was read: the search for blocks starts at the
  // loan heading, so the plain rows above it are never looked at.
  ASSERT_EQ(rowsInUse(), 3);
  EXPECT_EQ(record.rows[2].premium, 7000);
  EXPECT_EQ(record.rows[2].accountValue, 20000);
  EXPECT_EQ(record.rows[2].deathBenefit, 900000);
}

TEST_F(SurvivorshipParse, ReportsWithoutAKnownHeadingAreNotConverted) {
  // Takes one blank out before "PREMIUM". The heading is compared character by character, blanks
  // included, because its spacing is what tells that the column windows will fit.
  std::string fewerSpaces = plainHeading();
  fewerSpaces.erase(fewerSpaces.find("PREMIUM") - 1, 1);
  std::string lowerCase = plainHeading();
  for (char& c : lowerCase) c = host::asciiLower(c);
  const std::string cases[] = {
      kLabels + fewerSpaces + "\n" + plainRows(1, 5),
      kLabels + lowerCase + "\n" + plainRows(1, 5),
      "\n\n   \n\f\n\n",
      "",
  };
  for (const std::string& text : cases) {
    EXPECT_EQ(parse(text), core::kNotRecognised);
    // The layout is chosen before anything is written, so even the reports with good labels leave
    // the workspace untouched and print nothing.
    EXPECT_TRUE(workspaceIsZero());
    EXPECT_EQ(output, "");
  }
}

// --- the table ---------------------------------------------------------------

TEST_F(SurvivorshipParse, ATableOverThreePagesContinuesWithoutGaps) {
  // Each page: a form feed line, a page heading, the column heading, and a
  // first row that repeats the last year of the page before.
  std::string text = kLabels + plainTable(1, 10) + "\n   PAGE 1\n";
  // The form feed line ends the block of page 1, and the page title lies before the next heading,
  // so it is not read as a row. The repeated year 10 is refused because 11 is expected; the row it
  // was tried in is cleared and filled again by year 11.
  text += "\f\n   CORVANE LIFE   PAGE 2\n" + plainTable(10, 20) + "\n";
  text += "\f\n   CORVANE LIFE   PAGE 3\n" + plainTable(20, 25) + "THIS ILLUSTRATION DOES NOT CONSTITUTE A CONTRACT\n";
  ASSERT_EQ(parse(text), core::kConverted);
  std::vector<int> expected;
  for (int y = 1; y <= 25; ++y) expected.push_back(y);
  EXPECT_EQ(years(), expected);
  // Year 25's own figure; the same table gives 503000 for year 30, so a row taken from a wrong
  // line would show here.
  EXPECT_EQ(record.rows[24].deathBenefit, 502500);
}

TEST_F(SurvivorshipParse, YearsRunWithoutGapsFromOne) {
  struct Case {
    std::vector<int> printed;
    int16_t result;
    int rows;
  } cases[] = {
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13}, core::kConverted, 9},
      {{2, 3, 4}, core::kNotRecognised, 0},
      {{1, 2, 2, 3}, core::kConverted, 3},
      {{1, 2, 1, 3}, core::kConverted, 3},
      {{0, 1, 2}, core::kConverted, 2},
  };
  for (const Case& c : cases) {
    std::string text = "  " + plainHeading() + "\n";
    for (int y : c.printed) text += plainRow(y, "1,000", "800", "700", "50,000") + "\n";
    // For years 2, 3, 4 the heading is recognised but no row is accepted, as year 1 is expected
    // throughout. The result is then the same as for an unknown heading, though the header has
    // already been filled.
    EXPECT_EQ(parse(text), c.result);
    // After 9 the parser waits for year 10, so 11, 12 and 13 are all refused and nine rows remain.
    // A year 0, or an earlier year printed again, is passed over without stopping the count.
    EXPECT_EQ(rowsInUse(), c.rows);
  }
}

// The row count is checked before each line is read, so year 101 ends the walk without touching
// the record.
TEST_F(SurvivorshipParse, AtMostOneHundredRows) {
  ASSERT_EQ(parse(plainTable(1, 120)), core::kConverted);
  EXPECT_EQ(rowsInUse(), 100);
  EXPECT_EQ(record.rows[99].year, 100);
}

TEST_F(SurvivorshipParse, LinesThatEndOrPassABlock) {
  struct Case {
    const char* name;
    std::string between;  // what stands between rows 1-3 and rows 4-5
    int rows;
  } cases[] = {
      {"footnote ends the block", "   THIS ILLUSTRATION DOES NOT CONSTITUTE A CONTRACT\n", 3},
      {"footnote needs its exact case", "   This illustration does not constitute a contract\n", 5},
      {"form feed ends the block", "\f\n", 3},
      {"dashes do not end the block", "                 --- ------------ ---------- ----------\n", 5},
      {"blank lines are skipped", "\n      \n\t\n", 5},
      {"a footer with figures is no row", "                  CORVANE FORM 88-123   PAGE 1\n", 5},
  };
  for (const Case& c : cases) {
    // A line that ends the block also ends the table here, since no heading follows and rows 4 and
    // 5 are not searched for. A line that does not end it is tried as a row or skipped as blank;
    // with no digits in the year window it reads as year 0 and is refused, and year 4 still
    // follows 3.
    ASSERT_EQ(parse(plainTable(1, 3) + c.between + plainRows(4, 5)), core::kConverted) << c.name;
    EXPECT_EQ(rowsInUse(), c.rows) << c.name;
  }
}

// The last accepted year is kept from block to block, so the second block must go on with year 4.
// The search resumes at the footnote line, from where the next heading is found.
TEST_F(SurvivorshipParse, AHeadingAfterTheFootnoteStartsANewBlock) {
  ASSERT_EQ(parse(plainTable(1, 3) + "THIS ILLUSTRATION DOES NOT\n" + plainTable(4, 6)), core::kConverted);
  EXPECT_EQ(rowsInUse(), 6);
}

// Each line is checked for the end of a block before it is read as a row, so a form feed anywhere
// in its first 255 characters costs the line its figures.
TEST_F(SurvivorshipParse, ADataLineEndingInAFormFeedIsNotRead) {
  std::string text = plainTable(1, 2) + plainRow(3, "1,000", "800", "700", "50,000") + "\f\n";
  ASSERT_EQ(parse(text), core::kConverted);
  EXPECT_EQ(rowsInUse(), 2);
}

// loadReportText puts an LF after each line it stores, the last one included. The table walk reads
// the row first and then stops on finding the zero byte behind that LF.
TEST_F(SurvivorshipParse, TheLastLineNeedsNoLineFeed) {
  std::string text = plainTable(1, 2) + plainRow(3, "1,000", "800", "700", "50,000");
  ASSERT_EQ(parse(text), core::kConverted);
  EXPECT_EQ(rowsInUse(), 3);
}

TEST_F(SurvivorshipParse, RowFigures) {
  struct Case {
    const char* name;
    // In the order of the windows: year, premium, loan interest, loan amount, two that are not
    // read, account value, cash value, death benefit.
    std::vector<std::string> fields;  // loan layout, year 1
    int32_t premium, withdrawal, cashValue, accountValue, loan;
  } cases[] = {
      {"new loan net of interest", {"1", "10,000", "1,000", "3,000", "", "", "9,000", "8,000", "1,000,000"},
       10000, 0, 8000, 9000, 2000},
      {"interest above the loan goes onto the premium",
       {"1", "10,000", "3,000", "1,000", "", "", "9,000", "8,000", "1,000,000"}, 12000, 0, 8000, 9000, 0},
      {"negative premium is a withdrawal", {"1", "-500", "", "", "", "", "9,000", "8,000", "1,000,000"}, 0, 500,
       8000, 9000, 0},
      {"withdrawal with loan interest paid", {"1", "-500", "200", "", "", "", "9,000", "8,000", "1,000,000"}, 200,
       500, 8000, 9000, 0},
      {"second value above the first", {"1", "10,000", "", "", "", "", "10,000", "12,000", "1,000,000"}, 10000, 0,
       12000, 12000, 0},
      {"figures in parentheses read as positive", {"1", "(500)", "", "", "", "", "9,000", "8,000", "1,000,000"},
       500, 0, 8000, 9000, 0},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(parse("        " + loanHeading() + "\n" + loanLine(c.fields) + "\n"), core::kConverted) << c.name;
    const core::YearRow& row = record.rows[0];
    // A negative premium is moved to the withdrawal before the net loan is looked at, so interest
    // paid in cash is added to 0: -500 with 200 of interest gives a withdrawal of 500 and a
    // premium of 200. In the other order the two would be netted to -300.
    EXPECT_EQ(row.premium, c.premium) << c.name;
    EXPECT_EQ(row.withdrawal, c.withdrawal) << c.name;
    EXPECT_EQ(row.cashValue, c.cashValue) << c.name;
    // The account value is raised to the cash value when that is higher, so 10,000 and 12,000 are
    // both stored as 12,000.
    EXPECT_EQ(row.accountValue, c.accountValue) << c.name;
    EXPECT_EQ(row.deathBenefit, 1000000) << c.name;
    // Loan less interest, 3,000 - 1,000 = 2,000, is filed when it is not negative. With 1,000 -
    // 3,000 the 2,000 goes onto the premium (10,000 + 2,000) and the entry keeps its cleared 0.
    EXPECT_EQ(loans.entry[0], c.loan) << c.name;
  }
}

TEST_F(SurvivorshipParse, LoansAreFiledByYear) {
  std::string text = "        " + loanHeading() + "\n";
  for (int y = 1; y <= 120; ++y) {
    // The net loan equals the year: 100 + y less 100 of interest. An entry filed one place off
    // would therefore show a wrong number.
    text += loanLine({std::to_string(y), "10,000", "100", std::to_string(100 + y), "", "", "9,000", "8,000",
                      "1,000,000"}) +
            "\n";
  }
  ASSERT_EQ(parse(text), core::kConverted);
  ASSERT_EQ(rowsInUse(), 100);
  EXPECT_EQ(loans.entry[0], 1);
  EXPECT_EQ(loans.entry[4], 5);
  EXPECT_EQ(loans.entry[99], 100);
}

// --- the report text ---------------------------------------------------------

TEST_F(SurvivorshipParse, LinesThatDoNotFitTheBlockAreDroppedAndShorterOnesStillFit) {
  // 256 lines of 254 characters take 65,280 bytes with their LFs. A further
  // 254 would pass the 65,503 bytes the block holds before its terminator;
  // 200 and then 21 characters fit exactly; an empty line no longer does.
  std::string text;
  for (int i = 0; i < 256; ++i) text += std::string(254, 'a') + "\n";
  // After 65,280 bytes, 254 characters and an LF would reach 65,535 and are dropped. 200 and an LF
  // give 65,481, then 21 and an LF give 65,503, just below the block's 65,504. One more LF would
  // take the byte kept for the terminator.
  text += std::string(254, 'b') + "\n" + std::string(200, 'c') + "\n" + std::string(21, 'd') + "\n\n";
  core::PrintFile printFile;
  printFile.file.openMemory(text.data(), text.size(), true);
  parser.loadReportText(printFile);
  const char* report = SurvivorshipParser::reportText();
  ASSERT_NE(report, nullptr);
  ASSERT_EQ(std::strlen(report), 65503u);
  // The kept lines follow the 65,280 bytes directly, 201 + 22 = 223 bytes, so a dropped line
  // leaves no gap.
  EXPECT_EQ(std::string(report + 65280, 223), std::string(200, 'c') + "\n" + std::string(21, 'd') + "\n");
  EXPECT_EQ(std::strchr(report, 'b'), nullptr);
}

TEST_F(SurvivorshipParse, AtMost65535LinesAreRead) {
  // Fill the block nearly full, then let lines that cannot fit run the count
  // up: the 65,535th line is still read and kept, the 65,536th is not.
  std::string text;
  for (int i = 0; i < 257; ++i) text += std::string(254, 'a') + "\n";  // the last of these is dropped
  std::string dropped(60, 'x');  // three of these fit, the rest are dropped
  // Dropped lines count towards the limit too. The 257 lines above and these 65,277 make 65,534,
  // so the next line is the last one read.
  for (int i = 257; i < 65534; ++i) text += dropped + "\n";
  text += "LINE65535\nLINE65536\n";
  core::PrintFile printFile;
  printFile.file.openMemory(text.data(), text.size(), true);
  parser.loadReportText(printFile);
  const char* report = SurvivorshipParser::reportText();
  EXPECT_NE(std::strstr(report, "LINE65535\n"), nullptr);
  // Three lines of 61 bytes bring the block to 65,463, so both ten-byte lines at the end would
  // fit. The second one is therefore left out by the line count and not for lack of room.
  EXPECT_EQ(std::strstr(report, "LINE65536"), nullptr);
}

TEST_F(SurvivorshipParse, TheBlockIsReusedFromItsStart) {
  // The 2,000 empty lines take a byte each and push the labels far behind the end of the second,
  // shorter text. They stay in the block as old bytes, and the terminator written after the new
  // text is what keeps the label search from reaching them.
  std::string first = plainTable(1, 3) + std::string(2000, '\n') + kLabels;
  ASSERT_EQ(parse(first), core::kConverted);
  const char* block = SurvivorshipParser::reportText();
  ASSERT_EQ(record.header.faceAmount, 1000000);
  ASSERT_EQ(parse(plainTable(1, 2)), core::kConverted);
  EXPECT_EQ(SurvivorshipParser::reportText(), block);
  EXPECT_EQ(record.header.faceAmount, 0);  // nothing of the longer file before
  EXPECT_EQ(rowsInUse(), 2);
}

TEST(SurvivorshipOutOfMemory, PromptsOnTheErrorStreamAndWaitsForAKey) {
  dos::FakeKeys keys;
  // The prompt waits for a key, so the fake keys must be in place before the call or the test
  // would wait for a real one.
  dos::setKeys(&keys);
  char* captured = nullptr;
  size_t size = 0;
  FILE* err = open_memstream(&captured, &size);
  reportOutOfMemory(err);
  std::fclose(err);
  std::string text(captured, size);
  std::free(captured);
  // `keys` is local to this test, so the pointer to it has to be withdrawn before it goes out of
  // scope.
  dos::setKeys(nullptr);
  EXPECT_EQ(text, "\n\nInsufficient memory to run converter.\a\n\nPress any key to continue . . .\n\n");
  EXPECT_EQ(keys.reads, 1);
}

void loadWithoutMemory() {
  dos::FakeKeys keys;
  dos::setKeys(&keys);
  // Planned before the load, because loadReportText asks for its block at the first call. The
  // program ends there, so the print file is never read and the fake keys need not be taken back.
  host::planFault(host::FaultOp::allocate, 1, ENOMEM);
  std::string text = plainHeading();
  core::PrintFile printFile;
  printFile.file.openMemory(text.data(), text.size(), true);
  SurvivorshipParser parser;
  parser.loadReportText(printFile);
}

TEST(SurvivorshipOutOfMemoryDeathTest, NoBlockEndsTheProgramWithStatus1) {
  // A fresh process, so the block has not been taken yet.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The pattern is matched against what the child process writes to stderr, the stream
  // loadReportText hands to reportOutOfMemory. The status must be exactly 1; an ending by a signal
  // would fail the test.
  EXPECT_EXIT(loadWithoutMemory(), ::testing::ExitedWithCode(1), "Insufficient memory to run converter\\.");
}

}  // namespace
}  // namespace qvx::surv
