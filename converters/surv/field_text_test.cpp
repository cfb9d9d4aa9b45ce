// The survivorship parser's field helpers: number text, field copies, names
// in mixed case.
#include "converters/surv/field_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace qvx::surv {
namespace {

TEST(ExtractNumberText, KeepsTheNumberAndItsSignsOnly) {
  struct Case {
    const char* source;
    size_t n;
    const char* text;
  } cases[] = {
      {"$1,250,000.00", 255, "1250000.00"},
      {"8.50% and more", 10, "8.50"},
      {"-1,234", 10, "-1234"},
      {"(1,234)", 10, "1234"},
      {"   42   17", 10, "42"},     // a blank after the digits ends the number
      {"---.--", 10, "---.--"},     // no digits: only the signs and points
      {"  NONE", 10, ""},
      {"12\n34", 10, "12"},         // the line's end stops the scan
      {"  \n34", 10, ""},
      {"12345678", 5, "12345"},     // at most n characters
      {"1\f2", 10, "1"},
      {"7.75%.", 10, "7.75"},
      {"1-2", 10, "1-2"},
  };
  for (const Case& c : cases) {
    char dest[256];
    std::memset(dest, 'x', sizeof dest);
    EXPECT_STREQ(extractNumberText(dest, c.source, c.n), c.text) << c.source;
  }
}

TEST(NumberText, ReadsAsTheRunTimeReadsIntegers) {
  EXPECT_EQ(numberTextToInt32("1250000.00"), 1250000);  // cents dropped, not rounded
  EXPECT_EQ(numberTextToInt32("-1234"), -1234);
  EXPECT_EQ(numberTextToInt32("---.--"), 0);
  EXPECT_EQ(numberTextToInt32(""), 0);
  EXPECT_EQ(numberTextToInt32("4294967297"), 1);  // low 32 bits, no overflow trap
  EXPECT_EQ(numberTextToInt16("62"), 62);
  EXPECT_EQ(numberTextToInt16("-.5"), 0);
  EXPECT_EQ(numberTextToInt16("65537"), 1);
}

TEST(CopyFieldText, StopsBeforeTheLineEndAndAtTheLimit) {
  struct Case {
    const char* source;
    size_t n;
    const char* text;
  } cases[] = {
      {"JOHN DOE\nNEXT", 32, "JOHN DOE"},
      {"JOHN\fDOE", 32, "JOHN"},
      {"ABCDEFGHIJ", 4, "ABCD"},
      {"", 32, ""},
  };
  for (const Case& c : cases) {
    char dest[33];
    std::memset(dest, 'x', sizeof dest);
    EXPECT_STREQ(copyFieldText(dest, c.source, c.n), c.text) << c.source;
  }
}

TEST(CapitalizeName, PutsNamesInMixedCase) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"JOHN O'NEIL-SMITH & MARY MCDONALD", "John O'Neil-Smith & Mary McDonald"},
      {"MCDONALD MCKAY", "McDonald McKay"},
      {"2ND", "2Nd"},
      {"nonsmoker", "Nonsmoker"},
      {"J.R. VAN\x82" "DYKE", "J.R. Van\x82" "Dyke"},  // any non-letter byte starts a word
      {"MC", "Mc"},
      {"", ""},
  };
  for (const Case& c : cases) {
    std::string text = c.in;
    EXPECT_STREQ(capitalizeName(text.data()), c.out) << c.in;
  }
}

}  // namespace
}  // namespace qvx::surv
