// End-to-end runs of the test converter while something else acts on its
// files at the worst moment: a second run on the same source, a writer that
// appends while the case file is synced, another user writing with a pause,
// a file swapped for a FIFO or a link, a link, a FIFO, a device or a socket
// in the source, a print file another program holds locked, a run killed
// half-way through a delete, and a run that waits at its keypress prompt. The converter stops
// at the named host operation (QVXTEST_PAUSE, see testconv_main.cpp) while
// the test acts as that other process.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <set>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/dos/drives.h"
#include "platform/dos/held_file.h"
#include "tests/support/converter_check.h"
#include "tests/support/pty_screen.h"
#include "tests/support/test_support.h"

namespace qvx::test {
namespace {

constexpr const char* kConvertible = "ROW 1 1 0 0 0 0\nRESULT 1\n";

class NeighboursTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root.mkdir("in");
    root.mkdir("cases");
    root.mkdir("state");
    options.env["XDG_STATE_HOME"] = root.file("state");
    options.cwd = root.path();
    options.timeoutSeconds = 30;
  }

  // A run that stops before its `nth` host operation `op`.
  std::unique_ptr<Background> startPaused(const std::string& op, int nth, const std::vector<std::string>& args,
                                          const std::string& program = testBinPath("qvx_testconv"),
                                          std::vector<std::string> before = {}) {
    RunOptions paused = options;
    paused.env["QVXTEST_PAUSE"] = op + ":" + std::to_string(nth) + ":" + marker();
    before.insert(before.end(), args.begin(), args.end());
    return std::make_unique<Background>(program, before, paused);
  }
  std::string marker() const { return root.file("paused"); }
  // Until the run has reached its pause.
  bool reachedPause() {
    return eventually([&] { return ::access(marker().c_str(), F_OK) == 0; });
  }
  void resume() { ::unlink(marker().c_str()); }

  RunResult convert(const std::vector<std::string>& args) { return run(testBinPath("qvx_testconv"), args, options); }
  std::vector<std::string> toCases() const { return {root.file("in"), root.file("cases") + "/"}; }
  std::string shown(const std::string& name) const { return root.file("in/" + name); }

  TempDir root;
  RunOptions options;
};

std::multiset<std::string> titlesIn(const TempDir& root, const std::string& dir) {
  std::multiset<std::string> titles;
  for (const std::string& name : root.list(dir)) {
    if (!name.starts_with("C_AUTO_C") && !name.ends_with(".ADV")) continue;
    core::CaseFileContents c = readCase(root.file(dir + "/" + name));
    titles.insert(fieldText(c.header.planTitle, sizeof c.header.planTitle));
  }
  return titles;
}

// Two runs at once on one source, into two destinations (or one into the
// source itself): each print file is converted by one of them only, case
// twins (WPUL0001 beside wpul0001) included, and neither reports the other's
// files as failures. A run whose source is its destination does not hold
// up the other.
TEST_F(NeighboursTest, TwoRunsOnOneSourceConvertEachPrintFileOnce) {
  struct Case {
    const char* first;
    const char* second;
  } cases[] = {{"cases", "cases2"}, {"in", "cases"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.first) + " and " + c.second);
    root.mkdir(c.second);
    std::set<std::string> expected;
    for (int i = 0; i < 25; ++i) {
      char upper[16], lower[16];
      std::snprintf(upper, sizeof upper, "WPUL%04d", i);
      std::snprintf(lower, sizeof lower, "wpul%04d", i);
      for (const char* name : {upper, lower}) {
        root.write(std::string("in/") + name, titled(name));
        expected.insert(name);
      }
    }
    Background a(testBinPath("qvx_testconv"), {root.file("in"), root.file(c.first) + "/"}, options);
    Background b(testBinPath("qvx_testconv"), {root.file("in"), root.file(c.second) + "/"}, options);
    RunResult ra = a.wait(), rb = b.wait();
    EXPECT_EQ(ra.exitCode, 0) << ra.out << ra.err;
    EXPECT_EQ(rb.exitCode, 0) << rb.out << rb.err;
    EXPECT_EQ(ra.out.find("Unable"), std::string::npos) << ra.out;
    EXPECT_EQ(rb.out.find("Unable"), std::string::npos) << rb.out;
    std::multiset<std::string> titles = titlesIn(root, c.first);
    std::multiset<std::string> second = titlesIn(root, c.second);
    titles.insert(second.begin(), second.end());
    EXPECT_EQ(titles, std::multiset<std::string>(expected.begin(), expected.end()));
    for (const std::string& name : root.list("in")) EXPECT_FALSE(expected.count(name)) << name << " is left";
    for (const char* dir : {c.first, c.second})
      for (const std::string& name : root.list(dir)) ::unlink(root.file(std::string(dir) + "/" + name).c_str());
  }
}

