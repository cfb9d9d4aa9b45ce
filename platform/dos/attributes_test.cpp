// The archive bit in user.DOSATTRIB with the "written again" rule, and the
// attributes that come from the host.
#include "platform/dos/attributes.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <vector>

#include "platform/dos/drives.h"
#include "tests/support/test_support.h"

namespace qvx::dos {
namespace {

// Sets and reads attributes through the path-based calls on a real file in a temporary directory,
// and checks the host side (extended attributes and mode bits) directly. Each test starts with a
// fresh four-byte file that has no stored attribute and no stamp. The drives are set up before any
// path is looked up.
class AttributesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    initDrives();
    dir.write("F", "data");
    path = dir.file("F");
    // Without extended attributes a cleared archive bit is not kept, so these tests could not
    // pass; the probe uses a key that the attribute code does not read.
    if (setxattr(path.c_str(), "user.probe", "1", 1, 0) != 0) GTEST_SKIP() << "no user extended attributes here";
  }
  uint8_t attributes() {
    // Starts at a value no test expects, so a failed call cannot pass for a result.
    uint8_t a = 0xFF;
    EXPECT_TRUE(getAttributes(path.c_str(), a));
    return a;
  }
  test::TempDir dir;
  std::string path;
};

TEST_F(AttributesTest, AFileWithoutStoredAttributesHasTheArchiveBit) {
  EXPECT_EQ(attributes(), kAttrArchive);
}

TEST_F(AttributesTest, ClearingIsKeptUntilTheFileIsWrittenAgain) {
  ASSERT_TRUE(setAttributes(path.c_str(), 0));
  EXPECT_EQ(attributes(), 0);
  char text[16] = {};
  ASSERT_GT(getxattr(path.c_str(), "user.DOSATTRIB", text, sizeof text), 0);
  EXPECT_STREQ(text, "0x0");

  // The size goes from 4 to 12 bytes, so the stamp stops matching even if the modification time
  // happens to be the same.
  test::writeFile(path, "new contents");
  EXPECT_EQ(attributes(), kAttrArchive);
  ASSERT_TRUE(setAttributes(path.c_str(), kAttrArchive));
  EXPECT_EQ(attributes(), kAttrArchive);
}

TEST_F(AttributesTest, AttributeStoredByAnotherProgramHoldsWithoutAStamp) {
  // As Samba leaves it: hex text, a zero, then its own binary data.
  const char samba[] = "0x2\0\x03\x00\x01";
  // The number ends at the first zero byte, so the value read is 2 and the binary tail is ignored.
  ASSERT_EQ(setxattr(path.c_str(), "user.DOSATTRIB", samba, sizeof samba, 0), 0);
  test::writeFile(path, "changed");
  // With no stamp to compare, the write does not bring the archive bit back.
  EXPECT_EQ(attributes(), kAttrHidden);
  // Text without the 0x prefix counts as no stored attribute, which gives the default archive bit.
  ASSERT_EQ(setxattr(path.c_str(), "user.DOSATTRIB", "junk", 4, 0), 0);
  EXPECT_EQ(attributes(), kAttrArchive);
}

TEST_F(AttributesTest, ReadOnlyFollowsTheOwnerWriteBit) {
  ASSERT_TRUE(setAttributes(path.c_str(), kAttrReadOnly | kAttrArchive));
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // Read-only takes the write bit from group and others too; making the file writable gives it
  // back to the owner alone.
  EXPECT_EQ(st.st_mode & 0222, 0u);
  EXPECT_EQ(attributes(), kAttrReadOnly | kAttrArchive);
  ASSERT_TRUE(setAttributes(path.c_str(), kAttrArchive));
  EXPECT_EQ(attributes(), kAttrArchive);
}

