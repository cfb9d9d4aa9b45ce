// DOS wildcard rules and the directory search.
#include "platform/dos/find.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos/attributes.h"
#include "platform/dos/drives.h"
#include "tests/support/test_support.h"

namespace qvx::dos {
namespace {

TEST(Wildcard, FollowsFindFirstRules) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"WPUL*", "WPUL0001", true},       {"WPUL*", "wpul0001", true},
      {"WPUL*", "WPUL0001.TXT", false},  {"WPUL*", "WPSP0001", false},
      {"WL*.TXT", "WL0001.TXT", true},   {"WL*.TXT", "wl01.txt", true},
      {"WL*.TXT", "WL0001", false},      {"WL*.TXT", "XWL01.TXT", false},
      {"*.TXT", "report.txt", true},     {"*.TXT", "a.b.txt", true},
      {"*.TXT", "report.txt.bak", false}, {"*.*", "anything", true},
      {"*.*", "a.b", true},              {"*", "a.b", false},
      {"WPUL????", "WPUL01", true},      {"WPUL????", "WPUL00001", false},
      {"W?UL", "WXUL", true},            {"*.*", "..", true},
      {"AB*CD", "ABXYZ", true},          {"A.?", "A.", true},
      {"VERYLONGHOSTNAME*", "verylonghostname-of-any-length", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(matchesWildcard(c.pattern, c.name), c.match) << c.pattern << " ~ " << c.name;
  }
}

class FindTest : public ::testing::Test {
 protected:
  void SetUp() override { initDrives(); }
  test::TempDir dir;
};

// What a search returns (among `given` names only, when given).
std::vector<std::string> names(const std::string& pattern, uint8_t attributes,
                               const std::vector<std::string>* given = nullptr) {
  std::vector<std::string> out;
  DirectorySearch search;
  FindData f;
  bool ok = given == nullptr ? search.findFirst(pattern.c_str(), attributes, f)
                             : search.findFirstAmong(pattern.c_str(), attributes, *given, f);
  for (; ok; ok = search.findNext(f)) out.push_back(f.name);
  return out;
}

TEST_F(FindTest, NormalSearchSkipsHiddenSystemAndDirectories) {
  dir.write("WPUL0002", "2");
  dir.write("wpul0001", "1");
  dir.write(".WPUL0003", "hidden by its name");
  dir.write("WPUL0004", "system");
  dir.mkdir("WPULDIR");
  ASSERT_EQ(::mkfifo(dir.file("WPULPIPE").c_str(), 0644), 0);
  ASSERT_TRUE(setAttributes(dir.file("WPUL0004").c_str(), kAttrSystem | kAttrArchive));

  EXPECT_EQ(names(dir.file("WPUL*"), 0), (std::vector<std::string>{"WPUL0002", "wpul0001"}));
  EXPECT_EQ(names(dir.file("WPUL*"), kAttrDirectory), (std::vector<std::string>{"WPUL0002", "WPULDIR", "wpul0001"}));
  EXPECT_EQ(names(dir.file("*.*"), kAttrDirectory | kAttrHidden | kAttrSystem).size(), 7u);  // with . and ..
  // Asked for, what is no file comes with the device bit and nothing else.
  DirectorySearch search;
  FindData f;
  ASSERT_TRUE(search.findFirst(dir.file("WPULP*").c_str(), kAttrDevice, f));
  EXPECT_EQ(f.name, "WPULPIPE");
  EXPECT_EQ(f.attributes, kAttrDevice);
  EXPECT_EQ(f.size, 0u);
  EXPECT_FALSE(search.findNext(f));
}

TEST_F(FindTest, ReportsSizeAndArchiveAndFailsWithENOENT) {
  dir.write("WL01.TXT", "12345");
  DirectorySearch search;
  FindData f;
  ASSERT_TRUE(search.findFirst((dir.path() + "/wl*.txt").c_str(), 0, f));
  EXPECT_EQ(f.name, "WL01.TXT");
  EXPECT_EQ(f.size, 5u);
  EXPECT_EQ(f.attributes, kAttrArchive);
  EXPECT_FALSE(search.findNext(f));
  EXPECT_EQ(errno, ENOENT);
  EXPECT_FALSE(search.findFirst((dir.path() + "/NONE*").c_str(), 0, f));
  EXPECT_FALSE(search.findFirst((dir.path() + "/missing/*.*").c_str(), 0, f));
  EXPECT_TRUE(fileFound(dir.file("wl01.txt").c_str()));
}

