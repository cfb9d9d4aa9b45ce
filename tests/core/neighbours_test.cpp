// End-to-end runs of the test converter while something else acts on its
// files at the worst moment: a second run on the same source, a writer that
// appends while the case file is synced, a file swapped for a FIFO or a
// link, a link planted in the source, a run killed half-way through a
// delete, and a run that waits at its keypress prompt. The converter stops
// at the named host operation (QVXTEST_PAUSE, see testconv_main.cpp) while
// the test acts as that other process.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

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

// Another user's print file, in a directory both may write: the host grants
// no lease on it, and the size-and-time test alone must keep what is
// appended.
TEST_F(NeighboursTest, AnotherUsersPrintFileWrittenWhileItsCaseFileIsSyncedStays) {
  if (::geteuid() != 0 || ::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "needs root and setpriv";
  // The test's directory too, for the pause marker.
  for (const char* dir : {"", "in", "cases", "state"}) ASSERT_EQ(::chmod(root.file(dir).c_str(), 0777), 0);
  root.write("in/WPUL0001", kConvertible);
  ASSERT_EQ(::chmod(root.file("in/WPUL0001").c_str(), 0666), 0);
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

  // One whose name another file took meanwhile keeps its hidden name, with
  // a note, until the name is free.
  root.write("in/.WPUL0002~qvxdel99999", titled("HIDDEN"));
  root.write("in/WPUL0002", titled("NEW"));
  RunResult taken = convert(toCases());
  EXPECT_EQ(taken.exitCode, 0);
  EXPECT_EQ(taken.err, "qvx_testconv: note: " + shown(".WPUL0002~qvxdel99999") +
                           " is a print file that a run was killed deleting; it keeps that name while WPUL0002 is "
                           "taken\n");
  EXPECT_EQ(root.list("in"), std::vector<std::string>{".WPUL0002~qvxdel99999"});
  EXPECT_EQ(convert(toCases()).exitCode, 0);
  EXPECT_TRUE(root.list("in").empty());
  EXPECT_EQ(titlesIn(root, "cases").count("HIDDEN"), 1u);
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
