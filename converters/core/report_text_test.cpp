// The text clean-ups and the reading and rounding of amounts.
#include "converters/core/report_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace qvx::core {
namespace {

TEST(TextHelpers, TrimCollapseStripBlank) {
  struct Case {
    const char* in;
    const char* trimmed;
  } trims[] = {
      {"  TITLE  \f", "TITLE"}, {"     ", ""}, {"\f", ""}, {"\tA\r", "A"},
      {"A\x80\xfe", "A"}, {"\x80" "A", "\x80" "A"}, {"", ""},
  };
  for (const Case& c : trims) {
    std::string s = c.in;
    EXPECT_STREQ(trimText(s.data()), c.trimmed) << c.in;
  }
  char heading[] = "E     YR  PREMIUM\t\tVALUE  x";
  EXPECT_STREQ(collapseBlanks(heading), "E YR PREMIUM\t\tVALUE x");
  char single[] = "E YR";
  EXPECT_STREQ(collapseBlanks(single), "E YR");
  char amount[] = "1,234,567";
  EXPECT_STREQ(stripChars(amount, ","), "1234567");
  char face[] = " $1,000 ";
  EXPECT_STREQ(stripChars(face, " ,$"), "1000");

  EXPECT_EQ(isBlankLine(""), 1);
  EXPECT_EQ(isBlankLine(" \t\f\r\x80\xff"), 1);
  EXPECT_EQ(isBlankLine("   \nX"), 1);
  EXPECT_EQ(isBlankLine("  ."), 0);
  EXPECT_EQ(isBlankLine("\x7f"), 0);
}

TEST(Numbers, RoundHalfAwayFromZeroAndReadLikeAtof) {
  struct Case {
    double in;
    int32_t out;
  } rounds[] = {
      {2.5, 3}, {-2.5, -3}, {2.49, 2}, {8.25 * 1000, 8250}, {99999.5, 100000}, {0, 0},
      {1e12, INT32_MAX}, {-1e12, INT32_MIN},
  };
  for (const Case& c : rounds) EXPECT_EQ(roundToWhole(c.in), c.out) << c.in;
  struct Text {
    const char* in;
    double out;
  } texts[] = {
      {"1234567", 1234567}, {"  -5000", -5000}, {"8.25%", 8.25}, {"1.5e3x", 1500},
      {"1e", 1}, {"$100", 0}, {"", 0}, {".5", 0.5}, {"-.", 0}, {"+7", 7},
  };
  for (const Text& t : texts) EXPECT_DOUBLE_EQ(readNumber(t.in), t.out) << t.in;
}

// Amounts are built digit by digit, as the original run time built them,
// not read correctly rounded: at the last place the two differ, and so can
// the whole units a parser rounds to. Each text here reads otherwise through
// strtod or from_chars (given beside it), and rounds otherwise through
// lround.
TEST(Numbers, AmountsKeepTheirDigitByDigitArithmetic) {
  const std::string manyDigits(309, '1');
  struct Text {
    std::string in;
    double out;
  } texts[] = {
      {"0.3", 0x1.3333333333334p-2},                   // correctly rounded: ...333p-2
      {"1.15", 0x1.2666666666667p+0},                  // ...666p+0
      {"1234567.89", 0x1.2d687e3d70a3ep+20},           // ...a3dp+20
      {"12345678901234567890", 0x1.56a95319d63e2p+63},  // ...3e1p+63
      {manyDigits, 0x1.3c747785b50b6p+1023},           // ...0b2p+1023
      {"1e23", 0x1.52d02c7e14af7p+76},                 // ...af6p+76: the power is multiplied in
      {"1e400", HUGE_VAL},
      {"-1e400", -HUGE_VAL},
      {"1e-400", 0},
      {"1e-99999", 0},
  };
  for (const Text& t : texts) EXPECT_EQ(readNumber(t.in.c_str()), t.out) << t.in.substr(0, 24);
  // Zero times an exponent beyond the range is no number at all; it rounds to 0.
  EXPECT_TRUE(std::isnan(readNumber("0e400")));
  EXPECT_EQ(roundToWhole(readNumber("0e400")), 0);

  struct Whole {
    const char* in;
    double scale;
    int32_t out;
  } wholes[] = {
      {"0.5805", 1000, 580},              // a rate in thousandths; correctly rounded: 581
      {"2098535.4999999999", 1, 2098535},  // correctly rounded: 2098535.5, so 2098536
      {"1e400", 1, INT32_MAX},
      {"-1e400", 1, INT32_MIN},
  };
  for (const Whole& w : wholes) EXPECT_EQ(roundToWhole(readNumber(w.in) * w.scale), w.out) << w.in;
  // Half is added before the cut, so the double below one half rounds up.
  EXPECT_EQ(roundToWhole(0.49999999999999994), 1);  // lround: 0
  EXPECT_EQ(roundToWhole(-0.49999999999999994), -1);
}

TEST(CopyLimited, FillsWithZerosAndLeavesNoTerminatorWhenFull) {
  char field[8];
  std::memset(field, '#', sizeof field);
  copyLimited(field, "Joint");
  EXPECT_EQ(std::string(field, 8), std::string("Joint\0\0\0", 8));
  copyLimited(field, "Survivorship");
  EXPECT_EQ(std::string(field, 8), "Survivor");
}

}  // namespace
}  // namespace qvx::core
