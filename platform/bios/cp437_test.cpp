// Text between UTF-8 and code page 437 cells: which bytes count as UTF-8,
// the cells and stand-ins characters become, and the way back.
#include "platform/bios/cp437.h"

#include <gtest/gtest.h>

namespace qvx::bios {
namespace {

TEST(Cp437Text, OnlyWellFormedUtf8WithAMultiByteCharacterCountsAsUtf8) {
  struct Case {
    const char* bytes;
    bool utf8;
  } cases[] = {
      {"Plain ASCII, read the same either way", false},
      {"Caf\xC3\xA9 M\xC3\xBCller", true},
      {"Caf\x82 M\x81ller", false},               // code page 437
      {"\xC9\xCD\xCD\xBB", false},                // code page 437 frame pieces
      {"\xC0\xAF", false},                        // overlong "/"
      {"\xE0\x80\xAF", false},                    // overlong, three bytes
      {"\xED\xA0\x80", false},                    // a surrogate
      {"\xF4\x90\x80\x80", false},                // past U+10FFFF
      {"ends inside \xC3", false},                // cut short
      {"\xE2\x94\x80 \xF0\x9F\x98\x80", true},    // box drawing and an emoji
      {"\xEF\xBB\xBFHeading", true},              // a byte order mark
  };
  for (const Case& c : cases) EXPECT_EQ(isUtf8Text(c.bytes), c.utf8) << c.bytes;
}

TEST(Cp437Text, EachCharacterBecomesItsCellOrAStandIn) {
  struct Case {
    const char* utf8;
    const char* cells;
  } cases[] = {
      {"Prospects \xE2\x80\x94 Caf\xC3\xA9 M\xC3\xBCller", "Prospects - Caf\x82 M\x81ller"},
      {"Se\xC3\xB1or \xC3\x9F \xC2\xBD", "Se\xA4or \xE1 \xAB"},
      {"\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97\xE2\x94\x82\xE2\x96\x91", "\xC9\xCD\xBB\xB3\xB0"},
      {"\xE2\x98\xBA\xE2\x99\xA5\xE2\x8C\x82", "\x01\x03\x7F"},         // the control-range glyphs
      {"S\xC3\xA3o Jo\xC3\xA3o \xC5\x81\xC3\xB3""d\xC5\xBA", "Sao Joao L\xA2""dz"},  // ó is in the code page
      {"\xE2\x80\x9CQuoted\xE2\x80\x9D \xE2\x80\x98it\xE2\x80\x99s\xE2\x80\x99", "\"Quoted\" 'it's'"},
      {"Wait\xE2\x80\xA6 \xE2\x82\xAC""5 \xC2\xA9", "Wait... EUR5 (C)"},
      {"\xF0\x9F\x98\x80 \xE4\xB8\xAD", "? ?"},
      {"Cafe\xCC\x81", "Cafe"},                 // a combining accent falls away
      {"Pa\xC2\xB8""e \xC3\xA7""a", "Pae \x87""a"},  // so does a spacing cedilla; with its letter it is one
      {"\xEF\xBB\xBFHeading", "Heading"},
      {"tab\there", "tab\there"},
      {"bad \xFF byte", "bad ? byte"},
  };
  for (const Case& c : cases) EXPECT_EQ(utf8ToCp437(c.utf8), c.cells) << c.utf8;
}

// A menu file's fields are cut at commas before their text becomes cells: a
// character that became a comma would show a separator the file never had.
TEST(Cp437Text, NoCharacterButTheCommaBecomesAComma) {
  for (uint32_t cp = 0x80; cp <= 0x10FFFF; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    char utf8[4];
    size_t n = 0;
    if (cp < 0x800) {
      utf8[n++] = static_cast<char>(0xC0 | (cp >> 6));
    } else if (cp < 0x10000) {
      utf8[n++] = static_cast<char>(0xE0 | (cp >> 12));
      utf8[n++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    } else {
      utf8[n++] = static_cast<char>(0xF0 | (cp >> 18));
      utf8[n++] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      utf8[n++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    }
    utf8[n++] = static_cast<char>(0x80 | (cp & 0x3F));
    ASSERT_EQ(utf8ToCp437(std::string_view(utf8, n)).find(','), std::string::npos) << std::hex << "U+" << cp;
  }
}

TEST(Cp437Text, EveryCellComesBackFromTheUtf8ItIsShownAs) {
  for (int code = 1; code < 256; ++code) {
    const std::string cell(1, static_cast<char>(code));
    const std::string shown = cp437ToUtf8Text(cell);
    EXPECT_EQ(utf8ToCp437(shown), cell) << code;
    EXPECT_EQ(shown.find_first_of(std::string("\x1B\x07\x08\x0D\x0A\x7F", 6)), std::string::npos)
        << "no control byte reaches a terminal: " << code;
  }
  EXPECT_EQ(cp437ToUtf8Text(std::string("A\0B", 3)), "A B");
}

}  // namespace
}  // namespace qvx::bios
