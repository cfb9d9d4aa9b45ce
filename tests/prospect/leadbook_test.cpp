// leadbook end to end: the calling mechanism, its options and messages, the
// date and handle routines in a real run, and the modem routines over a real
// pseudo-terminal with the real clock.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/dos/package_date.h"
#include "qvx/version.h"
#include "tests/prospect/scripted_modem.h"
#include "tests/support/test_support.h"

namespace qvx::test {
namespace {

RunResult leadbook(const std::vector<std::string>& args, std::map<std::string, std::string> env = {},
                   int timeoutSeconds = 60) {
  // No test reaches a host serial port by accident.
  for (const char* name : {"QVXCOM1", "QVXCOM2", "QVXCOM3", "QVXCOM4"}) env.emplace(name, "");
  RunOptions options;
  options.env = env;
  options.timeoutSeconds = timeoutSeconds;
  options.unsetEnv = {"QVXMOUNT", "QVXDOSVER"};
  return run(binPath("leadbook"), args, options);
}

TEST(Leadbook, CallsRoutinesByNameAndRefusesCallsItCannotMake) {
  struct Case {
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    int exitCode;
    std::string out;
    std::string err;  // the first line of standard error
  };
  const Case cases[] = {
      {{"HANDLES", "handles"}, {}, 0, "40\n40\n", ""},
      {{"HANDLES"}, {{"QVXDOSVER", "2.10"}}, 0, "0\n", ""},
      {{"DISK_SPACE", "2"}, {}, 0, "0\n", ""},  // B: is not mounted
      {{}, {}, 2, "", "leadbook: no routine given"},
      {{"DIAL", "5551234"}, {}, 2, "", "leadbook: unknown routine \"DIAL\""},
      // Nothing runs when a later call is wrong.
      {{"HANDLES", "EXTRA"}, {}, 2, "", "leadbook: unknown routine \"EXTRA\""},
      {{"SETDATE", "1990", "July", "4"}, {}, 2, "",
       "leadbook: SETDATE parameter 2 (month) must be a number, not \"July\""},
      {{"SETDATE", "1990", "7"}, {}, 2, "", "leadbook: SETDATE needs 3 parameters (year, month, day), 2 given"},
      {{"RSET_MOD"}, {}, 2, "", "leadbook: RSET_MOD needs 1 parameter (port number), 0 given"},
      {{"DISK_SPACE", "3x"}, {}, 2, "", "leadbook: DISK_SPACE parameter 1 (drive number) must be a number, not \"3x\""},
      {{"DISK_SPACE", "-2147483649"}, {}, 2, "",
       "leadbook: DISK_SPACE parameter 1 (drive number) is out of range: -2147483649"},
      // A number is the whole text: one sign ("+" too), then digits, within 32 bits.
      {{"DISK_SPACE", "+2"}, {}, 0, "0\n", ""},
      {{"DISK_SPACE", "-2147483648"}, {}, 0, "0\n", ""},
      {{"DISK_SPACE", "2147483648"}, {}, 2, "",
       "leadbook: DISK_SPACE parameter 1 (drive number) is out of range: 2147483648"},
      {{"DISK_SPACE", "+-2"}, {}, 2, "", "leadbook: DISK_SPACE parameter 1 (drive number) must be a number, not \"+-2\""},
      {{"DISK_SPACE", "99999999999x"}, {}, 2, "",
       "leadbook: DISK_SPACE parameter 1 (drive number) must be a number, not \"99999999999x\""},
      {{"DISK_SPACE", ""}, {}, 2, "", "leadbook: DISK_SPACE parameter 1 (drive number) must be a number, not \"\""},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    SCOPED_TRACE(shown);
    RunResult r = leadbook(c.args, c.env);
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.err);
  }
}

TEST(Leadbook, HelpVersionAndOptionsWhereARoutineNameWouldStand) {
  const std::string usage = "Usage: leadbook ROUTINE [PARAMETER...] [ROUTINE [PARAMETER...]]...";
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string out;  // the first line
    std::string err;  // the first line
  };
  const Case cases[] = {
      {{"--help"}, 0, usage, ""},
      {{"HANDLES", "-h"}, 0, usage, ""},
      {{"--version"}, 0, std::string("leadbook (qvx) ") + kPackageVersion, ""},
      {{"-x", "HANDLES"}, 2, "", "leadbook: unknown option \"-x\""},
      {{"--", "HANDLES"}, 0, "40", ""},
      {{"--", "--help"}, 2, "", "leadbook: unknown routine \"--help\""},
      // A parameter is never an option, whatever it looks like.
      {{"DISK_SPACE", "-1"}, 0, "0", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1 % c.args.size()]);
    RunResult r = leadbook(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), c.out);
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.err);
  }
}

