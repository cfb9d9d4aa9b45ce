// The three converters as Linux commands, run as a user would: help and
// version, usage errors, one line on standard error for a source or a
// destination that would otherwise fail in silence, paths shown as the shell
// has them, and no wait for a key that nobody can press. The DOS behaviour
// the menu relies on stays: "/VER" and "/DEBUG", the destination rule and
// the messages on standard output.
#include <gtest/gtest.h>

#include <csignal>
#include <regex>
#include <termios.h>

#include "platform/dos/dos_path.h"
#include "qvx/version.h"
#include "tests/support/converter_check.h"
#include "tests/support/pty_screen.h"
#include "tests/support/test_support.h"

namespace qvx::test {
namespace {

struct Program {
  const char* name;
  const char* banner;
  const char* family;
  const char* sample;     // a print file that converts
  const char* printName;  // what it is called in the source
  const char* otherName;  // another name the converter takes
};

const Program kPrograms[] = {
    {"vantorconv", "Converter for Corvane Vantor Illustrations, v1.3", "vantor", "WPUL0001", "WPUL0001", "WPSP0009"},
    {"survconv", "Converter for Corvane Survivorship Whole Life, v1.0", "surv", "WL0002.TXT", "WL0002.TXT",
     "WL0009.TXT"},
    {"zephconv", "Converter for Corvane ZEPH Illustrations, v5.02", "zeph", "ZEPHUL02.TXT", "ZEPHUL02.TXT", "OTHER.TXT"},
};

constexpr const char* kPrompt = "\n\nPress any key to continue . . .\a";

// DOS paths are tried with C: mounted on the test's directory.
bool isDosStyle(const std::string& path) { return dos::hasDrive(path); }

class CommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root.mkdir("in");
    root.mkdir("cases");
    root.mkdir("state");
  }
  RunResult command(const Program& p, const std::vector<std::string>& args, RunOptions options = {}) {
    options.env["XDG_STATE_HOME"] = root.file("state");
    if (options.cwd.empty()) options.cwd = root.path();
    return run(binPath(p.name), args, options);
  }
  void putSample(const Program& p, const std::string& dir = "in") {
    root.write(dir + "/" + p.printName, samplePrintFile(p.family, p.sample));
  }
  // The print file is still there, untouched, and nothing was written.
  void expectNothingConverted(const Program& p, const std::string& dir = "in") {
    EXPECT_TRUE(root.exists(dir + "/" + p.printName));
    EXPECT_TRUE(archiveBitSet(root.file(dir + "/" + p.printName)));
    EXPECT_TRUE(root.list("cases").empty());
  }

  TempDir root;
};

TEST_F(CommandsTest, HelpAndVersionConvertNothing) {
  for (const Program& p : kPrograms) {
    SCOPED_TRACE(p.name);
    putSample(p, ".");
    putSample(p);
    for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
             {"--help"}, {"-h"}, {".", "--help"}, {"in", "cases/", "-h"}, {"/VER", "--help"}}) {
      RunResult r = command(p, args);
      EXPECT_EQ(r.exitCode, 0);
      EXPECT_TRUE(r.out.starts_with(std::string("Usage: ") + p.name + " [-v] [/VER] [/DEBUG] [SOURCE [DESTINATION]]\n"))
          << r.out;
      EXPECT_NE(r.out.find("--version"), std::string::npos);
      for (const std::string& line : lines(r.out)) EXPECT_LE(line.size(), 80u) << line;
      EXPECT_EQ(r.err, "");
    }
    RunResult v = command(p, {"in", "--version"});
    EXPECT_EQ(v.exitCode, 0);
    EXPECT_TRUE(v.out.starts_with(std::string(p.name) + " (qvx) " + kPackageVersion + "\n" + p.banner + "\n")) << v.out;
    EXPECT_EQ(v.err, "");
    expectNothingConverted(p, ".");
    expectNothingConverted(p);
    ::unlink(root.file(p.printName).c_str());
  }
}

TEST_F(CommandsTest, UsageErrorsSayWhatIsWrongAndConvertNothing) {
  for (const Program& p : kPrograms) {
    SCOPED_TRACE(p.name);
    putSample(p);
    // An empty operand is no directory: on DOS it was the current one, so
    // it would convert the print files there, or write the case files there.
    putSample(p, ".");
    struct Case {
      std::vector<std::string> args;
      std::string message;
    } cases[] = {
        {{"-x", "in"}, "unknown option \"-x\""},
        {{"in", "--bogus"}, "unknown option \"--bogus\""},
        {{"in", "cases/", "-"}, "unknown option \"-\""},
        {{"", "cases/"}, "an empty SOURCE names no directory (. is the current one)"},
        {{"in", ""}, "an empty DESTINATION names no directory (./ is the current one)"},
        {{"--watch", "", "cases/"}, "an empty SOURCE names no directory (. is the current one)"},
        {{"/VER", "--", "in", ""}, "an empty DESTINATION names no directory (./ is the current one)"},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.message);
      RunResult r = command(p, c.args);
      EXPECT_EQ(r.exitCode, 2);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, std::string(p.name) + ": " + c.message + "\nTry '" + p.name + " --help' for more information.\n");
    }
    expectNothingConverted(p);
    expectNothingConverted(p, ".");
    ::unlink(root.file(p.printName).c_str());
  }
}

