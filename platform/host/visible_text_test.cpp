// Control characters made visible for a terminal, and kept for a pipe.
#include "platform/host/visible_text.h"

#include <gtest/gtest.h>

#include <pty.h>
#include <string>
#include <unistd.h>

namespace qvx::host {
namespace {

// Tables of inputs and expected results pin down the decoder, the shell quoting and the hex form,
// each on plain strings. The last test then checks the choice between raw and rewritten text with
// real streams: a pseudo-terminal and a pipe.
TEST(VisibleText, Utf8SequencesAreTakenOnlyWhenWellFormed) {
  struct Case {
    std::string bytes;
    size_t length;  // 0: no sequence starts here
    uint32_t codePoint;
  } cases[] = {
      {"A", 1, 'A'},
      {"\xc3\xa9", 2, 0xE9},
      {"\xe2\x82\xac", 3, 0x20AC},
      {"\xf0\x9f\x98\x80", 4, 0x1F600},
      {"\xc2\x9b", 2, 0x9B},  // a C1 control, well formed
      {"\x80", 0, 0},          // a stray continuation byte
      {"\xc0\xaf", 0, 0},      // overlong "/"
      {"\xe0\x80\xaf", 0, 0},  // overlong too
      {"\xed\xa0\x80", 0, 0},  // a surrogate
      {"\xf4\x90\x80\x80", 0, 0},  // beyond U+10FFFF
      {"\xe2\x82", 0, 0},      // cut short
      {"\xc3(", 0, 0},
      {"\xff", 0, 0},
  };
  for (const Case& c : cases) {
    // The trace goes through visibleLine, so a failing case prints its raw bytes readably.
    SCOPED_TRACE(visibleLine(c.bytes));
    uint32_t codePoint = 0;
    EXPECT_EQ(utf8Sequence(c.bytes, 0, codePoint), c.length);
    // A refused sequence has no code point to compare.
    if (c.length != 0) {
      EXPECT_EQ(codePoint, c.codePoint);
    }
  }
}

// A hex escape in a literal takes every hex digit after it, so "\xc2\x9b" and "2J" are separate
// literals; joined, the 2 would be read into the escape. The name with a NUL needs its length of
// 5, or the string would end at the NUL.
TEST(VisibleText, NamesAreQuotedAsForAShellOnlyWhenTheyHoldControls) {
  struct Case {
    std::string name;
    std::string quoted;
  } cases[] = {
      {"C_AUTO_C.ADV", "C_AUTO_C.ADV"},
      {"it's here/Ré sumé", "it's here/Ré sumé"},  // no control: as it stands
      {"C:\\ZEPH\\OUT\\*.TXT", "C:\\ZEPH\\OUT\\*.TXT"},
      {"A\033]2;X\a", "'A'$'\\033'']2;X'$'\\a'"},
      {"\033[31m", "$'\\033''[31m'"},
      {"tab\there\n", "'tab'$'\\t''here'$'\\n'"},
      {"it's\r", "'it'\\''s'$'\\r'"},
      {"del\x7f", "'del'$'\\177'"},
      {"csi\xc2\x9b" "2J", "'csi'$'\\302\\233''2J'"},  // C1 control as UTF-8
      {"latin1 \xe9t\xe9", "'latin1 '$'\\351''t'$'\\351'"},
      {std::string("nul\0!", 5), "'nul'$'\\000''!'"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quoted);
    EXPECT_EQ(quotedName(c.name), c.quoted);
  }
}

// A well-formed C1 control is shown as both its bytes, while the euro sign passes whole: escaping
// goes by character, output by byte.
TEST(VisibleText, LinesShowEachControlByteAndKeepTabs) {
  struct Case {
    std::string line;
    std::string shown;
  } cases[] = {
      {"  1   1,200   100,000", "  1   1,200   100,000"},
      {"\033E\033&l1O  VANTOR", "\\x1bE\\x1b&l1O  VANTOR"},
      {"col\tcol", "col\tcol"},
      {"page end\f", "page end\\x0c"},
      {"hidden\rshown", "hidden\\x0dshown"},
      {"\xc4\xc4\xc4 box", "\\xc4\\xc4\\xc4 box"},  // code page 437 box drawing is no UTF-8
      {"\xc2\x9b" "2J", "\\xc2\\x9b2J"},
      {"café \xe2\x82\xac", "café \xe2\x82\xac"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(visibleLine(c.line), c.shown);
  }
}

TEST(VisibleText, OnlyATerminalGetsTheVisibleForm) {
  const std::string name = "A\033]2;X\a";
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  // The stream takes over the slave descriptor, so fclose closes it and only the master is closed
  // by hand.
  FILE* terminal = fdopen(slave, "w");
  ASSERT_NE(terminal, nullptr);
  EXPECT_TRUE(isTerminal(terminal));
  EXPECT_EQ(nameFor(terminal, name), quotedName(name));
  EXPECT_EQ(lineFor(terminal, name), visibleLine(name));
  std::fclose(terminal);
  close(master);

  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // Likewise, the write end belongs to the stream from here on, leaving only fds[0] to close.
  FILE* piped = fdopen(fds[1], "w");
  ASSERT_NE(piped, nullptr);
  EXPECT_FALSE(isTerminal(piped));
  EXPECT_EQ(nameFor(piped, name), name);
  EXPECT_EQ(lineFor(piped, name), name);
  std::fclose(piped);
  close(fds[0]);
  EXPECT_FALSE(isTerminal(nullptr));
}

}  // namespace
}  // namespace qvx::host
