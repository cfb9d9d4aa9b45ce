// io_floor does all the work it stands for, so the floor is not set too low:
// every print file with the archive bit read whole and deleted, its case
// file written under a temporary name, synced and renamed into place, each
// earlier one moved aside to the next free name, nothing replaced and no
// temporary left; a second case file for a print file listed as holding two
// illustrations; an empty file deleted; one without the bit kept; and the
// destination locked for the run, as a converter locks it. The same for the
// batch way, with either sync, and with the print files held.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

#include "tests/support/test_support.h"

namespace qvx::test {
namespace {

struct Way {
  const char* name;
  std::vector<std::string> options;
};

void PrintTo(const Way& way, std::ostream* os) { *os << way.name; }

class IoFloor : public testing::TestWithParam<Way> {};

TEST_P(IoFloor, ConvertsEveryNewPrintFileWithoutParsingAndReplacesNothing) {
  TempDir dir;
  dir.mkdir("in");
  dir.mkdir("out");
  for (const char* name : {"WPUL0001", "WPUL0002", "WPSP0001", "WPUL0003", "OTHER"}) dir.write(std::string("in/") + name, "print text\n");
  dir.write("in/WPUL0009", "");
  if (setxattr(dir.file("in/WPUL0003").c_str(), "user.DOSATTRIB", "0x0", 4, 0) != 0)
    GTEST_SKIP() << "no user extended attributes here to clear an archive bit";
  dir.write("out/C_AUTO_C.ADV", "earlier case");
  dir.write("two", "WPUL0002\n");

  // Held by "another run": io_floor must wait for it before it writes.
  int held = open(dir.file("out").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  std::vector<std::string> args = GetParam().options;
  args.insert(args.end(), {"--two", dir.file("two"), dir.file("in"), dir.file("out"), "WPUL*", "wpsp*"});
  Background floor(QVX_IO_FLOOR, args);
  ::usleep(200000);
  EXPECT_TRUE(floor.running());
  EXPECT_EQ(dir.list("out"), std::vector<std::string>{"C_AUTO_C.ADV"});
  close(held);
  RunResult r = floor.wait();
  ASSERT_EQ(r.exitCode, 0) << r.err;

  EXPECT_EQ(dir.list("in"), (std::vector<std::string>{"OTHER", "WPUL0003"}));
  std::vector<std::string> out = dir.list("out");
  // Three .ADV written (two moved aside, with the earlier one), one .SPD.
  ASSERT_EQ(out.size(), 5u) << testing::PrintToString(out);
  EXPECT_EQ(out[3], "C_AUTO_C.ADV");
  EXPECT_EQ(out[4], "C_AUTO_C.SPD");
  EXPECT_EQ(dir.read("out/C_AUTO_C.ADV").size(), 2360u);
  EXPECT_EQ(dir.read("out/C_AUTO_C.SPD").size(), 2360u);
  // The names taken count on from the first: consecutive hexadecimal numbers.
  unsigned long first = std::stoul(out[0], nullptr, 16);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(out[i], (std::ostringstream() << std::hex << first + i << ".ADV").str());
  EXPECT_EQ(dir.read("out/" + out[0]), "earlier case");
}

INSTANTIATE_TEST_SUITE_P(Ways, IoFloor,
                         testing::Values(Way{"PerFile", {}}, Way{"Batch", {"--batch"}},
                                         Way{"BatchWithSyncfs", {"--batch", "--syncfs"}},
                                         Way{"BatchHeld", {"--batch", "--held"}}, Way{"PerFileHeld", {"--held"}}),
                         [](const testing::TestParamInfo<Way>& way) { return std::string(way.param.name); });

}  // namespace
}  // namespace qvx::test
