// The Linux side of every program but the converters (whose own tests hold
// theirs): the help under one "Usage:" line within 80 columns, and the one
// --version form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qvx/version.h"
#include "tests/support/test_support.h"

namespace qvx::test {
namespace {

TEST(HelpTexts, OneUsageLineEightyColumnsAndThePackageVersion) {
  for (const char* program : {"QVXMENU", "casedump", "qvxattrib", "menureq", "leadbook"}) {
    SCOPED_TRACE(program);
    RunOptions options;
    options.unsetEnv = {"QVXINT60", "QVXMOUNT"};
    RunResult help = run(binPath(program), {"--help"}, options);
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.starts_with(std::string("Usage: ") + program + " ")) << help.out;
    EXPECT_EQ(help.out.find("usage:"), std::string::npos);
    for (const std::string& line : lines(help.out)) EXPECT_LE(line.size(), 80u) << line;
    RunResult version = run(binPath(program), {"--version"}, options);
    EXPECT_EQ(version.out, std::string(program) + " (qvx) " + kPackageVersion + "\n");
  }
}

// A usage error is two lines, whatever the slip: what is wrong, and where
// the help is; never the help itself.
TEST(HelpTexts, UsageErrorsInOneForm) {
  struct Case {
    const char* program;
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {"QVXMENU", {"--bogus"}, "unknown option \"--bogus\""},
      {"QVXMENU", {"--check", "a.qvx", "b.qvx"}, "one menu file only (a.qvx and b.qvx)"},
      {"casedump", {"--bogus"}, "unknown option \"--bogus\""},
      {"qvxattrib", {"--bogus", "f"}, "unknown option \"--bogus\""},
      {"menureq", {"--bogus"}, "unknown option \"--bogus\""},
      {"menureq", {}, "no program given"},
      {"leadbook", {"--bogus"}, "unknown option \"--bogus\""},
      {"leadbook", {}, "no routine given"},
      {"vantorconv", {"--bogus"}, "unknown option \"--bogus\""},
      {"survconv", {"--watch"}, "--watch needs the source directory"},
      {"zephconv", {"-x", "in"}, "unknown option \"-x\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program + (c.args.empty() ? std::string() : " " + c.args[0]));
    RunOptions options;
    options.unsetEnv = {"QVXINT60", "QVXMOUNT"};
    RunResult r = run(binPath(c.program), c.args, options);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, std::string(c.program) + ": " + c.message + "\nTry '" + c.program +
                         " --help' for more information.\n");
  }
}

}  // namespace
}  // namespace qvx::test