// A print file that another process removes, and a case twin it leaves in
// its place, just before the delete: the twin is not the file that was read
// and stays; the run says the file had gone and has nothing left undone.
TEST_F(NeighboursTest, ACaseTwinIsNeverDeletedForThePrintFileThatWasRead) {
  root.write("in/WPUL0001", kConvertible);
  std::unique_ptr<Background> r = startPaused("remove", 1, toCases());
  ASSERT_TRUE(reachedPause());
  for (const std::string& name : root.list("in")) ::unlink(root.file("in/" + name).c_str());
  root.write("in/wpul0001", "ROW 1 2 0 0 0 0\nRESULT 1\n");
  resume();
  RunResult done = r->wait();
  EXPECT_EQ(done.exitCode, 0);
  EXPECT_EQ(root.read("in/wpul0001"), "ROW 1 2 0 0 0 0\nRESULT 1\n");
  EXPECT_TRUE(archiveBitSet(root.file("in/wpul0001")));
  EXPECT_EQ(done.err, "qvx_testconv: note: " + shown("WPUL0001") +
                          " was removed by another program before this run could delete it\n");
  EXPECT_EQ(root.list("cases"), std::vector<std::string>{"C_AUTO_C.ADV"});
}

// What a writer appends while the case file is being synced belongs to the
// illustration: the print file stays, whole, for the next run. So does one
// that a writer still holds open.
TEST_F(NeighboursTest, APrintFileWrittenWhileItsCaseFileIsSyncedStays) {
  struct Case {
    bool holdOpen;
    std::string said;
  } cases[] = {{false, "changed while it was read"}, {true, "is still being written"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    root.write("in/WPUL0001", kConvertible);
    std::unique_ptr<Background> r = startPaused("sync", 1, toCases());
    ASSERT_TRUE(reachedPause());
    int writer = ::open(root.file("in/WPUL0001").c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(writer, 0);
    if (!c.holdOpen) {
      ASSERT_EQ(::write(writer, "ROW 2 2 0 0 0 0\n", 16), 16);
      ::close(writer);
    }
    resume();
    RunResult done = r->wait();
    if (c.holdOpen) ::close(writer);
    EXPECT_EQ(done.exitCode, 3);
    std::string reason = c.holdOpen ? "still being written" : "changed while it was read";
    std::string said = c.holdOpen ? "is still being written" : "changed while it was read";
    EXPECT_EQ(done.out, "\nConverting " + shown("WPUL0001") + "\n" + shown("WPUL0001") + " " + said +
                            "; it stays for the next run.\n\n");
    EXPECT_EQ(done.err, "qvx_testconv: 0 print files converted, 1 left undone:\n  " + shown("WPUL0001") + ": " +
                            reason + "\n");
    EXPECT_EQ(root.read("in/WPUL0001"), std::string(kConvertible) + (c.holdOpen ? "" : "ROW 2 2 0 0 0 0\n"));
    EXPECT_TRUE(archiveBitSet(root.file("in/WPUL0001")));
    EXPECT_EQ(root.list("in"), std::vector<std::string>{"WPUL0001"});
    for (const std::string& name : root.list("cases")) ::unlink(root.file("cases/" + name).c_str());
  }
  EXPECT_EQ(convert(toCases()).exitCode, 0) << "once the writer is done";
  EXPECT_TRUE(root.list("in").empty());
}

// Another user's print file, in a directory both may write, written a while
// ago: the host grants no lease on it, and the size-and-time test alone must
// keep what is appended.
TEST_F(NeighboursTest, AnotherUsersPrintFileWrittenWhileItsCaseFileIsSyncedStays) {
  if (::geteuid() != 0 || ::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "needs root and setpriv";
  // The test's directory too, for the pause marker.
  for (const char* dir : {"", "in", "cases", "state"}) ASSERT_EQ(::chmod(root.file(dir).c_str(), 0777), 0);
  root.write("in/WPUL0001", kConvertible);
  ASSERT_EQ(::chmod(root.file("in/WPUL0001").c_str(), 0666), 0);
  struct timespec aMinuteAgo[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 60, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, root.file("in/WPUL0001").c_str(), aMinuteAgo, 0), 0);
  std::unique_ptr<Background> r =
      startPaused("sync", 1, toCases(), "/usr/bin/setpriv",
                  {"--reuid=65534", "--regid=65534", "--clear-groups", testBinPath("qvx_testconv")});
  ASSERT_TRUE(reachedPause());
  int writer = ::open(root.file("in/WPUL0001").c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(::write(writer, "ROW 2 2 0 0 0 0\n", 16), 16);
  ::close(writer);
  resume();
  RunResult done = r->wait();
  EXPECT_EQ(done.exitCode, 3) << done.out << done.err;
  EXPECT_NE(done.out.find(shown("WPUL0001") + " changed while it was read; it stays for the next run.\n"),
            std::string::npos)
      << done.out;
  EXPECT_EQ(root.read("in/WPUL0001"), std::string(kConvertible) + "ROW 2 2 0 0 0 0\n");
}

// A print file swapped, between the search and the open, for a FIFO or for
// a link to /dev/zero: the run neither waits for a writer nor reads zeros
// for ever; it passes the file over with a note and goes on.
TEST_F(NeighboursTest, AFileSwappedForAFifoOrADeviceNeverHangsTheRun) {
  struct Case {
    const char* what;
    bool fifo;
  } cases[] = {{"a FIFO", true}, {"a link to /dev/zero", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    root.write("in/WPUL0001", kConvertible);
    root.write("in/WPUL0002", kConvertible);
    std::unique_ptr<Background> r = startPaused("open", 1, toCases());
    ASSERT_TRUE(reachedPause());
    ::unlink(root.file("in/WPUL0001").c_str());
    if (c.fifo) {
      ASSERT_EQ(::mkfifo(root.file("in/WPUL0001").c_str(), 0644), 0);
    } else {
      ASSERT_EQ(::symlink("/dev/zero", root.file("in/WPUL0001").c_str()), 0);
    }
    resume();
    RunResult done = r->wait();
    EXPECT_EQ(done.exitCode, 0);
    EXPECT_EQ(done.out, "\nConverting " + shown("WPUL0002") + "\n\n");
    EXPECT_EQ(done.err, "qvx_testconv: note: " + shown("WPUL0001") + " is not a regular file; passed over\n");
    EXPECT_EQ(root.list("in"), std::vector<std::string>{"WPUL0001"});
    EXPECT_EQ(root.list("cases"), std::vector<std::string>{"C_AUTO_C.ADV"});
    ::unlink(root.file("in/WPUL0001").c_str());
    ::unlink(root.file("cases/C_AUTO_C.ADV").c_str());
  }
}

// A link that anyone who may write the source planted there: what it names,
// outside the directory, is never read, echoed, converted or marked.
TEST_F(NeighboursTest, ALinkInTheSourceIsPassedOverWithANote) {
  root.write("outside/WPUL0001", "TITLE SECRET\nROW 1 1 0 0 0 0\nRESULT 2\n");
  ASSERT_EQ(::symlink(root.file("outside/WPUL0001").c_str(), root.file("in/WPUL0001").c_str()), 0);
  RunResult r = convert({"/DEBUG", root.file("in"), root.file("cases") + "/"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "Debugging enabled\n\n");
  EXPECT_EQ(r.err, "qvx_testconv: note: " + shown("WPUL0001") + " is a symbolic link, not a print file; passed over\n");
  EXPECT_TRUE(root.list("cases").empty());
  EXPECT_TRUE(archiveBitSet(root.file("outside/WPUL0001")));
  struct stat st;
  EXPECT_EQ(::lstat(root.file("in/WPUL0001").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

// Killed between the claim of a delete (the rename to a hidden name) and the
// unlink: the next run gives the print file its own name back and converts
// it again; nothing is lost and no hidden file stays.
TEST_F(NeighboursTest, APrintFileClaimedForDeleteByAKilledRunIsFoundAgain) {
  root.write("in/WPUL0001", titled("KILLED"));
  std::unique_ptr<Background> r = startPaused("remove", 1, toCases());
  ASSERT_TRUE(reachedPause());
  std::vector<std::string> left = root.list("in");
  ASSERT_EQ(left.size(), 1u);
  EXPECT_TRUE(left[0].starts_with(".WPUL0001~qvxdel")) << left[0];
  r->kill();
  r->wait();
  resume();
  RunResult again = convert(toCases());
  EXPECT_EQ(again.exitCode, 0);
  EXPECT_EQ(again.out, "\nConverting " + shown("WPUL0001") + "\n\n");
  EXPECT_TRUE(root.list("in").empty());
  EXPECT_EQ(titlesIn(root, "cases"), (std::multiset<std::string>{"KILLED", "KILLED"}));

  // One whose name another file took meanwhile gets a free name beside it,
  // with a note, and is converted under it.
  root.write("in/WPUL0002", titled("CLAIMED"));
  r = startPaused("remove", 1, toCases());
  ASSERT_TRUE(reachedPause());
  r->kill();
  r->wait();
  resume();
  root.write("in/WPUL0002", titled("NEW"));
  std::vector<std::string> hidden = root.list("in");
  ASSERT_EQ(hidden.size(), 2u);
  RunResult taken = convert(toCases());
  EXPECT_EQ(taken.exitCode, 0) << taken.err;
  EXPECT_EQ(taken.err, "qvx_testconv: note: " + shown(hidden[0]) +
                           " is a print file that a run was killed deleting; WPUL0002 is taken, so it is back as "
                           "WPUL0002~1\n");
  EXPECT_TRUE(root.list("in").empty());
  EXPECT_EQ(titlesIn(root, "cases").count("CLAIMED"), 2u);
  EXPECT_EQ(titlesIn(root, "cases").count("NEW"), 1u);

  // A hidden name that no run of ours made is no print file a run was
  // killed deleting: it gets a name all the same, without that note.
  root.write("in/.WPUL0003~qvxdel99999", titled("PLANTED"));
  root.write("in/WPUL0003", titled("THERE"));
  RunResult planted = convert(toCases());
  EXPECT_EQ(planted.exitCode, 0);
  EXPECT_EQ(planted.err, "qvx_testconv: note: " + shown(".WPUL0003~qvxdel99999") +
                             " is back as WPUL0003~1, as WPUL0003 is taken\n");
  EXPECT_TRUE(root.list("in").empty());
  EXPECT_EQ(titlesIn(root, "cases").count("PLANTED"), 1u);
}

// Entries named like print files that are no files at all: a FIFO, a
// device and a socket are each named with a note, and the run goes on.
TEST_F(NeighboursTest, AFifoADeviceOrASocketNamedLikeAPrintFileGetsANote) {
  ASSERT_EQ(::mkfifo(root.file("in/WPUL0001").c_str(), 0644), 0);
  // A device needs root to be made; without one the FIFO and the socket must do.
  bool device = ::mknod(root.file("in/WPUL0002").c_str(), S_IFCHR | 0644, makedev(1, 3)) == 0;
  int sock = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(sock, 0);
  struct sockaddr_un at {};
  at.sun_family = AF_UNIX;
  std::string path = root.file("in/WPUL0003");
  ASSERT_LT(path.size(), sizeof at.sun_path);
  std::memcpy(at.sun_path, path.c_str(), path.size() + 1);
  ASSERT_EQ(::bind(sock, reinterpret_cast<struct sockaddr*>(&at), sizeof at), 0);
  root.write("in/WPUL0004", kConvertible);
  RunResult r = convert(toCases());
  ::close(sock);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "\nConverting " + shown("WPUL0004") + "\n\n");
  std::string notes;
  for (const char* name : {"WPUL0001", "WPUL0002", "WPUL0003"}) {
    if (std::string(name) == "WPUL0002" && !device) continue;
    notes += "qvx_testconv: note: " + shown(name) + " is not a regular file; passed over\n";
  }
  EXPECT_EQ(r.err, notes);
  EXPECT_EQ(root.list("in").size(), device ? 3u : 2u);
}

// A print file that another program holds with flock is named in the
// summary and left undone, so a run never reports success over a file it
// could not take; one that another run of ours holds is that run's work,
// passed over without a word.
TEST_F(NeighboursTest, APrintFileLockedByAnotherProgramIsLeftUndoneAndNamed) {
  struct Case {
    const char* holder;
    bool ours;
  } cases[] = {{"another program", false}, {"another run of ours", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.holder);
    root.write("in/WPUL0001", kConvertible);
    root.write("in/WPUL0002", kConvertible);
    int other = -1;
    dos::HeldFile ours;
    if (c.ours) {
      dos::initDrives();
      ASSERT_EQ(ours.take((root.file("in") + "/").c_str(), "WPUL0001"), dos::HeldFile::Taken::held);
    } else {
      other = ::open(root.file("in/WPUL0001").c_str(), O_RDONLY | O_CLOEXEC);
      ASSERT_GE(other, 0);
      ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    }
    RunResult r = convert(toCases());
    EXPECT_EQ(r.out, "\nConverting " + shown("WPUL0002") + "\n\n");
    if (c.ours) {
      EXPECT_EQ(r.exitCode, 0);
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_EQ(r.exitCode, 3);
      EXPECT_EQ(r.err, "qvx_testconv: 1 print file converted, 1 left undone:\n  " + shown("WPUL0001") +
                           ": locked by another program\n");
    }
    EXPECT_EQ(root.read("in/WPUL0001"), kConvertible);
    ours.release();
    if (other >= 0) ::close(other);
    EXPECT_EQ(convert(toCases()).exitCode, 0) << "once it is let go";
    EXPECT_TRUE(root.list("in").empty());
    for (const std::string& name : root.list("cases")) ::unlink(root.file("cases/" + name).c_str());
  }
}

// Another user's print file in a folder of their group, written in two
// parts with a pause between, the writer holding it open: the host grants
// no lease on another user's file, and its size and time stay still while
// the writer pauses. A run in the pause leaves it, as still being written;
// a run after the writer is done converts it whole.
TEST_F(NeighboursTest, AnotherUsersPrintFileStillBeingWrittenIsLeftForALaterRun) {
  if (std::string why = whyNoOtherUsers(); !why.empty()) GTEST_SKIP() << why;
  const std::string sample = samplePrintFile("vantor", "WPSP0002");
  PausingWriter writer(root, "WPSP0002", sample, 2400);
  ASSERT_TRUE(writer.paused());
  ownHome(options, root.file("caller"), PausingWriter::kCaller);
  auto asCaller = [&] {
    return run(kSetpriv, PausingWriter::asCaller({binPath("vantorconv"), root.file("in"), root.file("cases") + "/"}),
               options);
  };
  RunResult during = asCaller();
  EXPECT_EQ(during.exitCode, 3) << during.out << during.err;
  EXPECT_EQ(during.out, "\nConverting " + shown("WPSP0002") + "\n" + shown("WPSP0002") +
                            " is still being written; it stays for the next run.\n\n");
  EXPECT_NE(during.err.find(shown("WPSP0002") + ": still being written\n"), std::string::npos) << during.err;
  EXPECT_TRUE(root.list("cases").empty());
  writer.resume();
  EXPECT_EQ(writer.wait(), 0);
  EXPECT_TRUE(root.read("in/WPSP0002") == sample) << "the writer's last part went into the deleted file";
  // Once the writer has left it alone for a while, a run takes it.
  RunResult after;
  for (int tries = 0; tries < 60 && root.exists("in/WPSP0002"); ++tries) {
    if (tries > 0) ::usleep(500000);
    after = asCaller();
  }
  EXPECT_EQ(after.exitCode, 0) << after.out << after.err;
  EXPECT_FALSE(root.exists("in/WPSP0002"));
  root.write("whole/WPSP0002", sample);
  root.mkdir("reference");
  ASSERT_EQ(run(binPath("vantorconv"), {root.file("whole"), root.file("reference") + "/"}, options).exitCode, 0);
  EXPECT_TRUE(root.read("cases/C_AUTO_C.ADV") == root.read("reference/C_AUTO_C.ADV"))
      << "converted in part: " << readCase(root.file("cases/C_AUTO_C.ADV")).rows.size() << " rows of "
      << readCase(root.file("reference/C_AUTO_C.ADV")).rows.size();
}

// A run waiting at "Press any key" holds no lock: a second run into the
// same destination meanwhile neither waits nor is held up.
TEST_F(NeighboursTest, ARunAtItsKeypressPromptHoldsUpNoOtherRun) {
  root.write("in/WPUL0001", "RESULT 5\n");
  root.write("in2/WPUL0002", kConvertible);
  PtyScreen first;
  ASSERT_TRUE(first.start(testBinPath("qvx_testconv"), toCases(), options));
  ASSERT_TRUE(first.waitFor("Press any key to continue")) << first.text();
  RunOptions quick = options;
  quick.timeoutSeconds = 15;
  RunResult second = run(testBinPath("qvx_testconv"), {root.file("in2"), root.file("cases") + "/"}, quick);
  EXPECT_EQ(second.exitCode, 0);
  EXPECT_EQ(second.out, "\nConverting " + root.file("in2/WPUL0002") + "\n\n");
  EXPECT_EQ(root.list("cases"), std::vector<std::string>{"C_AUTO_C.ADV"});
  first.type("x");
  EXPECT_EQ(first.wait(), 3);
}

}  // namespace
}  // namespace qvx::test