// After "--" every argument is a path, one that begins with "-" too.
TEST_F(CommandsTest, DoubleDashEndsTheOptions) {
  for (const Program& p : kPrograms) {
    SCOPED_TRACE(p.name);
    putSample(p, "-in");
    RunResult r = command(p, {"--", "-in", "cases/"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "\nConverting -in/" + std::string(p.printName) + "\n\n");
    EXPECT_FALSE(root.exists(std::string("-in/") + p.printName));
    EXPECT_TRUE(root.exists("cases/C_AUTO_C.ADV"));
    for (const std::string& name : root.list("cases")) ::unlink(root.file("cases/" + name).c_str());
    r = command(p, {"--", "/VER"});  // a path here, not the option
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, std::string(p.name) + ": cannot search the source directory /VER: No such file or directory\n");
  }
}

TEST_F(CommandsTest, ASourceThatCannotBeSearchedIsNamedWithTheCause) {
  root.write("a-file", "not a directory");
  for (const Program& p : kPrograms) {
    SCOPED_TRACE(p.name);
    struct Case {
      std::string source;
      const char* cause;
    } cases[] = {
        {root.file("missing"), "No such file or directory"},
        {root.file("a-file"), "Not a directory"},
        {"C:\\MISSING\\", "No such file or directory"},
        {"A:", "No such file or directory"},  // a drive that is not mounted
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.source);
      RunOptions options;
      if (isDosStyle(c.source)) options.env["QVXMOUNT"] = "C=" + root.path();
      RunResult r = command(p, {"/VER", c.source, "cases/"}, options);
      EXPECT_EQ(r.exitCode, 2);
      EXPECT_EQ(r.err, std::string(p.name) + ": cannot search the source directory " + c.source + ": " + c.cause +
                           "\n");
      EXPECT_TRUE(r.out.starts_with(std::string(p.banner) + "\n")) << "/VER still shows the banner first";
    }
  }
}

// As on DOS, a destination without a final separator ends in the start of a
// file name. A note says where the cases go whenever a Linux-style one is
// taken so (it names a directory or not); a DOS-style one only when it names
// a directory, as DOS menu rows mean the rest.
TEST_F(CommandsTest, ADestinationWithoutAFinalSeparatorGetsANote) {
  root.mkdir("cases/sub");
  for (const Program& p : kPrograms) {
    SCOPED_TRACE(p.name);
    struct Case {
      std::string destination;
      std::string caseDir;  // where the case files land, relative to root ("" for root)
      std::string shownParent;  // in the note; none: no note
    } cases[] = {
        {root.file("cases"), "", root.path() + "/"},
        {root.file("cases/nosuchdir"), "cases", root.file("cases") + "/"},
        {"cases", "", "the current directory"},
        {"cases/sub", "cases", "cases/"},
        {"C:\\CASES", "", "C:\\"},
        {"C:\\CASES\\X", "cases", ""},
        {"C:\\CASES\\", "cases", ""},
        {root.file("cases") + "/", "cases", ""},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.destination);
      putSample(p);
      RunOptions options;
      if (isDosStyle(c.destination)) options.env["QVXMOUNT"] = "C=" + root.path();
      RunResult r = command(p, {"in", c.destination}, options);
      EXPECT_EQ(r.exitCode, 0);
      char separator = isDosStyle(c.destination) ? '\\' : '/';
      std::string note = std::string(p.name) + ": note: the destination " + c.destination + " has no final \"" +
                         separator + "\", so its last part starts the case file name and the case files go to " +
                         c.shownParent + "\n";
      EXPECT_EQ(r.err, c.shownParent.empty() ? "" : note);
      EXPECT_EQ(r.out, "\nConverting in/" + std::string(p.printName) + "\n\n")
          << "the messages on standard output as they were";
      std::string caseFile = (c.caseDir.empty() ? "" : c.caseDir + "/") + "C_AUTO_C.ADV";
      EXPECT_TRUE(root.exists(caseFile));
      for (const std::string& name : root.list(c.caseDir))
        if (name.starts_with("C_AUTO_C")) ::unlink(root.file((c.caseDir.empty() ? "" : c.caseDir + "/") + name).c_str());
    }
  }
}