TEST(Leadbook, SetdateSetsThePackagesDateAndSaysWhenItCannot) {
  TempDir state;
  RunResult r = leadbook({"SETDATE", "1990", "7", "4"}, {{"XDG_STATE_HOME", state.path()}});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  ScopedEnv xdg("XDG_STATE_HOME", state.path().c_str());
  dos::DateTime d = dos::packageDateTime();
  EXPECT_EQ(d.year * 10000 + d.month * 100 + d.day, 19900704);

  // The routine gives nothing back either way; the person learns it on
  // standard error and from the status, and the calls after it still run.
  r = leadbook({"SETDATE", "1990", "2", "30", "HANDLES"}, {{"XDG_STATE_HOME", state.path()}});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "40\n");
  EXPECT_EQ(r.err, "leadbook: SETDATE 1990 2 30: not a date DOS takes (1980-01-01 to 2099-12-31), so the date is "
                   "unchanged\n");
  d = dos::packageDateTime();
  EXPECT_EQ(d.year * 10000 + d.month * 100 + d.day, 19900704);

  state.write("file", "");
  r = leadbook({"SETDATE", "1991", "1", "2"}, {{"XDG_STATE_HOME", state.file("file")}});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "leadbook: SETDATE 1991 1 2: date not kept, the package's clock file could not be written: Not a "
                   "directory\n");
}

// Another local user who can reach the state directory must not set the
// package's date nor make SETDATE write through a link of theirs.
TEST(Leadbook, SetdateNeverWritesThroughALinkNorIntoADirectoryOpenToOthers) {
  TempDir state;
  state.mkdir("qvx");
  ASSERT_EQ(chmod(state.file("qvx").c_str(), 0700), 0);
  state.write("victim", "the user's own file\n");
  for (const char* name : {"clock", "clock.new"}) {
    ASSERT_EQ(symlink(state.file("victim").c_str(), state.file(std::string("qvx/") + name).c_str()), 0);
  }
  RunResult r = leadbook({"SETDATE", "1990", "7", "4"}, {{"XDG_STATE_HOME", state.path()}});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(state.read("victim"), "the user's own file\n");
  struct stat st;
  ASSERT_EQ(lstat(state.file("qvx/clock").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));

  ASSERT_EQ(chmod(state.file("qvx").c_str(), 0777), 0);
  r = leadbook({"SETDATE", "1991", "1", "2"}, {{"XDG_STATE_HOME", state.path()}});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "leadbook: the state directory " + state.file("qvx") +
                       " is writable by others: going on without it\n"
                       "leadbook: SETDATE 1991 1 2: date not kept, the package's clock file could not be written: "
                       "Permission denied\n");
  ScopedEnv xdg("XDG_STATE_HOME", state.path().c_str());
  EXPECT_EQ(dos::packageDateOffset(), 0) << "the offset in a refused directory is not taken";
}

// Another local user links "qvx" in a state home that both can write (a
// sticky folder, or one of a group they share) to a private directory of the
// caller's: the link is refused, and nothing is written where it points.
TEST(Leadbook, AnotherUsersLinkInASharedStateHomeIsNoStateDirectory) {
  if (std::string why = whyNoOtherUsers(); !why.empty()) GTEST_SKIP() << why;
  constexpr unsigned kCaller = 65534, kNeighbour = 65533, kShared = 65530;
  struct Case {
    const char* what;
    mode_t mode;
    std::vector<unsigned> groups;
  } cases[] = {{"sticky, open to all", 01777, {}}, {"writable by a shared group", 0770, {kShared}}};
  for (const Case& c : cases) {
    TempDir tree;
    ASSERT_EQ(chmod(tree.path().c_str(), 0755), 0);
    tree.mkdir("shared");
    tree.mkdir("caller/private");
    ASSERT_EQ(chown(tree.file("shared").c_str(), 0, kShared), 0);
    ASSERT_EQ(chmod(tree.file("shared").c_str(), c.mode), 0);
    for (const char* d : {"caller", "caller/private"}) ASSERT_EQ(chown(tree.file(d).c_str(), kCaller, kCaller), 0);
    ASSERT_EQ(chmod(tree.file("caller/private").c_str(), 0700), 0);
    const std::vector<std::string> link = {"/bin/ln", "-s", tree.file("caller/private"), tree.file("shared/qvx")};
    RunResult r = run(kSetpriv, asUser(kNeighbour, link, c.groups));
    ASSERT_EQ(r.exitCode, 0) << c.what << ": " << r.err;

    RunOptions options;
    options.env = {{"HOME", tree.file("caller")}, {"XDG_STATE_HOME", tree.file("shared")}};
    r = run(kSetpriv, asUser(kCaller, {binPath("leadbook"), "SETDATE", "1990", "7", "4"}, c.groups), options);
    EXPECT_EQ(r.exitCode, 1) << c.what;
    EXPECT_EQ(firstLine(r.err), "leadbook: the state directory " + tree.file("shared/qvx") +
                                    " is a symbolic link: going on without it")
        << c.what;
    EXPECT_TRUE(tree.list("caller/private").empty()) << c.what << ": written through the link";
  }
}

