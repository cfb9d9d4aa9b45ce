// io_floor does all the work it stands for, so the floor is not set too low:
// every print file with the archive bit read whole and deleted, its case
// file written and synced, each earlier one moved aside to the next free
// name, nothing replaced; an empty file deleted; one without the bit kept.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <sys/xattr.h>
#include <vector>

#include "tests/support/test_support.h"

namespace qvx::test {
namespace {

TEST(IoFloor, ConvertsEveryNewPrintFileWithoutParsingAndReplacesNothing) {
  TempDir dir;
  dir.mkdir("in");
  dir.mkdir("out");
  for (const char* name : {"WPUL0001", "WPUL0002", "WPSP0001", "WPUL0003", "OTHER"}) dir.write(std::string("in/") + name, "print text\n");
  dir.write("in/WPUL0009", "");
  if (setxattr(dir.file("in/WPUL0003").c_str(), "user.DOSATTRIB", "0x0", 4, 0) != 0)
    GTEST_SKIP() << "no user extended attributes here to clear an archive bit";
  dir.write("out/C_AUTO_C.ADV", "earlier case");

  RunResult r = run(QVX_IO_FLOOR, {dir.file("in"), dir.file("out"), "WPUL*", "wpsp*"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(dir.list("in"), (std::vector<std::string>{"OTHER", "WPUL0003"}));
  std::vector<std::string> out = dir.list("out");
  ASSERT_EQ(out.size(), 4u);  // three written, and the earlier one moved aside
  EXPECT_EQ(out.back(), "C_AUTO_C.ADV");
  EXPECT_EQ(dir.read("out/C_AUTO_C.ADV").size(), 2360u);
  // The names taken count on from the first: consecutive hexadecimal numbers.
  unsigned long first = std::stoul(out[0], nullptr, 16);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(out[i], (std::ostringstream() << std::hex << first + i << ".ADV").str());
  EXPECT_EQ(dir.read("out/" + out[0]), "earlier case");
}

}  // namespace
}  // namespace qvx::test
