// Reading in text and binary mode, the writer's release and faults, delete
// and the rename that never replaces.
#include "platform/dos/files.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/dos/drives.h"
#include "platform/dos/faults.h"
#include "tests/support/test_support.h"

namespace qvx::dos {
namespace {

std::string readAll(DosFile& f) {
  std::string s;
  for (int c = f.getByte(); c >= 0; c = f.getByte()) s += static_cast<char>(c);
  return s;
}

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override { initDrives(); }
  void TearDown() override { clearFaults(); }
  test::TempDir dir;
};

TEST_F(FilesTest, TextModeFoldsCrLfAndEndsAtCtrlZ) {
  const std::string bytes = std::string("a\r\nb\rc\r\r\n\0d\x1Atail", 15);
  dir.write("T", bytes);
  DosFile f;
  ASSERT_TRUE(f.open(dir.file("t").c_str(), true));
  EXPECT_EQ(readAll(f), std::string("a\nb\rc\r\n\0d", 9));
  EXPECT_TRUE(f.atEnd());
  EXPECT_EQ(f.getByte(), -1);

  ASSERT_TRUE(f.open(dir.file("T").c_str(), false));
  EXPECT_FALSE(f.atEnd());
  EXPECT_EQ(readAll(f), bytes);

  f.openMemory("x\r", 2, true);
  EXPECT_EQ(readAll(f), "x\r");
}

TEST_F(FilesTest, OpenFailuresKeepTheErrorNumber) {
  DosFile f;
  EXPECT_FALSE(f.open(dir.file("missing").c_str(), true));
  EXPECT_EQ(errno, ENOENT);
  dir.mkdir("D");
  EXPECT_FALSE(f.open(dir.file("D").c_str(), true));
  EXPECT_EQ(errno, EACCES);
}

TEST_F(FilesTest, WriterReleasesToDiskAndReportsFaults) {
  {
    DosWriter w;
    ASSERT_TRUE(w.create(dir.file("OUT").c_str()));
    std::string big(20000, 'x');
    ASSERT_TRUE(w.write(big.data(), big.size()));
    ASSERT_TRUE(w.release());
    EXPECT_EQ(dir.read("OUT").size(), 20000u);
  }
  struct Case {
    FaultOp op;
    int error;
  } cases[] = {{FaultOp::write, ENOSPC}, {FaultOp::sync, EIO}, {FaultOp::close, EIO}};
  for (const Case& c : cases) {
    planFault(c.op, 1, c.error);
    DosWriter w;
    ASSERT_TRUE(w.create(dir.file("OUT").c_str()));
    ASSERT_TRUE(w.write("abc", 3));
    EXPECT_FALSE(w.release());
    EXPECT_EQ(errno, c.error);
    clearFaults();
  }
  DosWriter w;
  EXPECT_FALSE(w.create(dir.file("nodir/OUT").c_str()));
  EXPECT_EQ(errno, ENOENT);
}

TEST_F(FilesTest, RenameNeverReplaces) {
  dir.write("OLD", "old");
  dir.write("TAKEN", "taken");
  EXPECT_FALSE(renameFile(dir.file("OLD").c_str(), dir.file("taken").c_str()));
  EXPECT_EQ(errno, EACCES);
  EXPECT_EQ(dir.read("TAKEN"), "taken");
  ASSERT_TRUE(renameFile(dir.file("OLD").c_str(), dir.file("NEW").c_str()));
  EXPECT_EQ(dir.read("NEW"), "old");
  EXPECT_FALSE(dir.exists("OLD"));
  EXPECT_FALSE(renameFile(dir.file("OLD").c_str(), dir.file("X").c_str()));
  EXPECT_EQ(errno, ENOENT);
}

TEST_F(FilesTest, DeleteAndExistence) {
  dir.write("F", "");
  EXPECT_TRUE(pathExists(dir.file("f").c_str()));
  EXPECT_TRUE(deleteFile(dir.file("f").c_str()));
  EXPECT_FALSE(pathExists(dir.file("F").c_str()));
  EXPECT_FALSE(deleteFile(dir.file("F").c_str()));
  EXPECT_EQ(errno, ENOENT);
}

TEST(Faults, NthCallOnceOrFromThenOn) {
  planFault(FaultOp::rename, 2, EIO);
  EXPECT_FALSE(faultNow(FaultOp::rename));
  EXPECT_TRUE(faultNow(FaultOp::rename));
  EXPECT_FALSE(faultNow(FaultOp::rename));
  planFault(FaultOp::write, 1, ENOSPC, true);
  EXPECT_TRUE(faultNow(FaultOp::write));
  EXPECT_TRUE(faultNow(FaultOp::write));
  EXPECT_EQ(errno, ENOSPC);
  clearFaults();
  EXPECT_FALSE(faultNow(FaultOp::write));
  void* block = allocateZeroed(16);
  EXPECT_NE(block, nullptr);
  std::free(block);
}

}  // namespace
}  // namespace qvx::dos