// Arguments beyond the two directories are ignored, as on DOS, so a menu row
// that passes them still converts; a note names them.
TEST_F(CommandsTest, ArgumentsBeyondTheTwoDirectoriesAreNamedAndIgnored) {
  for (const Program& p : kPrograms) {
    SCOPED_TRACE(p.name);
    putSample(p);
    RunResult r = command(p, {"in", "cases/", "more", "C:\\X"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, std::string(p.name) + ": note: more than a source and a destination directory; ignored: more C:\\X\n");
    EXPECT_EQ(r.out, "\nConverting in/" + std::string(p.printName) + "\n\n");
    EXPECT_TRUE(root.exists("cases/C_AUTO_C.ADV"));
    for (const std::string& name : root.list("cases")) ::unlink(root.file("cases/" + name).c_str());
  }
}

// A Linux path is shown as the host spells it, so it can be copied back into
// a shell; a DOS path keeps the DOS form in capitals.
TEST_F(CommandsTest, ThePathShownIsTheOneTheShellOrDosHas) {
  root.mkdir("Mixed/Case");
  for (const Program& p : kPrograms) {
    SCOPED_TRACE(p.name);
    struct Case {
      std::string source;
      std::string dir;  // where the print file lies, relative to root
      std::string shown;
    } cases[] = {
        {"in", "in", "in/"},
        {"./in/", "in", "in/"},
        {"MIXED/case", "Mixed/Case", "Mixed/Case/"},
        {root.file("in"), "in", root.file("in") + "/"},
        {"C:\\Mixed\\case", "Mixed/Case", "C:\\MIXED\\CASE\\"},
        {"c:/in", "in", "C:/IN/"},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.source);
      putSample(p, c.dir);
      RunOptions options;
      if (isDosStyle(c.source)) options.env["QVXMOUNT"] = "C=" + root.path();
      RunResult r = command(p, {c.source, "cases/"}, options);
      EXPECT_EQ(r.exitCode, 0) << r.err;
      EXPECT_EQ(r.out, "\nConverting " + c.shown + p.printName + "\n\n");
      for (const std::string& name : root.list("cases")) ::unlink(root.file("cases/" + name).c_str());
    }
  }
}

// A keypress that nobody can give: standard input is a pipe that stays open.
TEST_F(CommandsTest, NoWaitForAKeyWhenInputIsNotATerminal) {
  for (const Program& p : kPrograms) {
    SCOPED_TRACE(p.name);
    root.write(std::string("in/") + p.printName, "nothing a converter knows\n");
    RunOptions options;
    options.holdInputOpen = true;
    options.timeoutSeconds = 20;
    RunResult r = command(p, {"in", "cases/"}, options);
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_TRUE(r.out.ends_with(kPrompt)) << r.out;
    // The line breaks after the key end the prompt's line on a terminal;
    // on a pipe they would be empty lines after the summary.
    EXPECT_EQ(r.err, std::string(p.name) + ": 0 print files converted, 1 left undone:\n  in/" + p.printName +
                         ": not an illustration of this kind\n");
    ::unlink(root.file(std::string("in/") + p.printName).c_str());
  }
}

// A script learns from standard error what a run left undone and why, and,
// on the next run, that the file is passed over and how to send it through
// again; the DOS messages on standard output stay as they were.
TEST_F(CommandsTest, TheSummaryTellsAScriptWhatWasLeftUndoneAndWhatWasPassedOver) {
  for (const Program& p : kPrograms) {
    SCOPED_TRACE(p.name);
    putSample(p);
    std::string other = std::string("in/") + p.otherName;
    root.write(other, "nothing a converter knows\n");
    RunResult first = command(p, {"in", "cases/"});
    EXPECT_EQ(first.exitCode, 3);
    EXPECT_EQ(first.err, std::string(p.name) + ": 1 print file converted, 1 left undone:\n  " + other +
                             ": not an illustration of this kind\n");
    EXPECT_NE(first.out.find("Illustration can not be converted.\n"), std::string::npos);

    RunResult second = command(p, {"in", "cases/"});
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_EQ(second.out, "\n");
    EXPECT_EQ(second.err, std::string(p.name) + ": 1 print file passed over, as its archive attribute is clear (done " +
                              "with, or not convertible): " + other + "; qvxattrib +A FILE sends one through again\n");

    RunOptions here;
    here.cwd = root.path();
    EXPECT_EQ(run(binPath("qvxattrib"), {"+A", other}, here).exitCode, 0);
    RunResult third = command(p, {"in", "cases/"});
    EXPECT_NE(third.out.find("Converting " + other + "\n"), std::string::npos) << third.out;
    ::unlink(root.file(other).c_str());
    for (const std::string& name : root.list("cases")) ::unlink(root.file("cases/" + name).c_str());
  }
}

