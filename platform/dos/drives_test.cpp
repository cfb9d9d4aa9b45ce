// Drive mapping, current directories and case-blind path resolution.
#include "platform/dos/drives.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos/files.h"

#include "tests/support/test_support.h"

namespace qvx::dos {
namespace {

using test::ScopedCwd;
using test::ScopedEnv;
using test::TempDir;

std::string hostCwd() {
  char buf[4096];
  return getcwd(buf, sizeof buf) ? buf : "";
}

class DrivesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.mkdir("c/Work/Main");
    tree.mkdir("a");
    tree.write("c/Work/Report.TXT", "x");
    mounts = "A=" + tree.file("a") + ";c=" + tree.file("c");
  }
  void TearDown() override { initDrives(); }
  TempDir tree;
  std::string mounts;
};

TEST_F(DrivesTest, ResolvesCaseBlindAndKeepsTheCaseOfNewNames) {
  ScopedEnv env("QVXMOUNT", mounts.c_str());
  ScopedCwd cwd(tree.file("c"));
  initDrives();
  struct Case {
    const char* dos;
    std::string host;
  } cases[] = {
      {"C:\\WORK\\REPORT.TXT", tree.file("c/Work/Report.TXT")},
      {"c:/work/main/", tree.file("c/Work/Main")},
      {"C:\\WORK\\NEW\\C_AUTO_C.ADV", tree.file("c/Work/NEW/C_AUTO_C.ADV")},
      {"C:\\WORK\\.\\MAIN\\..\\report.txt", tree.file("c/Work/Report.TXT")},
      {"C:\\..\\..\\WORK", tree.file("c/Work")},
      {"A:\\X", tree.file("a/X")},
      {"WORK\\REPORT.TXT", tree.file("c/Work/Report.TXT")},
      {"\\WORK", tree.file("c/Work")},
  };
  for (const Case& c : cases) {
    std::string host;
    ASSERT_TRUE(resolvePath(c.dos, host)) << c.dos;
    EXPECT_EQ(host, c.host) << c.dos;
  }
  std::string host;
  EXPECT_FALSE(resolvePath("D:\\X", host));
  EXPECT_EQ(errno, ENOENT);
}

TEST_F(DrivesTest, CurrentDriveIsTheLongestMountPrefixOfTheWorkingDirectory) {
  std::string nested = mounts + ";D=" + tree.file("c/Work");
  ScopedEnv env("QVXMOUNT", nested.c_str());
  ScopedCwd cwd(tree.file("c/Work/Main"));
  initDrives();
  EXPECT_EQ(currentDrive(), 3);
  std::string dir;
  ASSERT_TRUE(currentDirectory(3, dir));
  EXPECT_EQ(dir, "Main");
  ASSERT_TRUE(currentDirectory(2, dir));
  EXPECT_EQ(dir, "");
}

TEST_F(DrivesTest, ChangingDriveAndDirectoryMovesTheHostWorkingDirectory) {
  ScopedEnv env("QVXMOUNT", mounts.c_str());
  ScopedCwd cwd(tree.file("c"));
  initDrives();
  ASSERT_TRUE(changeDirectory("\\WORK\\MAIN"));
  EXPECT_EQ(hostCwd(), tree.file("c/Work/Main"));
  std::string dir;
  ASSERT_TRUE(currentDirectory(2, dir));
  EXPECT_EQ(dir, "Work\\Main");

  ASSERT_TRUE(setCurrentDrive(0));
  EXPECT_EQ(hostCwd(), tree.file("a"));
  // C: kept its own directory while A: was current.
  ASSERT_TRUE(setCurrentDrive(2));
  EXPECT_EQ(hostCwd(), tree.file("c/Work/Main"));

  EXPECT_FALSE(changeDirectory("C:\\WORK\\REPORT.TXT"));
  EXPECT_EQ(errno, ENOTDIR);
  EXPECT_FALSE(changeDirectory("C:\\NOWHERE"));
  EXPECT_FALSE(setCurrentDrive(7));
}

TEST_F(DrivesTest, NamesMadeOrRemovedSinceALookupAreSeen) {
  ScopedEnv env("QVXMOUNT", mounts.c_str());
  initDrives();
  std::string host;
  ASSERT_TRUE(resolvePath("C:\\WORK\\NEW.TXT", host));
  EXPECT_EQ(host, tree.file("c/Work/NEW.TXT"));

  // Another program makes the file in other letters: the directory's time moves.
  tree.write("c/Work/new.txt", "");
  struct timespec times[2] = {{0, UTIME_OMIT}, {12345, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, tree.file("c/Work").c_str(), times, 0), 0);
  ASSERT_TRUE(resolvePath("C:\\WORK\\NEW.TXT", host));
  EXPECT_EQ(host, tree.file("c/Work/new.txt"));

  // Our own changes keep the index right without the time telling.
  ASSERT_TRUE(renameFile("C:\\WORK\\NEW.TXT", "C:\\WORK\\Moved.txt"));
  ASSERT_TRUE(resolvePath("C:\\WORK\\MOVED.TXT", host));
  EXPECT_EQ(host, tree.file("c/Work/Moved.txt"));
  ASSERT_TRUE(resolvePath("C:\\WORK\\NEW.TXT", host));
  EXPECT_EQ(host, tree.file("c/Work/NEW.TXT"));
  ASSERT_TRUE(deleteFile("C:\\WORK\\MOVED.TXT"));
  ASSERT_TRUE(resolvePath("C:\\WORK\\MOVED.TXT", host));
  EXPECT_EQ(host, tree.file("c/Work/MOVED.TXT"));
  DosWriter w;
  ASSERT_TRUE(w.create("C:\\WORK\\Made.adv"));
  ASSERT_TRUE(w.release());
  ASSERT_TRUE(w.place());
  ASSERT_TRUE(resolvePath("C:\\WORK\\MADE.ADV", host));
  EXPECT_EQ(host, tree.file("c/Work/Made.adv"));
}

TEST_F(DrivesTest, DefaultMountIsTheHostRootOnC) {
  ScopedEnv env("QVXMOUNT", nullptr);
  ScopedCwd cwd(tree.file("c/Work"));
  initDrives();
  EXPECT_EQ(currentDrive(), 2);
  EXPECT_EQ(highestMountedDrive(), 2);
  std::string host;
  ASSERT_TRUE(resolvePath("REPORT.TXT", host));
  EXPECT_EQ(host, tree.file("c/Work/Report.TXT"));
  // A Linux path is a path on C: and goes through the case-blind match too.
  std::string upper = tree.file("c/WORK/REPORT.TXT");
  ASSERT_TRUE(resolvePath(upper.c_str(), host));
  EXPECT_EQ(host, tree.file("c/Work/Report.TXT"));
}

}  // namespace
}  // namespace qvx::dos
