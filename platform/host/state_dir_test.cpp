// The state directory against another local user: where it is without HOME,
// directories that are refused, links that are never written through, and
// the log's mode, rotation and turns.
#include "platform/host/state_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/test_support.h"

namespace qvx::host {
namespace {

using test::ScopedEnv;
using test::TempDir;

// Except for the path checks, the tests put a temporary directory in XDG_STATE_HOME, call the
// state functions with a bare file name, and then look at the "qvx" directory below it with stat
// and plain reads. The functions thus never report on themselves: a refused call must also leave
// the files on disk as they were. Environment changes are scoped objects, so their order of
// declaration decides which value a check sees. The last test forks writers that share one log.
TEST(StateDirectory, WithoutHomeItIsInTheHomeOfThePasswordEntryNeverInTmp) {
  ScopedEnv home("HOME", nullptr);
  ScopedEnv xdg("XDG_STATE_HOME", nullptr);
  struct passwd* entry = getpwuid(geteuid());
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(homeDirectory(), entry->pw_dir);
  EXPECT_EQ(stateDirectoryPath(), std::string(entry->pw_dir) + "/.local/state/qvx");
  {
    // Neither is taken when it is not absolute, so the state never follows
    // the program's current directory.
    ScopedEnv relative("XDG_STATE_HOME", "state");
    EXPECT_EQ(stateDirectoryPath(), std::string(entry->pw_dir) + "/.local/state/qvx");
    ScopedEnv relativeHome("HOME", "agent");
    EXPECT_EQ(homeDirectory(), entry->pw_dir);
    EXPECT_EQ(stateDirectoryPath(), std::string(entry->pw_dir) + "/.local/state/qvx");
  }
  // With the block above ended, XDG_STATE_HOME is out of the way again, so an absolute HOME alone
  // decides the path.
  ScopedEnv set("HOME", "/home/agent");
  EXPECT_EQ(stateDirectoryPath(), "/home/agent/.local/state/qvx");
}

// Each case spoils one property of the directory and expects all four entry points to refuse it.
// Mode 0730 shows that write permission for the group alone is enough: 0730 & 0022 is 0020.
TEST(StateDirectory, ADirectoryOfAnotherUserOrOpenToOthersIsRefusedAndSaidSo) {
  struct Case {
    const char* what;
    mode_t mode;
    bool otherOwner;
  } cases[] = {
      {"writable by others", 0777, false},
      {"writable by others", 0730, false},
      {"not owned by you", 0700, true},
  };
  for (const Case& c : cases) {
    if (c.otherOwner && geteuid() != 0) continue;  // only root can give a directory away
    TempDir root;
    ScopedEnv xdg("XDG_STATE_HOME", root.path().c_str());
    const std::string dir = root.file("qvx");
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    // Written while the directory is still good, so that the failed read below is a refusal and
    // not a missing file.
    root.write("qvx/clock", "86400\n");
    // A separate chmod, because mkdir's mode is cut by the umask: 0777 under 022 would give 0755,
    // which is not the case meant here.
    ASSERT_EQ(chmod(dir.c_str(), c.mode), 0);
    if (c.otherOwner) {
      ASSERT_EQ(chown(dir.c_str(), 65534, 65534), 0);
    }
    // Capturing starts before the first call, as the message is expected from only one of the
    // four.
    testing::internal::CaptureStderr();
    std::string text;
    EXPECT_FALSE(readStateFile("clock", text, 64)) << c.what;
    EXPECT_FALSE(writeStateFile("clock", "1\n")) << c.what;
    EXPECT_FALSE(appendStateLog("menu.log", "record\n", 1000)) << c.what;
    EXPECT_FALSE(stateDirectoryUsable(true)) << c.what;
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(dir + " is " + c.what + ": going on without it\n"), std::string::npos) << said;
    // The first newline must be the last character, so a second message would fail here. For empty
    // output both sides are npos and this would hold; the check above is what proves that
    // something was said.
    EXPECT_EQ(said.find('\n'), said.size() - 1) << "said once: " << said;
    EXPECT_EQ(root.read("qvx/clock"), "86400\n") << c.what;
    EXPECT_FALSE(root.exists("qvx/menu.log")) << c.what;
  }
}

TEST(StateDirectory, FilesAreMadeNewAndLinksAreNeverWrittenThrough) {
  TempDir root;
  // Neither "state" nor "qvx" exists yet, so the first write has to make both levels.
  ScopedEnv xdg("XDG_STATE_HOME", root.file("state").c_str());
  root.write("victim", "the user's own file\n");
  const std::string victim = root.file("victim");
  ASSERT_TRUE(writeStateFile("clock", "5\n"));  // makes the directory
  struct stat st;
  ASSERT_EQ(stat(root.file("state/qvx").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(stat(root.file("state/qvx/clock").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // Links at every name the writers could use: the file, the old temporary
  // name, the next temporary names, the log and its older half.
  std::remove(root.file("state/qvx/clock").c_str());
  std::vector<std::string> names = {"clock", "clock.new", "menu.log", "menu.log.1"};
  // For process 4321 these are .clock.4321.0 to .clock.4321.7. Several numbers are taken because
  // earlier writes in this process may have moved the counter on.
  for (int n = 0; n < 8; ++n) names.push_back(".clock." + std::to_string(getpid()) + "." + std::to_string(n));
  // symlink fails on a name that exists, which is why the real clock file was removed first.
  for (const std::string& name : names) ASSERT_EQ(symlink(victim.c_str(), root.file("state/qvx/" + name).c_str()), 0);
  std::string text;
  EXPECT_FALSE(readStateFile("clock", text, 64)) << "a link is no state file";
  // A write can succeed here by renaming a new file over the link, while an append has to add to
  // what stands at the name and so must refuse it.
  EXPECT_TRUE(writeStateFile("clock", "7\n"));
  EXPECT_FALSE(appendStateLog("menu.log", "record\n", 1000));
  EXPECT_EQ(root.read("victim"), "the user's own file\n");
  // lstat, since stat would follow a link to the victim, which is a regular file too, and the
  // check would prove nothing.
  ASSERT_EQ(lstat(root.file("state/qvx/clock").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode)) << "the link itself was replaced";
  ASSERT_TRUE(readStateFile("clock", text, 64));
  EXPECT_EQ(text, "7\n");

  // A log with a second name, or a FIFO in its place, is not written to.
  std::remove(root.file("state/qvx/menu.log").c_str());
  // A hard link is a regular file of the same owner, so neither its type nor its owner gives it
  // away; its link count of 2 does.
  ASSERT_EQ(link(victim.c_str(), root.file("state/qvx/menu.log").c_str()), 0);
  EXPECT_FALSE(appendStateLog("menu.log", "record\n", 1000));
  std::remove(root.file("state/qvx/menu.log").c_str());
  // Opening a FIFO for writing normally waits for a reader. None comes here, so an append that
  // waited would hang the test.
  ASSERT_EQ(mkfifo(root.file("state/qvx/menu.log").c_str(), 0600), 0);
  EXPECT_FALSE(appendStateLog("menu.log", "record\n", 1000));
  ASSERT_EQ(mkfifo(root.file("state/qvx/fifo").c_str(), 0600), 0);
  EXPECT_FALSE(readStateFile("fifo", text, 64)) << "and a FIFO is not read (nor waited on)";
  EXPECT_EQ(root.read("victim"), "the user's own file\n");
}

TEST(StateDirectory, TheLogIsPrivateAndRotatesOnceAtItsLimit) {
  TempDir root;
  ScopedEnv xdg("XDG_STATE_HOME", root.path().c_str());
  // A record is 30 letters, a digit and a newline, 32 bytes. Three make 96 and fit the limit of
  // 100; a fourth would make 128.
  const std::string record(30, 'r');
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(appendStateLog("menu.log", record + std::to_string(i) + "\n", 100));
  struct stat st;
  ASSERT_EQ(stat(root.file("qvx/menu.log").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(root.read("qvx/menu.log"), record + "0\n" + record + "1\n" + record + "2\n");
  ASSERT_TRUE(appendStateLog("menu.log", record + "3\n", 100));
  EXPECT_EQ(root.read("qvx/menu.log"), record + "3\n") << "a new log once the next record would pass the limit";
  EXPECT_EQ(root.read("qvx/menu.log.1"), record + "0\n" + record + "1\n" + record + "2\n");
  // Records 4 and 5 join 3 and fill the log to 96 bytes again. Record 6 then rotates it a second
  // time, and the older log with 0 to 2 is replaced.
  for (int i = 4; i < 7; ++i) ASSERT_TRUE(appendStateLog("menu.log", record + std::to_string(i) + "\n", 100));
  EXPECT_EQ(root.read("qvx/menu.log"), record + "6\n");
  EXPECT_EQ(root.read("qvx/menu.log.1"), record + "3\n" + record + "4\n" + record + "5\n") << "one older log only";
  EXPECT_EQ(root.list("qvx"), (std::vector<std::string>{"menu.log", "menu.log.1"})) << "no temporary file left";
  ASSERT_EQ(stat(root.file("qvx/menu.log.1").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Four processes append 600 records of 18 to 20 bytes, 11560 bytes in all. The limit of 1 MiB
// never rotates and so shows lost records; 2000 rotates several times while the others are
// writing.
TEST(StateDirectory, MenusLoggingAtOnceTakeTurnsAndTearNoRecord) {
  constexpr int kWriters = 4, kRecords = 150;
  for (size_t limit : {size_t{1} << 20, size_t{2000}}) {
    TempDir root;
    ScopedEnv xdg("XDG_STATE_HOME", root.path().c_str());
    std::vector<pid_t> pids;
    for (int w = 0; w < kWriters; ++w) {
      pid_t pid = fork();
      if (pid == 0) {
        bool ok = true;
        for (int i = 0; i < kRecords; ++i) {
          std::string record = "writer " + std::to_string(w) + " record " + std::to_string(i) + "\n";
          // The append stands before "&& ok", so a writer goes on with its remaining records after
          // a failure instead of skipping them.
          ok = appendStateLog("menu.log", record, limit) && ok;
        }
        // _exit, so that the child neither returns into the test runner nor runs the destructors
        // of its copies of root and xdg while the others still use the directory.
        _exit(ok ? 0 : 1);
      }
      pids.push_back(pid);
    }
    // All writers are waited for before the files are read, otherwise the counts would depend on
    // timing.
    for (pid_t pid : pids) {
      int status = 0;
      ASSERT_EQ(waitpid(pid, &status, 0), pid);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "every record was written";
    }
    const std::string log = root.read("qvx/menu.log");
    // The older log goes first, which keeps the records in the order they were written.
    const std::string both = (root.exists("qvx/menu.log.1") ? root.read("qvx/menu.log.1") : "") + log;
    EXPECT_LE(log.size(), limit);
    size_t lines = 0;
    size_t start = 0;
    // Each pass checks the line from start to the newline at end, then moves start just past it. A
    // record cut or mixed at its beginning does not start with "writer ".
    for (size_t end = both.find('\n'); end != std::string::npos; start = end + 1, end = both.find('\n', start)) {
      EXPECT_EQ(both.compare(start, 7, "writer "), 0) << "a torn record at " << start;
      ++lines;
    }
    // With the limit of 2000 the two files cannot hold all 11560 bytes, so the full count is asked
    // for only when nothing was rotated away.
    if (limit > both.size()) {
      EXPECT_EQ(lines, size_t{kWriters * kRecords}) << "none lost below the limit";
    }
  }
}

}  // namespace
}  // namespace qvx::host