// The search goes by name: each name at most once and in order, whatever
// the program deletes or makes meanwhile; a name deleted before its turn is
// not returned, one made after the names already returned is.
TEST_F(FindTest, TheSearchGoesByNameWhateverChangesMeanwhile) {
  const int count = 1543;  // the even numbers below
  auto nameOf = [](int i) {
    char name[16];
    std::snprintf(name, sizeof name, "A%05d", i);
    return std::string(name);
  };
  for (int i = 0; i < count; i += 2) dir.write(nameOf(i), "");  // every even number
  dir.write("B-NOT-MATCHING", "");
  DirectorySearch search;
  FindData f;
  std::vector<std::string> seen;
  for (bool ok = search.findFirst(dir.file("A*").c_str(), 0, f); ok; ok = search.findNext(f)) {
    seen.push_back(f.name);
    if (seen.size() == 1) {
      dir.write(nameOf(count + 1), "");  // after the end: returned
      ASSERT_EQ(::unlink(dir.file(nameOf(count - 1)).c_str()), 0);  // the last but one: not returned
      ASSERT_EQ(::unlink(dir.file(nameOf(2 * 400)).c_str()), 0);    // in a later batch: not returned
    }
    // Some taken names are deleted, as a converter deletes what it took.
    if (seen.size() % 2 == 1) {
      ASSERT_EQ(::unlink(dir.file(f.name).c_str()), 0);
    }
    dir.write(nameOf(1), "");                           // behind the search: never returned
  }
  std::vector<std::string> expected;
  for (int i = 0; i < count; i += 2) {
    if (i != count - 1 && i != 800) expected.push_back(nameOf(i));
  }
  expected.push_back(nameOf(count + 1));
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(errno, ENOENT);
}

// A search among given names (those that the host's news named) returns
// what a search of the directory returns of them, in its order: a name
// that is not there, or does not match, or is given twice, changes nothing.
TEST_F(FindTest, ASearchAmongGivenNamesIsTheSearchOfThoseNames) {
  dir.write("WPUL0002", "2");
  dir.write("wpul0001", "1");
  dir.write(".WPUL0003", "hidden by its name");
  dir.write("NOTE.TXT", "no match");
  dir.mkdir("WPULDIR");
  ASSERT_EQ(::mkfifo(dir.file("WPULPIPE").c_str(), 0644), 0);
  const std::vector<std::string> given = {"WPULPIPE", "WPUL0002",  "NOTE.TXT", "WPUL0009",
                                          "wpul0001", ".WPUL0003", "WPULDIR",  "WPUL0002"};
  for (uint8_t attributes : {uint8_t{0}, uint8_t{kAttrDirectory}, uint8_t{kAttrDevice}, uint8_t{kAttrHidden}}) {
    SCOPED_TRACE(static_cast<int>(attributes));
    EXPECT_EQ(names(dir.file("WPUL*"), attributes, &given), names(dir.file("WPUL*"), attributes));
  }
  DirectorySearch search;
  FindData f;
  ASSERT_TRUE(search.findFirstAmong(dir.file("WPUL*").c_str(), 0, {"wpul0001"}, f));
  EXPECT_EQ(f.name, "wpul0001");
  EXPECT_EQ(f.size, 1u);
  EXPECT_FALSE(search.findNext(f));
  EXPECT_FALSE(search.findFirstAmong(dir.file("WPUL*").c_str(), 0, {"NOTE.TXT", "WPUL0009"}, f));
  EXPECT_EQ(errno, ENOENT);
}

// Names the host allows but DOS does not: each would be split or read as a
// path once a program puts it behind a directory, and reach another file.
TEST_F(FindTest, HostNamesThatCannotBeDosNamesAreNeverReturned) {
  dir.mkdir("WPUL");
  dir.write("WPUL\\..\\..\\VICTIM", "up and out");
  dir.write("WPUL\\WPUL0001", "into a subdirectory");
  dir.write("a:WPUL0002", "another drive");
  dir.write("WPUL\x1b[2J", "a terminal sequence");
  dir.write("WPUL\x7f", "delete");
  dir.write("WPUL0003", "plain");
  dir.write("WPUL\xc3\xa9", "8-bit characters are names of the code page");
  EXPECT_EQ(names(dir.file("*"), kAttrHidden | kAttrSystem), (std::vector<std::string>{"WPUL0003", "WPUL\xc3\xa9"}));
  EXPECT_EQ(names(dir.file("WPUL*"), kAttrDirectory), (std::vector<std::string>{"WPUL", "WPUL0003", "WPUL\xc3\xa9"}));
}

}  // namespace
}  // namespace qvx::dos
