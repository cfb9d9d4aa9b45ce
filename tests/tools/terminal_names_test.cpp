// Control characters in names and report lines, run as a person runs the
// programs: on a terminal they show in a visible form (a name quoted as ls
// quotes it, a /DEBUG line with \xNN) and never reach it raw; into a pipe
// every byte goes as it is, so scripts get the names they gave.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <sys/xattr.h>
#include <vector>

#include "converters/core/case_record.h"
#include "platform/host/visible_text.h"
#include "tests/support/converter_check.h"
#include "tests/support/pty_screen.h"
#include "tests/support/test_support.h"

namespace qvx::test {
namespace {

// Retitles the window and clears the screen, if it gets through.
const std::string kHostile = "A\033]2;owned\a\033[2JB";

// The stream(s) `which` names on a terminal, the other through a pipe.
RunResult runOnTerminal(const std::string& program, const std::vector<std::string>& args, OnTerminal which,
                        RunOptions options = {}) {
  options.terminal = which;
  return run(program, args, options);
}

bool hasEscape(const std::string& bytes) { return bytes.find('\033') != std::string::npos; }

// The search resumes behind the inserted text, so a replacement that itself contains `from` is not
// replaced again. `from` must not be empty: it would match at every position and the loop would
// not end.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) text.replace(at, from.size(), to);
  return text;
}

std::string caseFile() {
  core::CaseHeader header{};
  std::strcpy(header.planTitle, "Vantor Flexible Premium Adjustable Life");
  core::YearRow row{};
  row.year = 1;
  row.premium = 1200;
  return bytesOf(header) + bytesOf(row);
}

// Each case runs twice, once with the stream under test on a terminal and once with it in a pipe,
// and the two outputs are compared.
TEST(TerminalNames, CasedumpQuotesNamesOnATerminalOnly) {
  TempDir dir;
  const std::string name = dir.file(kHostile + ".ADV");
  writeFile(name, caseFile());
  const std::string quoted = host::quotedName(name);
  // If quoting left this name unchanged, turning the quoted form back into the raw one below would
  // prove nothing.
  ASSERT_NE(quoted, name);
  const std::string missing = dir.file(kHostile + "-none.ADV");
  struct Case {
    std::vector<std::string> args;
    OnTerminal which;
    int exitCode;
  } cases[] = {
      {{name}, OnTerminal::output, 0},
      {{"--brief", name}, OnTerminal::output, 0},
      {{"--brief", dir.path()}, OnTerminal::output, 0},
      {{"--json", name}, OnTerminal::output, 0},
      {{missing}, OnTerminal::error, 1},
      {{"--bogus" + kHostile, name}, OnTerminal::error, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    RunResult shown = runOnTerminal(binPath("casedump"), c.args, c.which);
    RunResult piped = run(binPath("casedump"), c.args);
    EXPECT_EQ(shown.exitCode, c.exitCode);
    EXPECT_EQ(piped.exitCode, c.exitCode);
    // Only the stream that was on the terminal is judged, against the same stream of the piped
    // run: stdout for the listings, stderr for the missing file and the unknown option.
    const std::string& terminal = c.which == OnTerminal::output ? shown.out : shown.err;
    const std::string& pipe = c.which == OnTerminal::output ? piped.out : piped.err;
    EXPECT_FALSE(hasEscape(terminal)) << terminal;
    EXPECT_FALSE(terminal.empty());
    // This case has to leave the loop here, since the next check demands a raw escape in the piped
    // output and JSON has none.
    if (c.args[0] == "--json") {
      EXPECT_EQ(terminal, pipe) << "JSON holds no control character either way";
      continue;
    }
    EXPECT_TRUE(hasEscape(pipe)) << "a pipe gets the name as it is";
    // Nothing but the names differs.
    std::string back = terminal;
    // Undoes the quoting for every name a case may print; names that do not occur leave the text
    // alone. What remains must equal the piped bytes, so a change to any other part of the output
    // fails the test.
    for (const std::string& raw : {name, missing, "--bogus" + kHostile}) back = replaced(back, host::quotedName(raw), raw);
    EXPECT_EQ(back, pipe)
        << terminal;
  }
}

TEST(TerminalNames, QvxattribQuotesNamesOnATerminalOnly) {
  TempDir dir;
  const std::string name = dir.file(kHostile);
  writeFile(name, "a print file\n");
  // The listing expects an attribute column, so the test is skipped where the file system refuses
  // user extended attributes.
  if (setxattr(name.c_str(), "user.probe", "1", 1, 0) != 0)
    GTEST_SKIP() << "no user extended attributes here to keep the attributes";
  RunOptions options;
  options.unsetEnv = {"QVXMOUNT"};
  RunResult shown = runOnTerminal(binPath("qvxattrib"), {name}, OnTerminal::output, options);
  EXPECT_EQ(shown.exitCode, 0);
  // The prefix is the eight attribute columns, "  A     ", and five spaces. Only the archive bit
  // shows, as the file is new.
  EXPECT_EQ(shown.out, "  A          " + host::quotedName(name) + "\n");
  EXPECT_EQ(run(binPath("qvxattrib"), {name}, options).out, "  A          " + name + "\n");
  const std::string missing = dir.file(kHostile + "-none");
  // The message about a missing file goes to stderr, so this time that stream is the one on the
  // terminal.
  shown = runOnTerminal(binPath("qvxattrib"), {"+A", missing}, OnTerminal::error, options);
  EXPECT_EQ(shown.exitCode, 1);
  EXPECT_EQ(shown.err, "qvxattrib: " + host::quotedName(missing) + ": No such file or directory\n");
  EXPECT_EQ(run(binPath("qvxattrib"), {"+A", missing}, options).err,
            "qvxattrib: " + missing + ": No such file or directory\n");
}

// Nobody types a case file: "-" on a terminal ends at once with the cause.
TEST(TerminalNames, StandardInputOnATerminalIsRefusedAtOnce) {
  PtyScreen screen;
  ASSERT_TRUE(screen.start(binPath("casedump"), {"-"}));
  // Nothing is ever typed, so a program that tried to read its input would still be waiting when
  // the time is up, and the status would not be 1.
  EXPECT_EQ(screen.wait(5000), 1) << screen.text();
  EXPECT_TRUE(screen.waitFor("casedump: (standard input): a terminal, not a case file", 1000)) << screen.text();
}

// A print file's printer codes, echoed by /DEBUG.
TEST(TerminalNames, DebugEchoShowsPrinterCodesOnATerminalOnly) {
  TempDir dir;
  dir.mkdir("in");
  dir.mkdir("out");
  const std::string report = samplePrintFile("vantor", "WPUL0001");
  // The printer codes get a line of their own ahead of the sample report, so the echo can be
  // matched as one whole line.
  dir.write("in/WPUL0001", "\033E\033&l1O\n" + report);
  const std::vector<std::string> args = {"/DEBUG", dir.file("in"), dir.file("out") + "/"};
  RunResult shown = runOnTerminal(binPath("vantorconv"), args, OnTerminal::output);
  EXPECT_FALSE(hasEscape(shown.out));
  // Octal 033 is hexadecimal 1b, so each escape byte must appear as the four characters \x1b while
  // the printable rest of the code stays.
  EXPECT_NE(shown.out.find("\n\\x1bE\\x1b&l1O\n"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("<<EOF>>"), std::string::npos);

  // Written again so that the second run gets the same input bytes, whatever the first run did
  // with the file.
  dir.write("in/WPUL0001", "\033E\033&l1O\n" + report);
  RunResult piped = run(binPath("vantorconv"), args);
  // Compared with the first run, not with a fixed number: where the output goes must not change
  // the result.
  EXPECT_EQ(piped.exitCode, shown.exitCode);
  EXPECT_NE(piped.out.find("\n\033E\033&l1O\n"), std::string::npos) << "a pipe gets the bytes as they are";
}

}  // namespace
}  // namespace qvx::test
