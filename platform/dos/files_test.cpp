// Reading in text and binary mode, the writer's way to disk and its faults,
// delete and the rename that never replaces.
#include "platform/dos/directory_lock.h"
#include "platform/dos/entries.h"
#include "platform/dos/file_reader.h"
#include "platform/dos/file_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos/drives.h"
#include "platform/host/faults.h"
#include "tests/support/test_support.h"

namespace qvx::dos {
namespace {

std::string readAll(DosFile& f) {
  std::string s;
  // getByte gives 0..255 or -1, so the result stays an int until the end test; narrowed to char
  // first, a 0xFF byte could pass for the end.
  for (int c = f.getByte(); c >= 0; c = f.getByte()) s += static_cast<char>(c);
  return s;
}

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override { initDrives(); }
  // Planned faults outlive the fixture object, so a test that stops at a failed ASSERT would
  // otherwise leave its fault to strike the next one.
  void TearDown() override { host::clearFaults(); }
  test::TempDir dir;
};

TEST_F(FilesTest, TextModeFoldsCrLfAndEndsAtCtrlZ) {
  // The length is passed because the text holds a zero byte, where a plain C string would end. In
  // "c\r\r\n" only the second CR has an LF after it, so the first must survive: "c\r\n".
  const std::string bytes = std::string("a\r\nb\rc\r\r\n\0d\x1Atail", 15);
  dir.write("T", bytes);
  DosFile f;
  ASSERT_TRUE(f.open(dir.file("t").c_str(), true));
  EXPECT_EQ(readAll(f), std::string("a\nb\rc\r\n\0d", 9));
  EXPECT_TRUE(f.atEnd());
  EXPECT_EQ(f.getByte(), -1);

  // The same object is opened again without a close, so open itself has to forget the end reached
  // at the Ctrl-Z.
  ASSERT_TRUE(f.open(dir.file("T").c_str(), false));
  EXPECT_FALSE(f.atEnd());
  EXPECT_EQ(readAll(f), bytes);

  // A CR as the very last byte: looking ahead for its LF finds the end, and the CR must still be
  // handed out.
  f.openMemory("x\r", 2, true);
  EXPECT_EQ(readAll(f), "x\r");
}

TEST_F(FilesTest, OpenFailuresKeepTheErrorNumber) {
  DosFile f;
  EXPECT_FALSE(f.open(dir.file("missing").c_str(), true));
  EXPECT_EQ(errno, ENOENT);
  dir.mkdir("D");
  EXPECT_FALSE(f.open(dir.file("D").c_str(), true));
  // Reading a directory reports EACCES, while DosWriter::create reports EISDIR for one.
  EXPECT_EQ(errno, EACCES);
}

// Whatever stands where a file was expected (a FIFO nobody writes, a link
// to a device that never ends), the open returns at once and refuses it; a file that grows while it is read is read to the size it had
// when opened.
TEST_F(FilesTest, OnlyARegularFileIsReadAndOnlyAsFarAsItWasLong) {
  ASSERT_EQ(::mkfifo(dir.file("FIFO").c_str(), 0644), 0);
  ASSERT_EQ(::symlink("/dev/zero", dir.file("ZERO").c_str()), 0);
  DosFile f;
  for (const char* name : {"FIFO", "ZERO"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(f.open(dir.file(name).c_str(), true));
    EXPECT_EQ(errno, EACCES);
  }
  dir.write("GROWS", "first\n");
  ASSERT_TRUE(f.open(dir.file("GROWS").c_str(), true));
  int writer = ::open(dir.file("GROWS").c_str(), O_WRONLY | O_APPEND);
  // The file grows from 6 to 11 bytes before the first getByte; reading to the current end would
  // also return "more\n".
  ASSERT_EQ(::write(writer, "more\n", 5), 5);
  ::close(writer);
  EXPECT_EQ(readAll(f), "first\n");
}

TEST_F(FilesTest, WriterReleasesToDiskAndReportsFaults) {
  {
    DosWriter w;
    ASSERT_TRUE(w.create(dir.file("OUT").c_str()));
    // More than two buffers of 8192: write flushes twice, and the last 3616 bytes go out in
    // finishWriting.
    std::string big(20000, 'x');
    ASSERT_TRUE(w.write(big.data(), big.size()));
    ASSERT_TRUE(w.finishWriting());
    ASSERT_TRUE(w.sync());
    EXPECT_FALSE(dir.exists("OUT")) << "not under its name before it is placed";
    ASSERT_TRUE(w.placeUnsynced());
    ASSERT_TRUE(syncDirectory(dir.path().c_str()));
    EXPECT_EQ(dir.read("OUT").size(), 20000u);
    EXPECT_EQ(dir.list(), std::vector<std::string>{"OUT"});
  }
  struct Case {
    host::FaultOp op;
    int error;
  } cases[] = {{host::FaultOp::write, ENOSPC},
               {host::FaultOp::sync, EIO},
               {host::FaultOp::close, EIO},
               {host::FaultOp::rename, ENOSPC}};
  for (const Case& c : cases) {
    host::planFault(c.op, 1, c.error);
    DosWriter w;
    ASSERT_TRUE(w.create(dir.file("NEW").c_str()));
    // Three bytes only sit in the buffer, so even the planned write fault does not show here but
    // in the flush of finishWriting.
    ASSERT_TRUE(w.write("abc", 3));
    // The chain stops at the step that fails: finishWriting for the write fault, sync for the sync
    // and close faults, placeUnsynced for the rename. Each saves errno around its cleanup, so the
    // planned error is still there to compare.
    EXPECT_FALSE(w.finishWriting() && w.sync() && w.placeUnsynced() && syncDirectory(dir.path().c_str()));
    EXPECT_EQ(errno, c.error);
    // The writer is still alive here, so the failing step removed the temporary file, not the
    // destructor.
    EXPECT_EQ(dir.list(), std::vector<std::string>{"OUT"}) << "nothing is left under either name";
    host::clearFaults();
  }
  DosWriter w;
  EXPECT_FALSE(w.create(dir.file("nodir/OUT").c_str()));
  EXPECT_EQ(errno, ENOENT);
  dir.mkdir("D");
  EXPECT_FALSE(w.create(dir.file("D").c_str()));
  EXPECT_EQ(errno, EISDIR);
}

// Whatever holds the name, a file, a link or a link to nowhere, stays as it
// is: the new file never replaces it and is never written through it.
TEST_F(FilesTest, PlacingNeverReplacesNorFollowsALink) {
  dir.write("FILE", "earlier");
  ASSERT_EQ(::symlink(dir.file("outside").c_str(), dir.file("LINK").c_str()), 0);
  for (const char* name : {"FILE", "LINK"}) {
    SCOPED_TRACE(name);
    DosWriter w;
    // create refuses only a directory under the name; a file or link there is first met by the
    // rename in placeUnsynced.
    ASSERT_TRUE(w.create(dir.file(name).c_str()));
    ASSERT_TRUE(w.write("new", 3));
    ASSERT_TRUE(w.finishWriting() && w.sync());
    EXPECT_FALSE(w.placeUnsynced());
    EXPECT_EQ(errno, EEXIST);
  }
  EXPECT_EQ(dir.read("FILE"), "earlier");
  // Opening the name for writing would have followed the dangling link and created this file.
  EXPECT_FALSE(dir.exists("outside"));
  EXPECT_EQ(dir.list(), (std::vector<std::string>{"FILE", "LINK"}));
  EXPECT_EQ(entryKind(dir.file("link").c_str()), EntryKind::other);
  EXPECT_EQ(entryKind(dir.file("nothing").c_str()), EntryKind::none);
}

TEST_F(FilesTest, TemporariesOfDeadRunsAreRemoved) {
  dir.write(".C_AUTO_C.ADV~qvx4242", "a dead run's half");
  dir.write(".C_AUTO_C.SPD~qvx7", "");
  dir.write(".profile~qvx", "no process number: not ours");
  dir.write("C_AUTO_C.ADV~qvx12", "not hidden: not ours");
  dir.write(".notes~qvx12.txt", "not ours");
  // Names alone decide: whether process 4242 or 7 still runs is not asked, hence the need for the
  // directory lock.
  removeLeftOverTemporaries(dir.path().c_str());
  EXPECT_EQ(dir.list(), (std::vector<std::string>{".notes~qvx12.txt", ".profile~qvx", "C_AUTO_C.ADV~qvx12"}));
}

TEST_F(FilesTest, OneHolderOfADirectoryLockAtATime) {
  DirectoryLock first, second;
  ASSERT_EQ(first.tryTake(dir.path().c_str()), DirectoryLock::Result::taken);
  // Both holders are in one process, so the lock must belong to each object's own descriptor; a
  // per-process fcntl record lock would be granted twice.
  EXPECT_EQ(second.tryTake(dir.path().c_str()), DirectoryLock::Result::busy);
  EXPECT_FALSE(second.held());
  // Must come before the wait, which would otherwise block this single thread forever.
  first.release();
  EXPECT_TRUE(second.wait());
  EXPECT_TRUE(second.held());
  EXPECT_EQ(first.tryTake(dir.file("missing").c_str()), DirectoryLock::Result::failed);
  EXPECT_EQ(errno, ENOENT);
}

TEST_F(FilesTest, RenameNeverReplaces) {
  dir.write("OLD", "old");
  dir.write("TAKEN", "taken");
  // The lower-case name has to find TAKEN; a plain host rename would see a free name and succeed.
  EXPECT_FALSE(renameFile(dir.file("OLD").c_str(), dir.file("taken").c_str()));
  EXPECT_EQ(errno, EACCES);
  EXPECT_EQ(dir.read("TAKEN"), "taken");
  ASSERT_TRUE(renameFile(dir.file("OLD").c_str(), dir.file("NEW").c_str()));
  EXPECT_EQ(dir.read("NEW"), "old");
  EXPECT_FALSE(dir.exists("OLD"));
  EXPECT_FALSE(renameFile(dir.file("OLD").c_str(), dir.file("X").c_str()));
  EXPECT_EQ(errno, ENOENT);
}

// Where renames are made by a link and an unlink (a file system without
// RENAME_NOREPLACE), each service says what it says elsewhere.
TEST_F(FilesTest, RenamesByLinkKeepTheirErrorsAndNeverReplace) {
  host::planRenamesByLink(true);
  dir.write("OLD", "old");
  ASSERT_TRUE(renameFile(dir.file("OLD").c_str(), dir.file("NEW").c_str()));
  EXPECT_TRUE(pathExists(dir.file("new").c_str()));
  EXPECT_FALSE(pathExists(dir.file("old").c_str()));
  EXPECT_FALSE(renameFile(dir.file("OLD").c_str(), dir.file("X").c_str()));
  EXPECT_EQ(errno, ENOENT);
  ASSERT_EQ(::symlink(dir.file("outside").c_str(), dir.file("LINK").c_str()), 0);
  struct Case {
    const char* name;
    int error;  // 0: placed
  } cases[] = {{"NEW", EEXIST}, {"LINK", EEXIST}, {"PLACED", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DosWriter w;
    ASSERT_TRUE(w.create(dir.file(c.name).c_str()));
    ASSERT_TRUE(w.write("new", 3));
    ASSERT_TRUE(w.finishWriting() && w.sync());
    // errno means something only after a failure, so success is recorded as 0.
    int error = w.placeUnsynced() ? 0 : errno;
    EXPECT_EQ(error, c.error);
  }
  EXPECT_EQ(dir.read("NEW"), "old");
  EXPECT_EQ(dir.read("PLACED"), "new");
  // Here placing takes two steps, and a missed unlink would show as a leftover temporary name in
  // this list.
  EXPECT_EQ(dir.list(), (std::vector<std::string>{"LINK", "NEW", "PLACED"}));
}

TEST_F(FilesTest, DeleteAndExistence) {
  dir.write("F", "");
  EXPECT_TRUE(pathExists(dir.file("f").c_str()));
  EXPECT_TRUE(deleteFile(dir.file("f").c_str()));
  EXPECT_FALSE(pathExists(dir.file("F").c_str()));
  // A second delete must report the name as gone, not succeed quietly.
  EXPECT_FALSE(deleteFile(dir.file("F").c_str()));
  EXPECT_EQ(errno, ENOENT);
}

}  // namespace
}  // namespace qvx::dos
