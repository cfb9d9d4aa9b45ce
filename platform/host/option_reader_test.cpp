// The command-line reading that every program shares.
#include "platform/host/option_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qvx::host {
namespace {

// Each argument as "kind:text", with "*" after the kind once the options
// have ended; `skipAfter` passes over that many arguments after the first.
std::vector<std::string> read(std::vector<std::string> args, OptionReader::LoneDash loneDash, int skipAfter = 0) {
  std::vector<char*> argv{const_cast<char*>("program")};
  for (std::string& a : args) argv.push_back(a.data());
  OptionReader reader(static_cast<int>(argv.size()), argv.data(), loneDash);
  std::vector<std::string> out;
  Argument a{};
  while (reader.next(a)) {
    const char* kinds[] = {"help", "version", "option", "operand"};
    out.push_back(std::string(kinds[static_cast<int>(a.kind)]) + (a.optionsEnded ? "*" : "") + ":" + a.text);
    EXPECT_EQ(argv[static_cast<size_t>(a.index)], a.text);
    if (out.size() == 1) reader.skip(skipAfter);
  }
  return out;
}

TEST(OptionReader, ReadsTheSharedOptionsAndLeavesTheRestToTheProgram) {
  using Lines = std::vector<std::string>;
  constexpr auto operand = OptionReader::LoneDash::operand;
  constexpr auto option = OptionReader::LoneDash::option;
  struct Case {
    Lines args;
    OptionReader::LoneDash loneDash;
    Lines read;
    int skipAfter = 0;
  } cases[] = {
      {{"IN", "--help", "OUT"}, operand, {"operand:IN", "help:--help", "operand:OUT"}},
      {{"-h", "--version"}, operand, {"help:-h", "version:--version"}},
      {{"--json", "-x", "---"}, operand, {"option:--json", "option:-x", "option:---"}},
      {{"/VER", "+A", ""}, operand, {"operand:/VER", "operand:+A", "operand:"}},
      {{"-"}, operand, {"operand:-"}},
      {{"-"}, option, {"option:-"}},
      // "--" is not handed out; after it everything is an operand, "--" too.
      {{"--", "--help", "--", "-x", "-"}, option, {"operand*:--help", "operand*:--", "operand*:-x", "operand*:-"}},
      {{"A", "--"}, operand, {"operand:A"}},
      // Skipped arguments are never options, and "--" among them is one of them.
      {{"SETDATE", "-1", "--", "-x"}, operand, {"operand:SETDATE", "option:-x"}, 2},
      {{"SETDATE", "1"}, operand, {"operand:SETDATE"}, 5},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += "[" + a + "]";
    EXPECT_EQ(read(c.args, c.loneDash, c.skipAfter), c.read) << shown;
  }
}

}  // namespace
}  // namespace qvx::host
