// Writing a file whole or not at all: what stands at the name and is left
// alone, and every step that can fail leaving the old file and no temporary.
#include "platform/host/whole_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/host/faults.h"
#include "tests/support/test_support.h"

namespace qvx::host {
namespace {

using test::TempDir;

// The tests run writeWholeFile on names in a fresh directory and judge it by four things: the
// result, the exact error text, the contents and permission bits on disk, and a full listing of
// the directory. The listing is what shows a forgotten temporary, whatever its name. Permission
// bits are read with lstat, so a link would answer for itself and not for its target. Failures
// that are hard to cause for real are planned through faults.h and cleared again after the call.
mode_t modeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

TEST(WholeFile, ANewFileOrARegularFileOfOursGetsTheText) {
  TempDir dir;
  // The umask is fixed so that the mode of a new file is known: 0666 less 022 is 0644. It belongs
  // to the whole process, so it is put back at the end.
  const mode_t mask = ::umask(022);
  std::string error;
  EXPECT_TRUE(writeWholeFile(dir.file("chart.svg"), "<svg/>\n", error)) << error;
  EXPECT_EQ(dir.read("chart.svg"), "<svg/>\n");
  EXPECT_EQ(modeOf(dir.file("chart.svg")), 0644u) << "made as the shell makes a file";
  // Longer than its replacement, so text written over it in place would leave a tail behind "new".
  dir.write("old.svg", "an older chart, longer than the new one");
  ASSERT_EQ(::chmod(dir.file("old.svg").c_str(), 0600), 0);
  EXPECT_TRUE(writeWholeFile(dir.file("old.svg"), "new", error)) << error;
  EXPECT_EQ(dir.read("old.svg"), "new");
  EXPECT_EQ(modeOf(dir.file("old.svg")), 0600u) << "a replaced file keeps its permissions";
  // A name without a folder is one in the working directory.
  test::ScopedCwd cwd(dir.path());
  EXPECT_TRUE(writeWholeFile("here.svg", "x", error)) << error;
  EXPECT_EQ(dir.read("here.svg"), "x");
  EXPECT_EQ(dir.list(), (std::vector<std::string>{"chart.svg", "here.svg", "old.svg"})) << "no temporary left";
  ::umask(mask);
}

TEST(WholeFile, WhatIsNoRegularFileOfOursIsLeftAlone) {
  TempDir dir;
  dir.write("mine", "mine");
  dir.mkdir("folder");
  ASSERT_EQ(::symlink(dir.file("mine").c_str(), dir.file("link").c_str()), 0);
  // The target does not exist; a write that followed the link would create "planted", which is
  // checked for below.
  ASSERT_EQ(::symlink(dir.file("planted").c_str(), dir.file("dangling").c_str()), 0);
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
  // "folder/" has nothing after its last slash and is refused by name alone. The last two paths
  // fail earlier than the others, when the parent directory is opened, and so give the system's
  // own message.
  struct Case {
    std::string path;
    std::string error;
  } cases[] = {
      {dir.file("link"), "a symbolic link, which is not replaced"},
      {dir.file("dangling"), "a symbolic link, which is not replaced"},
      {dir.file("folder"), "a directory, which is not replaced"},
      {dir.file("folder/"), "a directory, which is not replaced"},
      {dir.file("fifo"), "a FIFO, which is not replaced"},
      {"/dev/null", "a device, which is not replaced"},
      {dir.file("none/chart.svg"), "No such file or directory"},
      {dir.file("mine/chart.svg"), "Not a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string error;
    EXPECT_FALSE(writeWholeFile(c.path, "chart", error));
    EXPECT_EQ(error, c.error);
  }
  EXPECT_EQ(dir.read("mine"), "mine");
  EXPECT_FALSE(dir.exists("planted")) << "nothing is made where a link points";
  EXPECT_EQ(dir.list(), (std::vector<std::string>{"dangling", "fifo", "folder", "link", "mine"}));
  EXPECT_EQ(dir.list("folder"), std::vector<std::string>{});
  // Only root can give a file to another user, so this part is left out for others.
  if (::geteuid() == 0) {
    dir.write("theirs", "theirs");
    ASSERT_EQ(::chown(dir.file("theirs").c_str(), 65534, 65534), 0);
    std::string error;
    EXPECT_FALSE(writeWholeFile(dir.file("theirs"), "chart", error));
    EXPECT_EQ(error, "another user's file, which is not replaced");
    EXPECT_EQ(dir.read("theirs"), "theirs");
  }
}

// A failure at any step leaves the old file as it was and no temporary.
TEST(WholeFile, AFailureAtAnyStepLeavesTheOldFile) {
  // Each case makes the nth call of one operation fail with the given errno. A failed create
  // happens before there is a temporary; the other three happen after, so they also test its
  // removal.
  struct Case {
    FaultOp op;
    int nth;
    int error;
  } cases[] = {
      {FaultOp::create, 1, EACCES},
      {FaultOp::write, 1, ENOSPC},
      {FaultOp::sync, 1, EIO},
      {FaultOp::rename, 1, EXDEV},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::strerror(c.error));
    TempDir dir;
    dir.write("chart.svg", "the old chart");
    // Planned after the old chart is written, so that only the call under test can meet it.
    planFault(c.op, c.nth, c.error);
    std::string error;
    EXPECT_FALSE(writeWholeFile(dir.file("chart.svg"), "the new chart", error));
    clearFaults();
    // The planned errno must come through the closing and removal of the temporary unchanged,
    // although those calls may set errno themselves.
    EXPECT_EQ(error, std::strerror(c.error));
    EXPECT_EQ(dir.read("chart.svg"), "the old chart");
    EXPECT_EQ(dir.list(), std::vector<std::string>{"chart.svg"});
  }
}

}  // namespace
}  // namespace qvx::host
