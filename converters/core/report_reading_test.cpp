// The line reader and the text helpers on the inputs print files really hold.
#include "converters/core/report_reading.h"

#include <gtest/gtest.h>

#include <cstring>

#include <random>
#include <string>
#include <vector>

#include "platform/dos/console_keys.h"
#include "platform/host/clock.h"
#include "tests/support/test_support.h"

namespace qvx::core {
namespace {

// Checks the line reader and the text, number, wait and copy helpers, mostly with tables of inputs
// and expected results. The line tests go through lines(), which reads bytes from memory until the
// reader returns 0 and can collect the echo. The long random test also reads the same bytes from a
// file and compares both results with modelLines, a separate statement of the rules. The wait
// tests put a fake clock and fake keys in place before each test and take them out afterwards, so
// they need no real keyboard or timer.
std::vector<std::string> lines(const std::string& bytes, size_t bufferSize = 256, std::string* echo = nullptr) {
  PrintFile f;
  f.file.openMemory(bytes.data(), bytes.size(), true);
  char* echoText = nullptr;
  size_t echoSize = 0;
  FILE* echoFile = echo ? open_memstream(&echoText, &echoSize) : nullptr;
  f.echo = echoFile;
  std::vector<std::string> out;
  // The eight spare '#' bytes lie past the size given to the reader; the first of them must
  // survive every call.
  std::vector<char> buf(bufferSize + 8, '#');
  while (readReportLine(buf.data(), bufferSize, f) == 1) {
    EXPECT_EQ(buf[bufferSize], '#') << "wrote past the buffer";
    out.push_back(buf.data());
  }
  // Asking again at the end must give 0 again. With an echo set, this call writes a second
  // "<<EOF>>".
  EXPECT_EQ(readReportLine(buf.data(), bufferSize, f), 0);
  if (echoFile) {
    // The stream must be closed before its text is used: closing brings echoText and echoSize up
    // to date. The memory then belongs to the caller, who frees it.
    std::fclose(echoFile);
    *echo = std::string(echoText, echoSize);
    std::free(echoText);
  }
  return out;
}

using Lines = std::vector<std::string>;

TEST(ReadReportLine, SplitsLikeAPrinterDriverWould) {
  // The zero byte case passes its length, since a string built from the literal alone would stop
  // at the zero.
  struct Case {
    std::string in;
    Lines out;
  } cases[] = {
      {"a\n\nb\n", {"a", "", "b"}},
      {"last line without LF", {"last line without LF"}},
      {"\fHEADING\n", {"\f", "HEADING"}},
      {"row\ftext\n", {"row\f", "text"}},
      {"ABC\b_\n", {"ABC", "_"}},
      {"\b\bstart\n", {"start"}},
      {std::string("a\0b\n", 4), {"a b"}},
      {"a\r\nb\tc\n", {"a", "b\tc"}},
      {"\x80\xff\n", {"\x80\xff"}},
      {"x\x1Ahidden\n", {"x"}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(lines(c.in), c.out) << c.in;
}

TEST(ReadReportLine, DropsTheRestOfAnOverlongLine) {
  std::string longLine(600, 'x');
  EXPECT_EQ(lines(longLine + "\nnext\n", 256), (Lines{std::string(255, 'x'), "next"}));
  // The form feed is the seventh byte, beyond the three that fit, so it is not stored but still
  // ends the line.
  EXPECT_EQ(lines("abcdef\fgh\n", 4), (Lines{"abc", "gh"}));
  // A buffer of one byte holds only the terminator, yet the line is read whole and counts as one
  // line.
  EXPECT_EQ(lines("abc\n", 1), (Lines{""}));
}

// The rules one byte at a time, as a model of what the reader must give:
// text mode first (CR LF reads as LF, Ctrl-Z ends the file), then the line
// rules, then the cut to the buffer.
Lines modelLines(const std::string& bytes, size_t bufferSize) {
  std::string text;
  for (size_t i = 0; i < bytes.size() && bytes[i] != '\x1A'; ++i) {
    // A CR is dropped only right before an LF; a CR alone or at the very end is kept as text.
    if (bytes[i] != '\r' || i + 1 == bytes.size() || bytes[i + 1] != '\n') text += bytes[i];
  }
  Lines out;
  std::string line;
  bool any = false;
  auto finish = [&] {
    // The cut is made only here, so the backspace rule sees the uncut line, as the reader's count
    // does. bufferSize must be at least 1, or the subtraction wraps.
    out.push_back(line.substr(0, bufferSize - 1));
    line.clear();
    any = false;
  };
  for (char c : text) {
    any = true;
    if (c == '\n') {
      finish();
    } else if (c == '\f') {
      line += c;
      finish();
    } else if (c == '\b') {
      if (!line.empty()) finish();
    } else {
      line += c == 0 ? ' ' : c;
    }
  }
  // Gives the last line without an LF. Backspaces alone at the end also count as read and give an
  // empty line.
  if (any) finish();
  return out;
}

// The reader takes runs of plain bytes at a time: whatever falls at the end
// of a run or of the file's 64 KiB buffer (a CR before its LF, a Ctrl-Z, a
// line longer than the buffer) must read as it does one byte at a time.
TEST(ReadReportLine, RunsOfBytesReadAsOneByteAtATime) {
  // The fixed seed makes each run test the same bytes, so a failure can be repeated.
  std::mt19937 random(1994);
  const char specials[] = {'\r', '\n', '\f', '\b', '\0', ' '};
  test::TempDir dir;
  for (int round = 0; round < 12; ++round) {
    std::string bytes;
    size_t size = 150000 + random() % 1000;
    while (bytes.size() < size) {
      // Out of 100 picks, about 8 are single special bytes, 2 are CR LF pairs, 1 is a run of up to
      // 699 bytes and the rest are letters.
      auto pick = random() % 100;
      if (pick < 8) {
        bytes += specials[random() % sizeof specials];
      } else if (pick < 10) {
        bytes += "\r\n";
      } else if (pick < 11) {
        bytes.append(random() % 700, 'L');  // a long line
      } else {
        bytes += static_cast<char>('A' + random() % 26);
      }
    }
    // Across the buffer's end: a CR LF split, and a CR alone.
    bytes.replace(65535, 2, "\r\n");
    // Offset 131071 is the last byte of the second 64 KiB, so the CR ends that block and the x
    // begins the third.
    bytes.replace(2 * 65536 - 1, 2, "\rx");
    // Rounds 3, 7 and 11 get a Ctrl-Z between offsets 100000 and 139999, always inside the data,
    // which has at least 150000 bytes.
    if (round % 4 == 3) bytes[100000 + random() % 40000] = '\x1A';
    dir.write("P", bytes);
    for (size_t bufferSize : {size_t{2}, size_t{5}, size_t{81}, size_t{256}, size_t{300}}) {
      SCOPED_TRACE("round " + std::to_string(round) + ", buffer " + std::to_string(bufferSize));
      Lines expected = modelLines(bytes, bufferSize);
      EXPECT_EQ(lines(bytes, bufferSize), expected);
      PrintFile f;
      ASSERT_TRUE(f.file.open(dir.file("P").c_str(), true));
      std::vector<char> buf(bufferSize);
      Lines fromFile;
      while (readReportLine(buf.data(), bufferSize, f) == 1) fromFile.push_back(buf.data());
      EXPECT_EQ(fromFile, expected);
    }
  }
}

TEST(ReadReportLine, EchoesLinesAndTheEnd) {
  std::string echo;
  lines("one\n\ntwo", 256, &echo);
  // The last line has no LF in the input but gets one in the echo.
  EXPECT_EQ(echo, "one\n\ntwo\n<<EOF>>\n<<EOF>>\n");
}

TEST(TextHelpers, TrimCollapseStripBlank) {
  struct Case {
    const char* in;
    const char* trimmed;
  } trims[] = {
      {"  TITLE  \f", "TITLE"}, {"     ", ""}, {"\f", ""}, {"\tA\r", "A"},
      {"A\x80\xfe", "A"}, {"\x80" "A", "\x80" "A"}, {"", ""},
  };
  for (const Case& c : trims) {
    // trimText writes into its argument, so each case works on a copy and not on the literal.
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
  // The X after the line feed is not looked at.
  EXPECT_EQ(isBlankLine("   \nX"), 1);
  EXPECT_EQ(isBlankLine("  ."), 0);
  // Byte 127 is the top of the range that counts as printing.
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

class TimedWaitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::setClock(&clock);
    dos::setKeys(&keys);
  }
  // The fakes are members of the fixture, so they are taken out before they are destroyed.
  void TearDown() override {
    host::setClock(nullptr);
    dos::setKeys(nullptr);
  }
  host::FakeClock clock;
  dos::FakeKeys keys;
};

TEST_F(TimedWaitTest, WaitsTenMillisecondsAndThrowsEarlierKeysAway) {
  // These keys were typed before the wait: they must be discarded, not read, and must not end it.
  keys.waiting = 2;
  EXPECT_EQ(timedWait(100), 100);  // limit 10 ms: (10 * 1000 + 50) / 100
  EXPECT_EQ(keys.discarded, 2);
  EXPECT_EQ(keys.reads, 0);
}

TEST_F(TimedWaitTest, AKeyDuringTheWaitEndsItAndIsConsumed) {
  keys.arriveAfterPolls = 2;
  int32_t r = timedWait(100);
  // Less than 100 shows that the key, not the 10 ms limit, ended the wait.
  EXPECT_LT(r, 100);
  EXPECT_EQ(keys.reads, 1);
}

TEST_F(TimedWaitTest, AnUnreadableClockReturnsAtOnce) {
  clock.readable = false;
  EXPECT_EQ(timedWait(100), 0);
}

TEST(CopyLimited, FillsWithZerosAndLeavesNoTerminatorWhenFull) {
  char field[8];
  // Filled with '#' first, so the zeros after "Joint" can only come from copyLimited.
  std::memset(field, '#', sizeof field);
  copyLimited(field, "Joint");
  EXPECT_EQ(std::string(field, 8), std::string("Joint\0\0\0", 8));
  copyLimited(field, "Survivorship");
  // All eight bytes are text with no terminator, so the string is built with an explicit length.
  EXPECT_EQ(std::string(field, 8), "Survivor");
}

}  // namespace
}  // namespace qvx::core
