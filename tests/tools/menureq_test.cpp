// menureq's command line: only the first argument may be an option; the
// argument text after the program passes on as it stands, whatever it looks
// like. (Leaving the request itself is tested with the menu's mailbox.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qvx/version.h"
#include "tests/support/test_support.h"

namespace qvx::test {
namespace {

TEST(Menureq, OnlyTheFirstArgumentIsAnOption) {
  const std::string usage = "Usage: menureq PROGRAM [ARGUMENT TEXT...]";
  const std::string noMenu = "menureq: no menu is running (QVXINT60 is not set)";  // a request that got as far as the mailbox
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string out;  // the first line
    std::string err;  // the first line
  } cases[] = {
      {{"--help"}, 0, usage, ""},
      {{"-h", "pwl.exe"}, 0, usage, ""},
      {{"--version"}, 0, std::string("menureq (qvx) ") + kPackageVersion, ""},
      {{"-x", "pwl.exe"}, 2, "", "menureq: unknown option \"-x\""},
      {{}, 2, "", "menureq: no program given"},
      {{""}, 2, "", "menureq: the program name is empty"},
      {{"--"}, 2, "", "menureq: no program given"},
      {{"pwl.exe", "-x", "--help"}, 1, "", noMenu},
      {{"--", "-x"}, 1, "", noMenu},
      {{"-"}, 1, "", noMenu},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += "[" + a + "]";
    SCOPED_TRACE(shown);
    RunOptions options;
    options.unsetEnv = {"QVXINT60"};
    RunResult r = run(binPath("menureq"), c.args, options);
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_EQ(firstLine(r.out), c.out);
    EXPECT_EQ(firstLine(r.err), c.err);
  }
}

}  // namespace
}  // namespace qvx::test
