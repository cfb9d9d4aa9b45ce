// Following a directory's names on real directories: every way a name comes
// or goes, in order; a loss when the host's queue overflowed, and the news
// going on after it; the directory removed.
#include "platform/host/directory_follow.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "tests/support/test_support.h"

namespace qvx::host {
namespace {

using test::TempDir;
using Changes = std::vector<std::pair<std::string, bool>>;

// The changes handed on now, and whether none was lost.
std::pair<Changes, bool> take(DirectoryFollow& follow) {
  // Copies each name into a string, since the pointer is only relied on during the callback.
  Changes changes;
  bool whole = follow.takeChanges([&](const char* name, bool came) { changes.emplace_back(name, came); });
  return {changes, whole};
}

// ASSERT_NE cannot be used in a function that returns a value, so a failure is only recorded here
// and each test asserts again before it dereferences the result.
std::unique_ptr<DirectoryFollow> follow(const std::string& dir) {
  std::unique_ptr<DirectoryFollow> f = followDirectory(HostEntry(nullptr, dir));
  EXPECT_NE(f, nullptr) << dir;
  return f;
}

// All the steps run before a single take, so the expected list checks the order across different
// kinds of change as well as the changes themselves.
TEST(DirectoryFollow, HandsOnEveryNameThatComesOrGoesInOrder) {
  TempDir dir;
  dir.mkdir("in");
  dir.mkdir("elsewhere");
  dir.write("in/BEFORE", "there before the follow");
  dir.write("elsewhere/MOVED", "");
  auto f = follow(dir.file("in"));
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(take(*f), std::make_pair(Changes{}, true)) << "what was there before is the caller's own listing's";

  dir.write("in/MADE", "");
  // Rewriting an existing file creates no directory entry, so MADE is expected to come only once.
  dir.write("in/MADE", "written again: no name came");
  dir.mkdir("in/sub");
  dir.write("in/sub/DEEPER", "below: not this directory's");
  ASSERT_EQ(::symlink("MADE", dir.file("in/link").c_str()), 0);
  ASSERT_EQ(::link(dir.file("in/MADE").c_str(), dir.file("in/HARD").c_str()), 0);
  // A rename within the directory gives two changes, the old name going and then the new one
  // coming: BEFORE false, AFTER true.
  ASSERT_EQ(::rename(dir.file("in/BEFORE").c_str(), dir.file("in/AFTER").c_str()), 0);
  // Only one end of this move lies in the followed directory, so it shows as a single arrival; the
  // move of HARD below is the reverse, a single departure.
  ASSERT_EQ(::rename(dir.file("elsewhere/MOVED").c_str(), dir.file("in/MOVED").c_str()), 0);
  ASSERT_EQ(::rename(dir.file("in/HARD").c_str(), dir.file("elsewhere/HARD").c_str()), 0);
  ASSERT_EQ(::unlink(dir.file("in/MADE").c_str()), 0);
  // A mode change touches no name and must add nothing to the list.
  ASSERT_EQ(::chmod(dir.file("in/AFTER").c_str(), 0600), 0);
  EXPECT_EQ(take(*f), std::make_pair(Changes{{"MADE", true},
                                             {"sub", true},
                                             {"link", true},
                                             {"HARD", true},
                                             {"BEFORE", false},
                                             {"AFTER", true},
                                             {"MOVED", true},
                                             {"HARD", false},
                                             {"MADE", false}},
                                     true));
  // The first take emptied the queue, so nothing is handed on twice, and an empty queue does not
  // count as a loss.
  EXPECT_EQ(take(*f), std::make_pair(Changes{}, true));
}

TEST(DirectoryFollow, SaysWhenChangesWereLostAndGoesOnFromThen) {
  TempDir dir;
  dir.mkdir("in");
  std::string why;
  // A limit of 0 means the test cannot run here, and `why` then gives the reason for the skip.
  long limit = test::inotifyQueueLimit(why);
  if (limit == 0) GTEST_SKIP() << why;
  auto f = follow(dir.file("in"));
  ASSERT_NE(f, nullptr);
  // Each name made is one event: one more than the queue holds.
  test::makeEmptyFiles(dir.file("in"), "f", limit + 1);
  // Only the loss is checked, not which names still got through.
  EXPECT_FALSE(take(*f).second);
  dir.write("in/AFTER", "");
  // The same follow is used again: the overflow spoils one take, and the next reports a whole
  // result.
  EXPECT_EQ(take(*f), std::make_pair(Changes{{"AFTER", true}}, true));
}

TEST(DirectoryFollow, SaysSoOnceTheDirectoryIsRemoved) {
  TempDir dir;
  dir.mkdir("in");
  auto f = follow(dir.file("in"));
  ASSERT_NE(f, nullptr);
  dir.write("in/LAST", "");
  ASSERT_EQ(::unlink(dir.file("in/LAST").c_str()), 0);
  ASSERT_EQ(::rmdir(dir.file("in").c_str()), 0);
  // The changes queued before the removal are still handed on, in the same call that reports the
  // loss.
  auto [changes, whole] = take(*f);
  EXPECT_EQ(changes, (Changes{{"LAST", true}, {"LAST", false}}));
  EXPECT_FALSE(whole);
  // No new event is needed for this answer: the follow remembers that its directory went away.
  EXPECT_FALSE(take(*f).second) << "and every time after";
}

}  // namespace
}  // namespace qvx::host
