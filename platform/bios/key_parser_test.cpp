// Terminal bytes to PC keystrokes: the sequence table, the lone Esc on both
// sides of its wait, UTF-8, and input that is not a key.
#include "platform/bios/key_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qvx::bios {
namespace {

// Feeds `bytes` at `atMs`, then lets `quietMs` pass without input.
std::vector<Keystroke> parse(KeyParser& p, const std::string& bytes, int64_t atMs = 0, int64_t quietMs = 50) {
  for (char c : bytes) p.feed(static_cast<uint8_t>(c), atMs);
  p.idle(atMs + quietMs);
  std::vector<Keystroke> keys;
  for (Keystroke k; p.next(k);) keys.push_back(k);
  return keys;
}

std::vector<Keystroke> parse(const std::string& bytes) {
  KeyParser p;
  return parse(p, bytes);
}

TEST(KeyParserTest, EverySequenceOfTheTable) {
  struct Case {
    const char* bytes;
    uint8_t scan;
  } cases[] = {
      // xterm (normal and application cursor mode)
      {"\x1b[A", kScanUp}, {"\x1b[B", kScanDown}, {"\x1b[C", kScanRight}, {"\x1b[D", kScanLeft},
      {"\x1b[H", kScanHome}, {"\x1b[F", kScanEnd}, {"\x1bOA", kScanUp}, {"\x1bOB", kScanDown},
      {"\x1bOC", kScanRight}, {"\x1bOD", kScanLeft}, {"\x1bOH", kScanHome}, {"\x1bOF", kScanEnd},
      // VT220 editing keys
      {"\x1b[1~", kScanHome}, {"\x1b[2~", kScanInsert}, {"\x1b[3~", kScanDelete}, {"\x1b[4~", kScanEnd},
      {"\x1b[5~", kScanPgUp}, {"\x1b[6~", kScanPgDn},
      // rxvt
      {"\x1b[7~", kScanHome}, {"\x1b[8~", kScanEnd},
      // function keys: xterm, VT220, Linux console
      {"\x1bOP", 0x3B}, {"\x1bOS", 0x3E}, {"\x1b[15~", 0x3F}, {"\x1b[17~", 0x40}, {"\x1b[21~", 0x44},
      {"\x1b[11~", 0x3B}, {"\x1b[[A", 0x3B}, {"\x1b[[E", 0x3F},
      // modifiers are dropped
      {"\x1b[1;5A", kScanUp}, {"\x1b[1;2H", kScanHome}, {"\x1b[5;5~", kScanPgUp}, {"\x1b[1;3P", 0x3B},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse(c.bytes), std::vector<Keystroke>{extendedKey(c.scan)}) << c.bytes + 1;
  }
}

TEST(KeyParserTest, CharactersAndControlKeys) {
  struct Case {
    std::string bytes;
    std::vector<Keystroke> keys;
  } cases[] = {
      {"a", {'a'}},
      {"\r", {13}},
      {"\n", {10}},
      {"\x02\x06", {2, 6}},           // Ctrl-B, Ctrl-F: raw mode makes them keys
      {"\x03", {3}},                   // Ctrl-C too
      {"\x7f", {0x0E08}},              // DEL is the PC's Backspace
      {std::string(1, '\0'), {0x0300}},  // Ctrl-@
      {"\xc3\xa9", {0x82}},            // é
      {"\xe2\x95\x94", {0xC9}},        // ╔
      {"\xc2\xa0", {0xFF}},            // no-break space
      {"\xe2\x82\xac", {}},            // € is not in code page 437
      {"\xe0\x82\xa0", {}},            // an overlong form of U+00A0
      {"\xc3x", {'x'}},                // a truncated character is dropped
      {"\x80\xff", {}},                // bytes that begin nothing
      {"\x1b[99~\x1b[?1;2c\x1b[200~", {}},  // sequences that are no key
      {"\x1b[1;5Ax", {extendedKey(kScanUp), 'x'}},
  };
  for (const Case& c : cases) EXPECT_EQ(parse(c.bytes), c.keys) << c.bytes;
}

TEST(KeyParserTest, ALoneEscWaitsFiftyMilliseconds) {
  KeyParser p;
  p.feed(0x1B, 1000);
  EXPECT_TRUE(p.holding());
  EXPECT_EQ(p.deadline(), 1050);
  p.idle(1049);
  EXPECT_TRUE(p.empty());
  p.idle(1050);
  Keystroke k = 0;
  ASSERT_TRUE(p.next(k));
  EXPECT_EQ(k, kEscKeystroke);
  EXPECT_FALSE(p.holding());

  // A sequence whose bytes arrive within the wait is one key, however slowly.
  p.feed(0x1B, 2000);
  p.feed('[', 2049);
  p.feed('A', 2098);
  ASSERT_TRUE(p.next(k));
  EXPECT_EQ(k, extendedKey(kScanUp));
  EXPECT_TRUE(p.empty());

  // A byte after the wait: the Esc stood alone, the byte is a key of its own.
  p.feed(0x1B, 3000);
  p.feed('[', 3050);
  p.idle(3100);
  std::vector<Keystroke> keys;
  while (p.next(k)) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<Keystroke>{kEscKeystroke, '['}));
}

TEST(KeyParserTest, EscFollowedByWhatStartsNoSequence) {
  struct Case {
    std::string bytes;
    std::vector<Keystroke> keys;
  } cases[] = {
      {"\x1b\x1b", {kEscKeystroke, kEscKeystroke}},
      {"\x1bx", {kEscKeystroke, 'x'}},
      {"\x1b\r", {kEscKeystroke, 13}},
      {"\x1bO\r", {kEscKeystroke, 'O', 13}},
      {"\x1b[\x1b[B", {kEscKeystroke, '[', extendedKey(kScanDown)}},
      {"\x1b[12", {}},  // cut short and never finished: dropped
  };
  for (const Case& c : cases) EXPECT_EQ(parse(c.bytes), c.keys) << c.bytes.substr(1);
}

TEST(KeyParserTest, OverlongSequencesAndFloodsStayBounded) {
  // A sequence longer than any key is skipped to its final byte.
  std::string longCsi = "\x1b[" + std::string(100, '1') + "~z";
  EXPECT_EQ(parse(longCsi), std::vector<Keystroke>{'z'});

  // Twenty keys without reading: the buffer keeps the first sixteen.
  KeyParser p;
  std::vector<Keystroke> keys = parse(p, std::string(20, 'k'));
  EXPECT_EQ(keys.size(), 16u);

  // A clock that goes back does not end the wait.
  p.feed(0x1B, 500);
  p.idle(100);
  EXPECT_TRUE(p.holding());
  p.idle(INT64_MAX);
  EXPECT_FALSE(p.holding());
  p.feed(0x1B, INT64_MAX);
  EXPECT_EQ(p.deadline(), INT64_MAX);
}

}  // namespace
}  // namespace qvx::bios
