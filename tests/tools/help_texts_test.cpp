// The Linux side of every program but the converters (whose own tests hold
// theirs): the help under one "Usage:" line within 80 columns, and the one
// --version form.
#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace qvx::test
