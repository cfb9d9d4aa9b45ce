// Drive mapping, current directories and case-blind path resolution.
#include "platform/dos/drives.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos/attributes.h"
#include "platform/dos/entries.h"
#include "platform/dos/file_reader.h"
#include "platform/dos/file_writer.h"
#include "platform/dos/find.h"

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
  ASSERT_TRUE(w.finishWriting() && w.sync() && w.placeUnsynced());
  ASSERT_TRUE(syncDirectory("C:\\WORK\\"));
  ASSERT_TRUE(resolvePath("C:\\WORK\\MADE.ADV", host));
  EXPECT_EQ(host, tree.file("c/Work/Made.adv"));
}

// A held directory stays the one that was opened. Paths into it by the text
// it was held by reach its entries (exactly first, then case-blind, a new
// name in its own case), even once it has been renamed and a link to
// another directory has taken its name: nothing lands there. Once it is
// gone, nothing can be made in its name either.
TEST_F(DrivesTest, AHeldDirectoryStaysTheOneThatWasOpened) {
  tree.mkdir("c/Cases");
  tree.mkdir("outside");
  tree.write("c/Cases/Old.ADV", "earlier case");
  tree.write("c/Cases/WPUL0001", "print file");
  std::string held = tree.file("c/CASES") + "/";  // matched case-blind when held
  HeldDirectory hold;
  EXPECT_FALSE(hold.hold(tree.file("c/Cases").c_str()));
  EXPECT_EQ(errno, EINVAL) << "a directory is held by the text that comes before its file names";
  ASSERT_TRUE(hold.hold(held.c_str()));

  ASSERT_EQ(::rename(tree.file("c/Cases").c_str(), tree.file("c/Moved").c_str()), 0);
  ASSERT_EQ(::symlink(tree.file("outside").c_str(), tree.file("c/Cases").c_str()), 0);

  auto at = [&](const char* name) { return held + name; };
  EXPECT_TRUE(pathExists(at("OLD.ADV").c_str()));
  EXPECT_TRUE(renameFile(at("old.adv").c_str(), at("6b2c0000.ADV").c_str()));
  DosWriter w;
  ASSERT_TRUE(w.create(at("C_AUTO_C.ADV").c_str()));
  ASSERT_TRUE(w.write("new", 3));
  ASSERT_TRUE(w.finishWriting() && w.sync() && w.placeUnsynced());
  ASSERT_TRUE(syncDirectory(held.c_str()));
  DosFile f;
  ASSERT_TRUE(f.open(at("wpul0001").c_str(), true));
  EXPECT_EQ(f.getByte(), 'p');
  f.close();
  ASSERT_TRUE(setAttributes(at("WPUL0001").c_str(), 0));
  uint8_t attributes = 0xFF;
  ASSERT_TRUE(getAttributes(at("WPUL0001").c_str(), attributes));
  EXPECT_EQ(attributes, 0);
  DirectorySearch search;
  FindData found;
  ASSERT_TRUE(search.findFirst(at("*.*").c_str(), 0, found));
  EXPECT_EQ(found.name, "6b2c0000.ADV");
  ASSERT_TRUE(deleteFile(at("WPUL0001").c_str()));
  EXPECT_EQ(tree.list("c/Moved"), (std::vector<std::string>{"6b2c0000.ADV", "C_AUTO_C.ADV"}));
  EXPECT_EQ(tree.read("c/Moved/C_AUTO_C.ADV"), "new");
  EXPECT_TRUE(tree.list("outside").empty());

  // Gone: nothing is made in its name, here or there.
  ASSERT_EQ(::unlink(tree.file("c/Moved/6b2c0000.ADV").c_str()), 0);
  ASSERT_EQ(::unlink(tree.file("c/Moved/C_AUTO_C.ADV").c_str()), 0);
  ASSERT_EQ(::rmdir(tree.file("c/Moved").c_str()), 0);
  EXPECT_FALSE(w.create(at("C_AUTO_C.ADV").c_str()));
  EXPECT_EQ(errno, ENOENT);
  EXPECT_TRUE(tree.list("outside").empty());

  // Released, the text is a path like any other again.
  hold.release();
  tree.write("outside/There", "");
  EXPECT_TRUE(pathExists(at("THERE").c_str()));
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