TEST_F(AttributesTest, DotNamesAreHiddenAndDirectoriesAreDirectories) {
  dir.write(".profile", "");
  dir.mkdir("Sub");
  uint8_t a = 0;
  ASSERT_TRUE(getAttributes(dir.file(".profile").c_str(), a));
  EXPECT_EQ(a, kAttrHidden | kAttrArchive);
  // The directory was made as "Sub", so this also covers the case-blind retry. Directories return
  // before the archive default applies.
  ASSERT_TRUE(getAttributes(dir.file("sub").c_str(), a));
  EXPECT_EQ(a, kAttrDirectory);
  EXPECT_FALSE(getAttributes(dir.file("missing").c_str(), a));
  EXPECT_EQ(errno, ENOENT);
}

// Only a user who may write a file can change its user extended attributes
// (root may write anything): the bits of a read-only file must change all
// the same, as on DOS. As root the steps run in a child that has become
// "nobody".
TEST_F(AttributesTest, TheBitsOfAReadOnlyFileChangeForAUserWhoIsNotRoot) {
  // The order matters, as each step starts from the state the previous one left. The second and
  // third need the file made writable for a moment.
  struct Step {
    const char* what;
    uint8_t set;
    mode_t mode;  // the owner's write bit afterwards
  } steps[] = {
      {"made read-only, archive cleared", kAttrReadOnly, 0},
      {"stays read-only, archive set", kAttrReadOnly | kAttrArchive, 0},
      {"stays read-only, archive cleared", kAttrReadOnly, 0},
      {"made writable, archive stays clear", 0, S_IWUSR},
      {"archive set", kAttrArchive, S_IWUSR},
  };
  auto runSteps = [&](std::vector<int>& seen) {
    for (const Step& s : steps) {
      uint8_t a = 0xFF;
      struct stat st {};
      // Each step adds three numbers: success, attributes and the owner's write bit, with -1 for a
      // failed read.
      seen.push_back(setAttributes(path.c_str(), s.set) ? 1 : 0);
      seen.push_back(getAttributes(path.c_str(), a) ? a : -1);
      seen.push_back(stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & S_IWUSR) : -1);
    }
  };
  std::vector<int> seen;
  if (geteuid() != 0) {
    runSteps(seen);
  } else {
    constexpr uid_t kNobody = 65534;
    ASSERT_EQ(chown(dir.path().c_str(), kNobody, kNobody), 0);
    // Changing the mode needs ownership of the file, not just write access.
    ASSERT_EQ(chown(path.c_str(), kNobody, kNobody), 0);
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(pipeEnds[0]);
      // Groups go before the user ID, because the process loses the right to change them once it
      // is no longer root.
      if (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
          setresuid(kNobody, kNobody, kNobody) != 0)
        _exit(2);
      std::vector<int> out;
      runSteps(out);
      ssize_t n = write(pipeEnds[1], out.data(), out.size() * sizeof(int));
      // Leaves without running destructors or exit handlers, which belong to the parent.
      _exit(n == static_cast<ssize_t>(out.size() * sizeof(int)) ? 0 : 3);
    }
    // With this end closed, the read below returns 0 instead of blocking if the child exits
    // without writing.
    close(pipeEnds[1]);
    seen.resize(std::size(steps) * 3);
    ssize_t n = read(pipeEnds[0], seen.data(), seen.size() * sizeof(int));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // Comes before the length check, since a child that could not switch user has sent nothing.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 2) GTEST_SKIP() << "cannot become the user nobody here";
    ASSERT_EQ(n, static_cast<ssize_t>(seen.size() * sizeof(int)));
  }
  for (size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(steps[i].what);
    EXPECT_EQ(seen[3 * i], 1);
    // Changing the mode alters neither size nor modification time, so the stamp still matches
    // after a step that clears the archive bit.
    EXPECT_EQ(seen[3 * i + 1], steps[i].set);
    EXPECT_EQ(seen[3 * i + 2], static_cast<int>(steps[i].mode));
  }
}

}  // namespace
}  // namespace qvx::dos
