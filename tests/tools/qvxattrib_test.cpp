// qvxattrib end to end: the DOS listing, setting and clearing each letter,
// DOS wildcards, what cannot be kept, usage errors, and sending a print file
// that a converter refused through it again.
#include <gtest/gtest.h>

#include <string>
#include <sys/xattr.h>
#include <vector>

#include "qvx/version.h"
#include "tests/support/test_support.h"

namespace qvx::test {
namespace {

RunResult qvxattrib(const std::vector<std::string>& args, const std::string& cwd = "") {
  RunOptions options;
  options.cwd = cwd;
  options.unsetEnv = {"QVXMOUNT"};
  return run(binPath("qvxattrib"), args, options);
}

class Qvxattrib : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.write("WPUL0001", "a print file\n");
    if (setxattr(dir.file("WPUL0001").c_str(), "user.probe", "1", 1, 0) != 0)
      GTEST_SKIP() << "no user extended attributes here to keep the attributes";
    removexattr(dir.file("WPUL0001").c_str(), "user.probe");
  }
  std::string listing(const std::string& letters, const std::string& path) { return letters + "     " + path + "\n"; }

  TempDir dir;
};

TEST_F(Qvxattrib, ListsSetsAndClearsEachLetterInTheDosColumns) {
  const std::string f = dir.file("WPUL0001");
  struct Step {
    std::vector<std::string> change;
    std::string shown;  // the listing's columns afterwards: "  A  SHR"
  };
  const Step steps[] = {
      {{}, "  A     "},  // a file nobody has marked has the archive bit
      {{"-A"}, "        "},
      {{"+r", "+S"}, "     S R"},
      {{"+h", "+a"}, "  A  SHR"},
      {{"-R", "-s"}, "  A   H "},
      {{"-H", "-A", "+R"}, "       R"},  // read-only last, so the other bits still change
      {{"+A"}, "  A    R"},
      {{"-r"}, "  A     "},
  };
  for (const Step& s : steps) {
    std::vector<std::string> args = s.change;
    SCOPED_TRACE(args.empty() ? "(list)" : args[0]);
    args.push_back(f);
    RunResult r = qvxattrib(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, s.change.empty() ? listing(s.shown, f) : "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(qvxattrib({f}).out, listing(s.shown, f));
  }
}

TEST_F(Qvxattrib, DosWildcardsAndRelativePaths) {
  dir.write("WPUL0002", "another\n");
  dir.write("WPUL0002.TXT", "not matched by a pattern without an extension\n");
  dir.write(".hidden", "hidden\n");
  dir.mkdir("sub");
  ASSERT_EQ(qvxattrib({"-a", dir.file("wpul*")}).exitCode, 0);  // letter case does not count
  RunResult r = qvxattrib({dir.file("*.*")});
  EXPECT_EQ(r.exitCode, 0);
  // Sorted by name, hidden files too, no directories.
  EXPECT_EQ(r.out, listing("  A   H ", dir.file(".hidden")) + listing("        ", dir.file("WPUL0001")) +
                       listing("        ", dir.file("WPUL0002")) + listing("  A     ", dir.file("WPUL0002.TXT")));
  r = qvxattrib({"WPUL0001", "WPUL0002.TXT"}, dir.path());
  EXPECT_EQ(r.out, listing("        ", "WPUL0001") + listing("  A     ", "WPUL0002.TXT"));
  r = qvxattrib({"+A", dir.file("ZZ*"), dir.file("WPUL0001")});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "qvxattrib: " + dir.file("ZZ*") + ": no file matches\n");
  EXPECT_EQ(qvxattrib({dir.file("WPUL0001")}).out, listing("  A     ", dir.file("WPUL0001"))) << "the rest goes on";
}

TEST_F(Qvxattrib, AWildcardOnADriveWorksInThatDrivesDirectory) {
  // "D:WPUL*" lies in D:'s current directory, not the current drive's.
  TempDir here;
  here.write("WPUL0001", "a namesake in the current directory of C:\n");
  RunOptions options;
  options.cwd = here.path();
  options.env = {{"QVXMOUNT", "C=/;D=" + dir.path()}};
  RunResult r = run(binPath("qvxattrib"), {"-A", "D:WPUL*"}, options);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(qvxattrib({dir.file("WPUL0001")}).out, listing("        ", dir.file("WPUL0001")));
  EXPECT_EQ(qvxattrib({here.file("WPUL0001")}).out, listing("  A     ", here.file("WPUL0001")));
}