TEST(Leadbook, SetsUpAndDialsAModemOnARealPseudoTerminal) {
  ScriptedModem modem;
  ASSERT_TRUE(modem.ready());
  modem.start();
  // COM1 and COM2 are both the pseudo-terminal: the register set on port
  // 1, the BIOS set on port 0. COM3 and COM4 are named wrong, but no call
  // uses them.
  TempDir dir;
  dir.write("notatty", "");
  RunResult r = leadbook({"RSET_MOD", "1", "CL_DIAL", "5551234", "RESET_MOD", "0"},
                         {{"QVXCOM1", modem.devicePath()},
                          {"QVXCOM2", modem.devicePath()},
                          {"QVXCOM3", dir.file("missing")},
                          {"QVXCOM4", dir.file("notatty")}});
  modem.stop();
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "0\n0\n");
  EXPECT_EQ(r.err, "");

  const std::string expected =
      "ATZ\rAT F1\rAT E1 Q0 V0 S0=0\r"
      "ATD5551234;\rATH0\r"
      "ATZ\rAT F1\rAT E1 Q0 V0 S0=255\r";
  ASSERT_EQ(modem.heardText(), expected);
  // Every piece after a pause of more than 0.6 s. (The modem stamps a byte
  // when its thread reads it, a little after it was sent.)
  const size_t pieces[] = {4, 10, 27, 30, 37, 39, 44, 48, 54};
  for (size_t piece : pieces) EXPECT_GT(modem.gapBefore(piece, 0), 580) << piece;
}

// A modem routine on a port that cannot be opened would wait out every
// time-out in silence (a dial, half a minute): the run ends before its first
// call, with the reason. The timeout below is one only that wait reaches.
TEST(Leadbook, AModemCallOnAPortThatCannotBeOpenedEndsTheRunAtOnce) {
  TempDir dir;
  dir.write("notatty", "");
  struct Case {
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    std::string err;
  } cases[] = {
      {{"CL_DIAL", "5551234"}, {{"QVXCOM1", dir.file("missing")}},
       "leadbook: CL_DIAL 5551234: COM1 (QVXCOM1=" + dir.file("missing") + "): No such file or directory\n"},
      {{"CL_DIAL", "5551234"}, {}, "leadbook: CL_DIAL 5551234: COM1 (QVXCOM1=): no device named\n"},
      {{"RESET_MOD", "1"}, {{"QVXCOM2", dir.file("notatty")}},
       "leadbook: RESET_MOD 1: COM2 (QVXCOM2=" + dir.file("notatty") + "): not a terminal device\n"},
      {{"RSET_MOD", "7"}, {}, "leadbook: RSET_MOD 7: there is no serial port 7 (0 to 3 are COM1 to COM4)\n"},
      // Each set dials on its own port: the BIOS set's reset to COM2 leaves
      // the register set's dial on COM1. Nothing runs, HANDLES before them
      // neither.
      {{"HANDLES", "RESET_MOD", "1", "CL_DIAL", "5551234"}, {{"QVXCOM2", "/dev/ptmx"}},
       "leadbook: CL_DIAL 5551234: COM1 (QVXCOM1=): no device named\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    RunResult r = leadbook(c.args, c.env, 15);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
}

}  // namespace
}  // namespace qvx::test
