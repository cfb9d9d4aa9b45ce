// The index of a directory's names: read afresh when it may not be
// current, kept by our own changes, and followed through anyone's.
#include "platform/dos/name_index.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos/drives.h"
#include "platform/dos/held_file.h"
#include "tests/support/test_support.h"

namespace qvx::dos {
namespace {

// A directory removed and another made at once may get the same inode:
// what was known of the first must not stand for the second, not even once
// a change of this process's own there has told the index the new time.
TEST(DirectoryIndex, ADirectoryMadeWhereAnotherWasRemovedIsReadAfresh) {
  test::TempDir root;
  std::string dir = root.file("d");
  for (int i = 0; i < 20; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
    std::string stored;
    EXPECT_FALSE(caseBlindMatch(host::HostEntry(nullptr, dir), "name", stored));
    ASSERT_EQ(::rmdir(dir.c_str()), 0);
    ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
    test::writeFile(dir + "/NAME", "");  // by another program
    host::HostEntry ours(nullptr, dir + "/OURS");
    OwnChange change(ours);
    test::writeFile(dir + "/OURS", "");
    change.created(ours);
    EXPECT_TRUE(caseBlindMatch(host::HostEntry(nullptr, dir), "name", stored));
    EXPECT_EQ(stored, "NAME");
    for (const char* name : {"/NAME", "/OURS"}) ::unlink((dir + name).c_str());
    ASSERT_EQ(::rmdir(dir.c_str()), 0);
  }
}

// A change another program made just before one of ours must not pass for
// ours: the index is read again rather than take the directory's new time.
TEST(DirectoryIndex, AChangeOfAnotherProgramJustBeforeOursIsNotTakenForOurs) {
  initDrives();
  test::TempDir root;
  root.mkdir("d");
  std::string prefix = root.file("d") + "/";
  HeldDirectory held;
  ASSERT_TRUE(held.hold(prefix.c_str()));
  host::HostEntry dir;
  ASSERT_TRUE(locateDirectory(prefix.c_str(), dir));
  std::string stored;
  EXPECT_FALSE(caseBlindMatch(dir, "name", stored));
  test::writeFile(root.file("d/NAME"), "");  // by another program
  // Whatever the host's clock ticks, the directory's time is not what the
  // index was read at.
  struct timespec times[2] = {{1000000, 0}, {1000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, root.file("d").c_str(), times, 0), 0);
  host::HostEntry ours(dir.in, "OURS");
  OwnChange change(ours);
  int fd = ::openat(dir.in->fd(), "OURS", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  ::close(fd);
  change.created(ours);
  EXPECT_TRUE(caseBlindMatch(dir, "name", stored));
  EXPECT_EQ(stored, "NAME");
  EXPECT_TRUE(caseBlindMatch(dir, "ours", stored));
}

class FollowedNamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    initDrives();
    root.mkdir("d");
    root.write("d/C_AUTO_C.ADV", "the case file there at the start");
    ASSERT_TRUE(held.hold(prefix.c_str()));
    ASSERT_TRUE(locateDirectory(prefix.c_str(), dir));
  }
  test::TempDir root;
  std::string prefix = root.file("d") + "/";
  HeldDirectory held;
  host::HostEntry dir;
};

// Followed, the index stays right through what anyone does there: a case
// twin made, a name moved aside there, a claim left behind by a run killed
// while deleting, the case file taken away.
TEST_F(FollowedNamesTest, KeepsTheIndexCurrentThroughAnyonesChanges) {
  FollowedNames followed;
  ASSERT_TRUE(followed.follow(prefix.c_str()));
  root.write("elsewhere/6b000000.ADV", "moved aside by another run");
  // By other programs: nothing this process notes.
  ASSERT_EQ(::unlink(root.file("d/C_AUTO_C.ADV").c_str()), 0);
  test::writeFile(root.file("d/c_auto_c.adv"), "a twin");
  ASSERT_EQ(::rename(root.file("elsewhere/6b000000.ADV").c_str(), root.file("d/6b000000.ADV").c_str()), 0);
  test::writeFile(root.file("d/.WPUL0001~qvxdel7"), "a print file claimed by a run killed since");
  std::string stored;
  EXPECT_TRUE(caseBlindMatch(dir, "C_AUTO_C.ADV", stored));
  EXPECT_EQ(stored, "c_auto_c.adv");
  DirectoryNames names(prefix.c_str());
  EXPECT_TRUE(names.contains("6B000000.ADV"));
  EXPECT_FALSE(names.contains("6b000001.ADV"));
  std::vector<Claim> claims = recoverClaims(prefix.c_str());
  ASSERT_EQ(claims.size(), 1u);
  EXPECT_EQ(claims[0].state, Claim::State::back);
  EXPECT_EQ(claims[0].name, "WPUL0001");
  EXPECT_TRUE(root.exists("d/WPUL0001"));
}

// A followed index answers from the host's news alone, never reading the
// directory again; where news was lost, it reads it afresh.
TEST_F(FollowedNamesTest, ANameWhoseNewsWasLostIsSeenOnceTheLossIsTold) {
  host::FakeDirectoryFollow fake;
  host::setDirectoryFollowFake(&fake);
  FollowedNames followed;
  ASSERT_TRUE(followed.follow(prefix.c_str()));
  // By another program, and no news of it.
  ASSERT_EQ(::unlink(root.file("d/C_AUTO_C.ADV").c_str()), 0);
  test::writeFile(root.file("d/c_auto_c.adv"), "a twin");
  std::string stored;
  EXPECT_TRUE(caseBlindMatch(dir, "C_AUTO_C.ADV", stored));
  EXPECT_EQ(stored, "C_AUTO_C.ADV") << "as the news (none) has it";
  fake.lost = true;
  EXPECT_TRUE(caseBlindMatch(dir, "C_AUTO_C.ADV", stored));
  EXPECT_EQ(stored, "c_auto_c.adv");
  test::writeFile(root.file("d/.WPUL0001~qvxdel7"), "claimed");
  fake.changes.push_back({".WPUL0001~qvxdel7", true});
  std::vector<Claim> claims = recoverClaims(prefix.c_str());
  ASSERT_EQ(claims.size(), 1u);
  EXPECT_EQ(claims[0].name, "WPUL0001");
  EXPECT_EQ(fake.follows, 1) << "one follow while it stays the same directory";
  EXPECT_TRUE(followed.follow(prefix.c_str()));
  EXPECT_EQ(fake.follows, 1);
  host::setDirectoryFollowFake(nullptr);
}

}  // namespace
}  // namespace qvx::dos