TEST_F(Qvxattrib, WhatCannotBeDoneGetsOneLineAndStatus1) {
  dir.write(".profile", "x\n");
  dir.mkdir("sub");
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{dir.file("NONE")}, "qvxattrib: " + dir.file("NONE") + ": No such file or directory\n"},
      {{""}, "qvxattrib: : an empty name names no file\n"},
      {{"+A", dir.file("NONE")}, "qvxattrib: " + dir.file("NONE") + ": No such file or directory\n"},
      {{"-H", dir.file(".profile")}, "qvxattrib: " + dir.file(".profile") +
                                         ": the hidden attribute could not be cleared: a name that begins with \".\" "
                                         "is always hidden\n"},
      {{"+H", dir.file("sub")}, "qvxattrib: " + dir.file("sub") +
                                    ": the hidden attribute could not be set: a directory keeps only the read-only "
                                    "attribute here\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    RunResult r = qvxattrib(c.args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
}

TEST_F(Qvxattrib, HelpVersionAndUsageErrors) {
  const std::string f = dir.file("WPUL0001");
  const std::string usage = "Usage: qvxattrib [+A|-A] [+R|-R] [+H|-H] [+S|-S] FILE...";
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string out;  // the first line
    std::string err;  // the first line
  };
  const Case cases[] = {
      {{"--help"}, 0, usage, ""},
      {{"-h"}, 0, usage, ""},  // with no file to act on, as other commands have it
      {{"--version"}, 0, std::string("qvxattrib (qvx) ") + kPackageVersion, ""},
      {{"-x", f}, 2, "", "qvxattrib: unknown option \"-x\""},
      {{"--all", f}, 2, "", "qvxattrib: unknown option \"--all\""},
      {{"-AR", f}, 2, "", "qvxattrib: unknown option \"-AR\""},
      {{"+X", f}, 2, "", "qvxattrib: unknown attribute \"+X\" (A, R, H or S)"},
      {{"+A", "-a", f}, 2, "", "qvxattrib: +A and -A both given"},
      {{}, 2, "", "qvxattrib: no file given"},
      {{"+A"}, 2, "", "qvxattrib: no file given"},
      // After "--" a name that looks like a change is a file.
      {{"--", "-A"}, 1, "", "qvxattrib: -A: No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
    RunResult r = qvxattrib(c.args, dir.path());
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_EQ(firstLine(r.out), c.out);
    EXPECT_EQ(firstLine(r.err), c.err);
    if (c.exitCode == 2) {
      EXPECT_EQ(r.err, c.err + "\nTry 'qvxattrib --help' for more information.\n");
    }
  }
  EXPECT_EQ(qvxattrib({"-h", f}).out, "") << "-h with a file clears the hidden attribute, as in DOS";
}

// The agent's way to have a refused print file converted again: the
// converter clears its archive bit and then passes it over, until +A.
TEST_F(Qvxattrib, PlusASendsARefusedPrintFileThroughTheConverterAgain) {
  dir.mkdir("out");
  const std::string f = dir.file("WPUL0001");
  const std::vector<std::string> convert = {dir.path(), dir.file("out") + "/"};
  RunResult r = run(binPath("vantorconv"), convert);
  EXPECT_NE(r.out.find("Illustration can not be converted."), std::string::npos) << r.out;
  EXPECT_EQ(qvxattrib({f}).out, listing("        ", f));
  r = run(binPath("vantorconv"), convert);
  EXPECT_EQ(r.out, "\n") << "passed over in silence";
  ASSERT_EQ(qvxattrib({"+A", f}).exitCode, 0);
  r = run(binPath("vantorconv"), convert);
  EXPECT_NE(r.out.find("WPUL0001\nIllustration can not be converted."), std::string::npos) << r.out;
}

}  // namespace
}  // namespace qvx::test