// With -v a script can tell which case files a run wrote, from which print
// file, and where each earlier one went.
TEST_F(CommandsTest, VerboseNamesEachCaseFileWrittenAndEachMovedAside) {
  for (const Program& p : kPrograms) {
    SCOPED_TRACE(p.name);
    putSample(p);
    root.write("cases/C_AUTO_C.ADV", "earlier case");
    RunResult r = command(p, {"-v", "in", "cases/"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "\nConverting in/" + std::string(p.printName) + "\n\n") << "as without -v";
    std::smatch m;
    std::string program = p.name;
    ASSERT_TRUE(std::regex_match(r.err, m, std::regex(program + ": moved aside cases/C_AUTO_C.ADV -> cases/([0-9a-f]+\\.ADV)\n" +
                                                          program + ": wrote cases/C_AUTO_C.ADV from in/" +
                                                          p.printName + "\n")))
        << r.err;
    EXPECT_EQ(root.read("cases/" + m[1].str()), "earlier case");
    EXPECT_NO_FATAL_FAILURE(readCase(root.file("cases/C_AUTO_C.ADV")));
    for (const std::string& name : root.list("cases")) ::unlink(root.file("cases/" + name).c_str());
  }
}

// On a terminal the wait reads keys raw; a signal key there (Ctrl-\ quits,
// Ctrl-C interrupts) ends the converter with the terminal in the mode it
// found.
TEST_F(CommandsTest, ASignalKeyAtTheWaitLeavesTheTerminalAsItWas) {
  const Program& p = kPrograms[0];
  for (auto [key, sig] : {std::pair{"\x1c", SIGQUIT}, std::pair{"\x03", SIGINT}}) {
    root.write(std::string("in/") + p.printName, "nothing a converter knows\n");
    RunOptions options;
    options.env["XDG_STATE_HOME"] = root.file("state");
    options.cwd = root.path();
    PtyScreen screen;
    ASSERT_TRUE(screen.start(binPath(p.name), {"in", "cases/"}, options));
    ASSERT_TRUE(screen.waitFor("Press any key")) << screen.text();
    screen.pump(100);
    EXPECT_EQ(screen.mode().c_lflag & (ICANON | ECHO), 0u) << "raw while it waits";
    screen.type(key);
    EXPECT_EQ(screen.wait(), -1);
    EXPECT_EQ(screen.signal, sig);
    EXPECT_EQ(screen.mode().c_lflag & (ICANON | ECHO | ISIG), tcflag_t(ICANON | ECHO | ISIG)) << sig;
  }
}

// On a terminal the key ends the prompt's line (the two line breaks on
// standard error, as the DOS converter wrote them), so a shell's prompt
// starts a line of its own.
TEST_F(CommandsTest, OnATerminalTheKeyEndsThePromptsLine) {
  const Program& p = kPrograms[0];
  root.write(std::string("in/") + p.printName, "nothing a converter knows\n");
  RunOptions options;
  options.cwd = root.path();
  PtyScreen screen;
  ASSERT_TRUE(screen.start(binPath(p.name), {"in", "cases/"}, options));
  ASSERT_TRUE(screen.waitFor("Press any key")) << screen.text();
  screen.pump(100);
  screen.type("x");
  EXPECT_EQ(screen.wait(), 3);
  EXPECT_TRUE(screen.received.ends_with("Press any key to continue . . .\a\r\n\r\n")) << screen.received;
}

// What the menu rows rely on, unchanged: "/VER" and "/DEBUG" in any case and
// place, the messages on standard output, nothing on standard error.
TEST_F(CommandsTest, TheDosOptionsStayAsTheyWere) {
  for (const Program& p : kPrograms) {
    SCOPED_TRACE(p.name);
    putSample(p);
    RunResult r = command(p, {"/ver", "in", "/Debug", "cases/", "/VER"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    std::string banner = std::string(p.banner) + "\n";
    ASSERT_TRUE(r.out.starts_with(banner));
    EXPECT_NE(r.out.find("\nDebugging enabled\n" + banner), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nConverting in/" + std::string(p.printName) + "\n"), std::string::npos);
    EXPECT_NE(r.out.find("<<EOF>>"), std::string::npos);
    EXPECT_FALSE(root.exists(std::string("in/") + p.printName));
    for (const std::string& name : root.list("cases")) ::unlink(root.file("cases/" + name).c_str());
  }
}

}  // namespace
}  // namespace qvx::test
