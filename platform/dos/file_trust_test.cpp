// Whose word a file is: its owner, who else may write it (a group that holds
// its owner alone counts as no one else), and which version of it was read.
#include "platform/dos/file_trust.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos/drives.h"
#include "platform/dos/file_reader.h"
#include "platform/dos/host_paths.h"
#include "tests/support/test_support.h"

namespace qvx::dos {
namespace {

using test::TempDir;

constexpr uid_t kNobody = 65534;  // whose group, nogroup, others have as theirs too

struct Judged {
  std::string anyOwner, ownOrRoot;  // "" when taken
};

Judged judge(const std::string& hostPath) {
  std::string dosPath;
  EXPECT_TRUE(hostToDosPath(hostPath, dosPath));
  DosFile file;
  EXPECT_TRUE(file.open(dosPath.c_str(), true)) << hostPath;
  const char* any = distrustOf(dosPath.c_str(), file, false);
  const char* own = distrustOf(dosPath.c_str(), file, true);
  return {any != nullptr ? any : "", own != nullptr ? own : ""};
}

TEST(FileTrust, OnlyItsOwnerAndRootMayWriteAFileTakenAtItsWord) {
  test::ScopedEnv mount("QVXMOUNT", nullptr);
  initDrives();
  const bool root = geteuid() == 0;
  struct Case {
    const char* what;
    uid_t owner;
    gid_t group;
    mode_t mode;
    Judged judged;
    bool needsRoot;
    bool link = false;  // the name is a link to the file
  } cases[] = {
      {"the user's own", geteuid(), getegid(), 0644, {"", ""}, false},
      // A menu file's words are its writers'; a request must be the file itself.
      {"a link to the user's own", geteuid(), getegid(), 0644, {"", "a link"}, false, true},
      {"the user's, open to all", geteuid(), getegid(), 0666, {"writable by others", "writable by others"}, false},
      // Root's group holds root alone; nogroup is the primary group of
      // other users than nobody.
      {"root's, writable by root's group", 0, 0, 0664, {"", ""}, true},
      {"another user's", kNobody, kNobody, 0644, {"", "owned by another user"}, true},
      {"another user's, writable by a group of several", kNobody, kNobody, 0664,
       {"writable by its group", "owned by another user"}, true},
      {"root's, writable by another user's group", 0, kNobody, 0664,
       {"writable by its group", "writable by its group"}, true},
      {"root's, writable by a group no one has", 0, 65530, 0664, {"writable by its group", "writable by its group"},
       true},
  };
  TempDir dir;
  for (const Case& c : cases) {
    if (c.needsRoot && !root) continue;  // only root can give a file away
    std::remove(dir.file("name").c_str());
    const std::string file = dir.file(c.link ? "target" : "name");
    dir.write(c.link ? "target" : "name", "pwl.exe,SMITH\n");
    if (c.link) {
      ASSERT_EQ(symlink(file.c_str(), dir.file("name").c_str()), 0);
    }
    ASSERT_EQ(chown(file.c_str(), c.owner, c.group), 0) << c.what;
    ASSERT_EQ(chmod(file.c_str(), c.mode), 0) << c.what;
    Judged j = judge(dir.file("name"));
    EXPECT_EQ(j.anyOwner, c.judged.anyOwner) << c.what;
    EXPECT_EQ(j.ownOrRoot, c.judged.ownOrRoot) << c.what;
  }
  DosFile shut;
  EXPECT_STREQ(distrustOf("", shut, false), "not open");
}

TEST(FileTrust, AVersionIsTheSameFileUnchanged) {
  test::ScopedEnv mount("QVXMOUNT", nullptr);
  initDrives();
  TempDir dir;
  dir.write("MENUMSG.QVX", "pwl.exe,SMITH\n");
  std::string dosPath;
  ASSERT_TRUE(hostToDosPath(dir.file("MENUMSG.QVX"), dosPath));
  auto version = [&] {
    DosFile file;
    EXPECT_TRUE(file.open(dosPath.c_str(), true));
    return versionOf(file);
  };
  const FileVersion first = version();
  EXPECT_EQ(version(), first);
  dir.write("MENUMSG.QVX", "pwl.exe,JONES JR\n");  // the same file, written again
  const FileVersion rewritten = version();
  EXPECT_TRUE(rewritten.sameFile(first));
  EXPECT_FALSE(rewritten == first);
  ASSERT_EQ(rename(dir.file("MENUMSG.QVX").c_str(), dir.file("old").c_str()), 0);
  dir.write("MENUMSG.QVX", "pwl.exe,JONES JR\n");
  EXPECT_FALSE(version().sameFile(rewritten)) << "another file under the name";
  EXPECT_EQ(versionOf(DosFile()), FileVersion());
}

}  // namespace
}  // namespace qvx::dos
