// Held files: only a regular file of the directory is taken, one holder at
// a time; a delete or an attribute change touches only the file taken, and
// none while another process writes it; files left under a hidden name by
// a killed delete get their names back.
#include "platform/dos/held_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <iterator>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos/attributes.h"
#include "platform/dos/drives.h"
#include "platform/host/faults.h"
#include "tests/support/test_support.h"

namespace qvx::dos {
namespace {

struct TempDirRef {
  const test::TempDir* dir = nullptr;
};

class HeldFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    initDrives();
    prefix = dir.path() + "/";
  }
  void TearDown() override { host::clearFaults(); }
  test::TempDir dir;
  std::string prefix;
};

TEST_F(HeldFileTest, OnlyARegularFileIsTakenAndByOneHolderAtATime) {
  dir.write("FILE", "data");
  dir.mkdir("DIR");
  ASSERT_EQ(::mkfifo(dir.file("FIFO").c_str(), 0644), 0);
  ASSERT_EQ(::symlink(dir.file("FILE").c_str(), dir.file("LINK").c_str()), 0);
  struct Case {
    const char* name;
    HeldFile::Taken taken;
  } cases[] = {{"FILE", HeldFile::Taken::held},      {"file", HeldFile::Taken::gone},
               {"MISSING", HeldFile::Taken::gone},   {"LINK", HeldFile::Taken::notRegular},
               {"FIFO", HeldFile::Taken::notRegular}, {"DIR", HeldFile::Taken::notRegular}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeldFile held;
    EXPECT_EQ(held.take(prefix.c_str(), c.name), c.taken);
  }
  HeldFile first, second;
  ASSERT_EQ(first.take(prefix.c_str(), "FILE"), HeldFile::Taken::held);
  EXPECT_EQ(first.size(), 4u);
  EXPECT_EQ(second.take(prefix.c_str(), "FILE"), HeldFile::Taken::busy);
  first.release();
  EXPECT_EQ(second.take(prefix.c_str(), "FILE"), HeldFile::Taken::held);
  second.release();
  // A flock of any other program's is no run of ours at work.
  int other = ::open(dir.file("FILE").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  ASSERT_EQ(flock(other, LOCK_EX), 0);
  EXPECT_EQ(first.take(prefix.c_str(), "FILE"), HeldFile::Taken::locked);
  ::close(other);
  EXPECT_EQ(first.take(prefix.c_str(), "FILE"), HeldFile::Taken::held);
}

// The file taken was renamed away and another took its name: the delete
// and the attribute change leave the newcomer alone.
TEST_F(HeldFileTest, OnlyTheFileTakenIsDeletedOrChanged) {
  dir.write("F", "read");
  HeldFile held;
  ASSERT_EQ(held.take(prefix.c_str(), "F"), HeldFile::Taken::held);
  ASSERT_EQ(::rename(dir.file("F").c_str(), dir.file("MOVED").c_str()), 0);
  dir.write("F", "newcomer");
  EXPECT_EQ(held.remove(), HeldFile::Outcome::gone);
  EXPECT_EQ(held.setAttributes(0), HeldFile::Outcome::done);
  EXPECT_EQ(dir.read("F"), "newcomer");
  uint8_t attributes = 0;
  ASSERT_TRUE(getAttributes(dir.file("F").c_str(), attributes));
  EXPECT_TRUE(attributes & kAttrArchive);
  EXPECT_EQ(dir.list(), (std::vector<std::string>{"F", "MOVED"}));
}

// While another holds it open for writing, and once it has been written, the
// file stays as it is; after that it goes.
TEST_F(HeldFileTest, AFileBeingWrittenOrWrittenSinceIsNotDeleted) {
  dir.write("F", "first");
  HeldFile held;
  ASSERT_EQ(held.take(prefix.c_str(), "F"), HeldFile::Taken::held);
  int writer = ::open(dir.file("F").c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(writer, 0);
  EXPECT_EQ(held.check(), HeldFile::Check::writing);
  EXPECT_EQ(held.remove(), HeldFile::Outcome::writing);
  EXPECT_EQ(held.setAttributes(0), HeldFile::Outcome::writing);
  ASSERT_EQ(::write(writer, " and more", 9), 9);
  ::close(writer);
  EXPECT_EQ(held.check(), HeldFile::Check::changed);
  EXPECT_EQ(held.remove(), HeldFile::Outcome::changed);
  EXPECT_EQ(dir.list(), std::vector<std::string>{"F"});
  EXPECT_EQ(dir.read("F"), "first and more");
  ASSERT_EQ(held.take(prefix.c_str(), "F"), HeldFile::Taken::held);
  EXPECT_EQ(held.check(), HeldFile::Check::unchanged);
  EXPECT_EQ(held.remove(), HeldFile::Outcome::done);
  EXPECT_TRUE(dir.list().empty());
}

// Where renames are made by a link and an unlink (a file system without
// RENAME_NOREPLACE), a delete still claims the file first and leaves a
// newcomer under its name alone, and a claim a killed run left gets its
// name back.
TEST_F(HeldFileTest, ClaimsByLinkDeleteOnlyTheFileTaken) {
  host::planRenamesByLink(true);
  dir.write("F", "read");
  dir.write("G", "read");
  HeldFile f, g;
  ASSERT_EQ(f.take(prefix.c_str(), "F"), HeldFile::Taken::held);
  ASSERT_EQ(g.take(prefix.c_str(), "G"), HeldFile::Taken::held);
  EXPECT_EQ(f.remove(), HeldFile::Outcome::done);
  ASSERT_EQ(::rename(dir.file("G").c_str(), dir.file("MOVED").c_str()), 0);
  dir.write("G", "newcomer");
  EXPECT_EQ(g.remove(), HeldFile::Outcome::gone);
  dir.write(".WPUL0001~qvxdel123", "orphan");
  std::vector<Claim> claims = recoverClaims(prefix.c_str());
  ASSERT_EQ(claims.size(), 1u);
  EXPECT_EQ(claims[0].name, "WPUL0001");
  EXPECT_EQ(dir.read("G"), "newcomer");
  EXPECT_EQ(dir.list(), (std::vector<std::string>{"G", "MOVED", "WPUL0001"}));
}

// A file that the delete had to give back finds a free name beside its own
// when a new file took that one, and never stays hidden.
TEST_F(HeldFileTest, AFileGivenBackFindsAFreeNameWhenItsOwnIsTaken) {
  dir.write("WL0001.TXT", "read");
  dir.write("WL0001~1.TXT", "taken too");
  HeldFile held;
  ASSERT_EQ(held.take(prefix.c_str(), "WL0001.TXT"), HeldFile::Taken::held);
  static TempDirRef at;
  at.dir = &dir;
  // Right before the unlink, which then fails, a writer makes a new file
  // under the name the claim left free.
  host::watchOperations([](host::FaultOp op) {
    if (op == host::FaultOp::remove) at.dir->write("WL0001.TXT", "newcomer");
  });
  host::planFault(host::FaultOp::remove, 1, EIO);
  EXPECT_EQ(held.remove(), HeldFile::Outcome::failed);
  ASSERT_TRUE(held.givenBack());
  EXPECT_TRUE(held.givenBack()->taken);
  EXPECT_EQ(held.givenBack()->ownName, "WL0001.TXT");
  EXPECT_EQ(held.givenBack()->name, "WL0001~2.TXT");
  EXPECT_EQ(dir.list(), (std::vector<std::string>{"WL0001.TXT", "WL0001~1.TXT", "WL0001~2.TXT"}));
  EXPECT_EQ(dir.read("WL0001~2.TXT"), "read");
  EXPECT_EQ(dir.read("WL0001.TXT"), "newcomer");
}

TEST_F(HeldFileTest, FilesLeftByAKilledDeleteGetANameBack) {
  // The claim of a killed run names the file it was deleting.
  dir.write("WPUL0001", "killed while deleting it");
  struct stat st;
  ASSERT_EQ(::stat(dir.file("WPUL0001").c_str(), &st), 0);
  std::string killed = ".WPUL0001~qvxdel" + std::to_string(st.st_ino);
  ASSERT_EQ(::rename(dir.file("WPUL0001").c_str(), dir.file(killed).c_str()), 0);
  dir.write(".WPUL0002~qvxdel123", "its name is taken");
  dir.write("WPUL0002", "newcomer");
  dir.write(".WPUL0003~qvxdel123", "held by a live run");
  dir.write(".C_AUTO_C.ADV~qvx123", "a writer's temporary, not a claim");
  dir.write(".WPUL0004~qvxdel", "no number: not a claim");
  int live = ::open(dir.file(".WPUL0003~qvxdel123").c_str(), O_RDONLY);
  ASSERT_GE(live, 0);
  ASSERT_EQ(flock(live, LOCK_EX), 0);
  std::vector<Claim> claims = recoverClaims(prefix.c_str());
  ::close(live);
  struct Expected {
    std::string hidden;
    Claim::State state;
    std::string name;
    bool killedDelete;
  } expected[] = {{killed, Claim::State::back, "WPUL0001", true},
                  {".WPUL0002~qvxdel123", Claim::State::back, "WPUL0002~1", false},
                  {".WPUL0003~qvxdel123", Claim::State::held, ".WPUL0003~qvxdel123", false}};
  ASSERT_EQ(claims.size(), std::size(expected));
  std::sort(claims.begin(), claims.end(), [](const Claim& a, const Claim& b) { return a.hiddenName < b.hiddenName; });
  std::sort(std::begin(expected), std::end(expected), [](auto& a, auto& b) { return a.hidden < b.hidden; });
  for (size_t i = 0; i < claims.size(); ++i) {
    SCOPED_TRACE(expected[i].hidden);
    EXPECT_EQ(claims[i].hiddenName, expected[i].hidden);
    EXPECT_EQ(claims[i].state, expected[i].state);
    EXPECT_EQ(claims[i].name, expected[i].name);
    EXPECT_EQ(claims[i].killedDelete, expected[i].killedDelete);
  }
  EXPECT_EQ(dir.read("WPUL0001"), "killed while deleting it");
  EXPECT_EQ(dir.read("WPUL0002"), "newcomer");
  EXPECT_EQ(dir.read("WPUL0002~1"), "its name is taken");
  EXPECT_EQ(dir.list(), (std::vector<std::string>{".C_AUTO_C.ADV~qvx123", ".WPUL0003~qvxdel123", ".WPUL0004~qvxdel",
                                                   "WPUL0001", "WPUL0002", "WPUL0002~1"}));
  // One claim name at a time, as a watch sees them arrive.
  EXPECT_EQ(recoverClaim(prefix.c_str(), ".WPUL0003~qvxdel123").name, "WPUL0003");
  EXPECT_EQ(recoverClaim(prefix.c_str(), ".WPUL0003~qvxdel123").state, Claim::State::none);
  EXPECT_EQ(claimedName(".WL0001.TXT~qvxdel77"), "WL0001.TXT");
  EXPECT_EQ(claimedName(".WPUL0004~qvxdel"), "");
}

}  // namespace
}  // namespace qvx::dos
