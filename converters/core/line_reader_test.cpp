// The line reader on the inputs print files really hold.
#include "converters/core/line_reader.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace qvx::core {
namespace {

std::vector<std::string> lines(const std::string& bytes, size_t bufferSize = 256, std::string* echo = nullptr) {
  PrintFile f;
  f.file.openMemory(bytes.data(), bytes.size(), true);
  char* echoText = nullptr;
  size_t echoSize = 0;
  FILE* echoFile = echo ? open_memstream(&echoText, &echoSize) : nullptr;
  f.echo = echoFile;
  std::vector<std::string> out;
  std::vector<char> buf(bufferSize + 8, '#');
  while (readReportLine(buf.data(), bufferSize, f) == 1) {
    EXPECT_EQ(buf[bufferSize], '#') << "wrote past the buffer";
    out.push_back(buf.data());
  }
  EXPECT_EQ(readReportLine(buf.data(), bufferSize, f), 0);
  if (echoFile) {
    std::fclose(echoFile);
    *echo = std::string(echoText, echoSize);
    std::free(echoText);
  }
  return out;
}

using Lines = std::vector<std::string>;

TEST(ReadReportLine, SplitsLikeAPrinterDriverWould) {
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
  EXPECT_EQ(lines("abcdef\fgh\n", 4), (Lines{"abc", "gh"}));
  EXPECT_EQ(lines("abc\n", 1), (Lines{""}));
}

// The rules one byte at a time, as a model of what the reader must give:
// text mode first (CR LF reads as LF, Ctrl-Z ends the file), then the line
// rules, then the cut to the buffer.
Lines modelLines(const std::string& bytes, size_t bufferSize) {
  std::string text;
  for (size_t i = 0; i < bytes.size() && bytes[i] != '\x1A'; ++i) {
    if (bytes[i] != '\r' || i + 1 == bytes.size() || bytes[i + 1] != '\n') text += bytes[i];
  }
  Lines out;
  std::string line;
  bool any = false;
  auto finish = [&] {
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
  if (any) finish();
  return out;
}

// The reader takes runs of plain bytes at a time: whatever falls at the end
// of a run or of the file's 64 KiB buffer (a CR before its LF, a Ctrl-Z, a
// line longer than the buffer) must read as it does one byte at a time.
TEST(ReadReportLine, RunsOfBytesReadAsOneByteAtATime) {
  std::mt19937 random(1994);
  const char specials[] = {'\r', '\n', '\f', '\b', '\0', ' '};
  test::TempDir dir;
  for (int round = 0; round < 12; ++round) {
    std::string bytes;
    size_t size = 150000 + random() % 1000;
    while (bytes.size() < size) {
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
    bytes.replace(2 * 65536 - 1, 2, "\rx");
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
  EXPECT_EQ(echo, "one\n\ntwo\n<<EOF>>\n<<EOF>>\n");
  // Printer codes go to anything but a terminal byte for byte.
  lines("\033E\033]2;x\a\n", 256, &echo);
  EXPECT_EQ(echo, "\033E\033]2;x\a\n<<EOF>>\n<<EOF>>\n");
}

}  // namespace
}  // namespace qvx::core
