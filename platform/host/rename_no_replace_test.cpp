// The rename that never replaces, both ways: the host's own, and the link
// and unlink of a file system without it.
#include "platform/host/rename_no_replace.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <grp.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/host/faults.h"
#include "tests/support/forked_child.h"
#include "tests/support/test_support.h"

namespace qvx::host {
namespace {

using test::TempDir;

// Each test runs once each way.
constexpr bool kWays[] = {false, true};

class RenameWays {
 public:
  explicit RenameWays(bool byLink) { planRenamesByLink(byLink); }
  ~RenameWays() { clearFaults(); }
};

HostEntry at(const TempDir& dir, const std::string& name) { return HostEntry(nullptr, dir.file(name)); }

TEST(RenameNoReplace, MovesTheEntryItselfAndNeverReplacesWhatHoldsTheName) {
  for (bool byLink : kWays) {
    SCOPED_TRACE(byLink ? "by link" : "by rename");
    RenameWays way(byLink);
    TempDir dir;
    dir.write("FILE", "data");
    dir.write("TAKEN", "taken");
    dir.mkdir("DIR");
    ASSERT_EQ(symlink(dir.file("nowhere").c_str(), dir.file("DANGLING").c_str()), 0);
    ASSERT_EQ(symlink(dir.file("elsewhere").c_str(), dir.file("LINK").c_str()), 0);

    ASSERT_TRUE(renameNoReplace(at(dir, "FILE"), at(dir, "NEW")));
    EXPECT_EQ(dir.read("NEW"), "data");
    ASSERT_TRUE(renameNoReplace(at(dir, "LINK"), at(dir, "MOVED")));
    char target[256] = {};
    EXPECT_GT(readlink(dir.file("MOVED").c_str(), target, sizeof target - 1), 0) << "moved as a link";

    for (const char* taken : {"TAKEN", "DANGLING", "DIR"}) {
      SCOPED_TRACE(taken);
      EXPECT_FALSE(renameNoReplace(at(dir, "NEW"), at(dir, taken)));
      EXPECT_EQ(errno, EEXIST);
    }
    EXPECT_FALSE(renameNoReplace(at(dir, "MISSING"), at(dir, "X")));
    EXPECT_EQ(errno, ENOENT);

    EXPECT_EQ(dir.read("NEW"), "data");
    EXPECT_EQ(dir.read("TAKEN"), "taken");
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"DANGLING", "DIR", "MOVED", "NEW", "TAKEN"}));
    EXPECT_TRUE(dir.list("DIR").empty());
  }
}

// The link made, the old name refused to go (its directory may not be
// written): the rename is not made at all, either way, and the error is the
// refusal's. Root may write anything, so as root the rename runs in a child
// that has become "nobody".
TEST(RenameNoReplace, AnOldNameThatCannotGoLeavesBothNamesAsTheyWere) {
  constexpr uid_t kNobody = 65534;
  for (bool byLink : kWays) {
    SCOPED_TRACE(byLink ? "by link" : "by rename");
    TempDir dir;
    dir.write("from/F", "data");
    dir.mkdir("to");
    if (geteuid() == 0) {
      for (const char* name : {"", "from", "from/F", "to"})
        ASSERT_EQ(chown(dir.file(name).c_str(), kNobody, kNobody), 0) << name;
    }
    ASSERT_EQ(chmod(dir.file("from").c_str(), 0555), 0);
    std::string said;
    int status = test::runForked(
        [&] {
          if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
                                 setresuid(kNobody, kNobody, kNobody) != 0))
            _exit(2);
          RenameWays way(byLink);
          bool renamed = renameNoReplace(at(dir, "from/F"), at(dir, "to/F"));
          test::childSays(renamed ? "renamed" : std::strerror(errno));
          _exit(0);
        },
        said);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(said, std::strerror(EACCES));
    EXPECT_EQ(dir.read("from/F"), "data");
    EXPECT_TRUE(dir.list("to").empty()) << "the link is taken back";
    ASSERT_EQ(chmod(dir.file("from").c_str(), 0755), 0);
  }
}

}  // namespace
}  // namespace qvx::host
