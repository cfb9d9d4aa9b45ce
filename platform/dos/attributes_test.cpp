// The archive bit in user.DOSATTRIB with the "written again" rule, and the
// attributes that come from the host.
#include "platform/dos/attributes.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include "platform/dos/drives.h"
#include "tests/support/test_support.h"

namespace qvx::dos {
namespace {

class AttributesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    initDrives();
    dir.write("F", "data");
    path = dir.file("F");
    if (setxattr(path.c_str(), "user.probe", "1", 1, 0) != 0) GTEST_SKIP() << "no user extended attributes here";
  }
  uint8_t attributes() {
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

  test::writeFile(path, "new contents");
  EXPECT_EQ(attributes(), kAttrArchive);
  ASSERT_TRUE(setAttributes(path.c_str(), kAttrArchive));
  EXPECT_EQ(attributes(), kAttrArchive);
}

TEST_F(AttributesTest, AttributeStoredByAnotherProgramHoldsWithoutAStamp) {
  // As Samba leaves it: hex text, a zero, then its own binary data.
  const char samba[] = "0x2\0\x03\x00\x01";
  ASSERT_EQ(setxattr(path.c_str(), "user.DOSATTRIB", samba, sizeof samba, 0), 0);
  test::writeFile(path, "changed");
  EXPECT_EQ(attributes(), kAttrHidden);
  ASSERT_EQ(setxattr(path.c_str(), "user.DOSATTRIB", "junk", 4, 0), 0);
  EXPECT_EQ(attributes(), kAttrArchive);
}

TEST_F(AttributesTest, ReadOnlyFollowsTheOwnerWriteBit) {
  ASSERT_TRUE(setAttributes(path.c_str(), kAttrReadOnly | kAttrArchive));
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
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
  ASSERT_TRUE(getAttributes(dir.file("sub").c_str(), a));
  EXPECT_EQ(a, kAttrDirectory);
  EXPECT_FALSE(getAttributes(dir.file("missing").c_str(), a));
  EXPECT_EQ(errno, ENOENT);
}

}  // namespace
}  // namespace qvx::dos
