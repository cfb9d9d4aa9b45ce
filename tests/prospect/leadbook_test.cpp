// leadbook end to end: the calling mechanism and its messages, the date and
// handle routines in a real run, and the modem routines over a real
// pseudo-terminal with the real clock.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/dos/clock.h"
#include "tests/prospect/scripted_modem.h"
#include "tests/support/test_support.h"

namespace qvx::test {
namespace {

RunResult leadbook(const std::vector<std::string>& args, std::map<std::string, std::string> env = {}) {
  // No test reaches a host serial port by accident.
  for (const char* name : {"QVXCOM1", "QVXCOM2", "QVXCOM3", "QVXCOM4"}) env.emplace(name, "");
  RunOptions options;
  options.env = env;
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
      {{}, {}, 2, "", "usage: leadbook ROUTINE [PARAMETER...] [ROUTINE [PARAMETER...]]..."},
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

TEST(Leadbook, SetdateSetsThePackagesDate) {
  TempDir state;
  RunResult r = leadbook({"SETDATE", "1990", "7", "4"}, {{"XDG_STATE_HOME", state.path()}});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "");
  ScopedEnv xdg("XDG_STATE_HOME", state.path().c_str());
  dos::DateTime d = dos::packageDateTime();
  EXPECT_EQ(d.year * 10000 + d.month * 100 + d.day, 19900704);
}

TEST(Leadbook, SetsUpAndDialsAModemOnARealPseudoTerminal) {
  ScriptedModem modem;
  ASSERT_TRUE(modem.ready());
  modem.start();
  // COM1 and COM2 are both the pseudo-terminal: the register set on port
  // 1, the BIOS set on port 0.
  RunResult r = leadbook({"RSET_MOD", "1", "CL_DIAL", "5551234", "RESET_MOD", "0"},
                         {{"QVXCOM1", modem.devicePath()}, {"QVXCOM2", modem.devicePath()}});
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

}  // namespace
}  // namespace qvx::test
