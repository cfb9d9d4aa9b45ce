// Formatted reads with the C input rules, and fields that never spill.
#include "converters/core/formatted_scan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "converters/core/report_text.h"

namespace qvx::core {
namespace {

TEST(ScanFormatted, ReadsTheReportPatterns) {
  char name[36] = {};
  char amount[32] = {};
  const char* line = "PREPARED FOR: JOHN Q PUBLIC                     INITIAL DEATH BENEFIT: $100,000";
  ASSERT_EQ(scanFormatted(line, "%*14c%30c INITIAL DEATH BENEFIT: %s", {into(name), into(amount)}), 2);
  EXPECT_EQ(std::string(name), std::string(line + 14, 30));
  EXPECT_STREQ(amount, "$100,000");

  char sex[8] = {}, risk[11] = {}, premium[16] = {};
  int16_t age = 0;
  ASSERT_EQ(scanFormatted("MALE AGE 45 STANDARD   SINGLE PREMIUM 25,000", "%s AGE %d%*1c%10c SINGLE PREMIUM %s",
                          {into(sex), into(age), into(risk), into(premium)}),
            4);
  EXPECT_STREQ(sex, "MALE");
  EXPECT_EQ(age, 45);
  EXPECT_EQ(std::string(risk, 10), "STANDARD  ");
  EXPECT_STREQ(premium, "25,000");

  double rate = 0;
  EXPECT_EQ(scanFormatted(" INTEREST OF 8.25% AND", " INTEREST OF %lf%%", {into(rate)}), 1);
  EXPECT_DOUBLE_EQ(rate, 8.25);

  int16_t a = 0, y = 0;
  Int32LE outlay{}, cash{}, death{};
  EXPECT_EQ(scanFormatted(" 46   1   -5000  10 20 30   4800 100000 ", "%d %d %ld %*ld %*ld %*ld %ld %ld ",
                          {into(a), into(y), into(outlay), into(cash), into(death)}),
            5);
  EXPECT_EQ(int32_t{outlay}, -5000);
  EXPECT_EQ(int32_t{death}, 100000);
}

TEST(ScanFormatted, StopsAtTheFirstMismatchAndCountsWhatItStored) {
  int16_t a = -1, b = -1;
  struct Case {
    const char* text;
    int count;
  } cases[] = {
      {"12 34", 2}, {"12 x", 1}, {"x 12", 0}, {"", 0}, {"12", 1}, {"-", 0}, {"+5 -6", 2},
  };
  for (const Case& c : cases) EXPECT_EQ(scanFormatted(c.text, "%d %d", {into(a), into(b)}), c.count) << c.text;
  EXPECT_EQ(scanFormatted("MALE AGE", "%s AGE %d", {intoText(nullptr, 0), into(a)}), 0);
  EXPECT_EQ(scanFormatted("5%", "%d%%", {into(a)}), 1);
  EXPECT_EQ(scanFormatted("5 %", "%d%%", {into(a)}), 1);  // stops at the blank: still one item
}

TEST(ScanFormatted, LongWordsAreCutNeverSpilled) {
  struct Fields {
    char sex[8];
    char risk[11];
    char guard[4];
  } f;
  std::memset(&f, '#', sizeof f);
  int16_t age = 0;
  EXPECT_EQ(scanFormatted("UNISEXUAL AGE 40 PREFERRED-NONSMOKER", "%s AGE %d %s",
                          {into(f.sex), into(age), into(f.risk)}),
            3);
  EXPECT_STREQ(f.sex, "UNISEXU");
  EXPECT_EQ(age, 40);
  EXPECT_STREQ(f.risk, "PREFERRED-");
  EXPECT_EQ(std::string(f.guard, 4), "####");
  char small[4];
  std::memset(small, '#', sizeof small);
  EXPECT_EQ(scanFormatted("abcdefgh", "%6c", {into(small)}), 1);
  EXPECT_EQ(std::string(small, 4), "abcd");
  // A text that ends first gives what it has; nothing left is a mismatch.
  std::memset(small, '#', sizeof small);
  EXPECT_EQ(scanFormatted("abc", "%6c", {into(small)}), 1);
  EXPECT_EQ(std::string(small, 4), "abc#");
  EXPECT_EQ(scanFormatted("", "%6c", {into(small)}), 0);
  char name[36] = {};
  EXPECT_EQ(scanFormatted("PREPARED FOR: ROBERT", "%*14c%30c INITIAL DEATH BENEFIT: %s", {into(name), into(small)}), 1);
  EXPECT_STREQ(name, "ROBERT");
  EXPECT_EQ(scanFormatted("PREPARED FOR: ", "%*14c%30c", {into(name)}), 0);
}

// "%lf" reads its number text with strtod, correctly rounded, as the C
// library's scanf did, and takes only the decimal forms of that text: a
// replacement by the digit-by-digit reading of amounts, or by strtod on the
// raw text, would change these.
TEST(ScanFormatted, RealsAreCorrectlyRoundedAndOnlyDecimal) {
  struct Case {
    const char* text;
    const char* format;
    int count;
    double value;  // when read
  } cases[] = {
      {"0.3", "%lf", 1, 0x1.3333333333333p-2},  // digit by digit: ...334p-2
      {"1234567.89", "%lf", 1, 0x1.2d687e3d70a3dp+20},
      {"12345678901234567890", "%lf", 1, 0x1.56a95319d63e1p+63},
      {"1e23", "%lf", 1, 0x1.52d02c7e14af6p+76},
      {"1e400", "%lf", 1, HUGE_VAL},
      {"1e-400", "%lf", 1, 0},
      {"1.5e", "%lf", 1, 1.5},     // an exponent needs digits
      {"0x1p3", "%lf", 1, 0},      // strtod alone: 8
      {"inf", "%lf", 0, 0},        // strtod alone: infinity
      {"nan", "%lf", 0, 0},
      {"1.2345", "%3lf", 1, 1.2},  // the width counts the point
  };
  for (const Case& c : cases) {
    double value = -1;
    EXPECT_EQ(scanFormatted(c.text, c.format, {into(value)}), c.count) << c.text;
    if (c.count == 1) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
  // The rate of a report line in thousandths: 581 here, where the reading
  // of amounts gives 580.
  double rate = 0;
  ASSERT_EQ(scanFormatted(" INTEREST OF 0.5805%", " INTEREST OF %lf%%", {into(rate)}), 1);
  EXPECT_EQ(roundToWhole(rate * 1000), 581);
}

TEST(ScanFormatted, IntegersKeepTheirLowBitsAndTypesMustMatch) {
  int16_t small = 0;
  int32_t big = 0;
  EXPECT_EQ(scanFormatted("70000", "%d", {into(small)}), 1);
  EXPECT_EQ(small, static_cast<int16_t>(70000 - 65536));
  EXPECT_EQ(scanFormatted("99999999999", "%ld", {into(big)}), 1);
  EXPECT_EQ(scanFormatted("12", "%ld", {into(small)}), 0);
  EXPECT_EQ(scanFormatted("12", "%d", {into(big)}), 0);
  EXPECT_EQ(scanFormatted("12 13", "%d %d", {into(small)}), 1);  // more conversions than targets
}

}  // namespace
}  // namespace qvx::core
