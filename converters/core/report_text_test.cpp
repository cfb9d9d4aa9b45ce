// The text clean-ups and the reading and rounding of amounts.
#include "converters/core/report_text.h"

#include <gtest/gtest.h>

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
