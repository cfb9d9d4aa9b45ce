// The modem routines of both sets against a scripted Hayes modem on a
// pseudo-terminal, with the fake clock: the bytes they send, the pauses
// between them, the result codes they take, and what happens without a modem.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/serial/bios_serial.h"
#include "platform/serial/line.h"
#include "prospect/leadbook.h"
#include "tests/prospect/scripted_modem.h"
#include "tests/support/test_support.h"

namespace qvx::test {
namespace {

using prospect::Leadbook;

// One modem set as the application sees it.
struct ModemSet {
  const char* name;
  int32_t (Leadbook::*reset)(int32_t);
  void (Leadbook::*dial)(std::string_view);
  const char* setup;
  int64_t minCharMs;  // a character's echo wait and read, when nothing answers
};
const ModemSet kSets[] = {
    {"registers", &Leadbook::rsetMod, &Leadbook::clDial, "AT E1 Q0 V0 S0=0", 130},
    {"BIOS", &Leadbook::resetMod, &Leadbook::clipDial, "AT E1 Q0 V0 S0=255", 120 + serial::kBiosWaitMs},
};

// A modem at COMn (or no device at all), the routines, and the fake clock.
struct Rig {
  explicit Rig(int modemCom = 0, bool withModem = true) {
    static const char* const kNames[4] = {"QVXCOM1", "QVXCOM2", "QVXCOM3", "QVXCOM4"};
    for (int i = 0; i < 4; ++i)
      env[i].emplace(kNames[i], withModem && i == modemCom ? modem.devicePath().c_str() : "");
    book = std::make_unique<Leadbook>();
    clock = std::make_unique<ModemClock>(modem, book->ports(), modemCom);
    clock->nowMs = 1000000;
    host::setClock(clock.get());
  }
  ~Rig() { host::setClock(nullptr); }
  int64_t now() const { return clock->nowMs; }

  ScriptedModem modem;
  std::optional<ScopedEnv> env[4];
  std::unique_ptr<Leadbook> book;
  std::unique_ptr<ModemClock> clock;
};

std::string resetText(const ModemSet& set) { return std::string("ATZ\rAT F1\r") + set.setup + "\r"; }

TEST(ModemRoutines, ResetsSendTheirCommandsEachAfterAPause) {
  for (const ModemSet& set : kSets) {
    SCOPED_TRACE(set.name);
    Rig rig;
    ASSERT_TRUE(rig.modem.ready());
    int64_t start = rig.now();
    EXPECT_EQ((rig.book.get()->*set.reset)(0), 0);
    const ScriptedModem& m = rig.modem;
    EXPECT_EQ(m.heardText(), resetText(set));
    EXPECT_EQ(m.commands, (std::vector<std::string>{"ATZ", "AT F1", set.setup}));
    for (size_t piece : {size_t{0}, size_t{4}, size_t{10}}) EXPECT_GT(m.gapBefore(piece, start), 600) << piece;
    // The modem's "0" ends the last wait at once.
    EXPECT_LT(rig.now() - m.heard.back().ms, 100);
  }
}

TEST(ModemRoutines, DialSendsThreePiecesThenHangsUp) {
  struct Case {
    const char* dialAnswer;
    int64_t minBeforeHangUp, maxBeforeHangUp;
  };
  // Answered, the hang-up follows its own pause. Unanswered, it waits for
  // the attempts of two seconds first: nine, as the return left over from
  // the reset's last answer takes one.
  const Case cases[] = {{"0\r", 600, 700}, {"", 18600, 19000}};
  for (const ModemSet& set : kSets) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(set.name) + " answer \"" + c.dialAnswer + "\"");
      Rig rig;
      rig.modem.replies["ATD5551234;"] = c.dialAnswer;
      ASSERT_EQ((rig.book.get()->*set.reset)(0), 0);
      size_t base = rig.modem.heard.size();
      int64_t start = rig.now();
      (rig.book.get()->*set.dial)("5551234");

      const ScriptedModem& m = rig.modem;
      EXPECT_EQ(m.heardText().substr(base), "ATD5551234;\rATH0\r");
      for (size_t piece : {size_t{0}, size_t{3}, size_t{10}}) EXPECT_GT(m.gapBefore(base + piece, start), 600);
      int64_t hangUpGap = m.gapBefore(base + 12, start);
      EXPECT_GT(hangUpGap, c.minBeforeHangUp);
      EXPECT_LT(hangUpGap, c.maxBeforeHangUp);
    }
  }
}

TEST(ModemRoutines, TheLastAnswerDecidesTheResetResult) {
  struct Case {
    const char* answer;
    int32_t result;
    int timeOuts;  // attempts of the last wait that run out
  };
  // Every answer ends in a carriage return, and a wait that finds its digit
  // leaves that return behind; so the echo reads of the set-up command run one
  // character behind, and its own echoed return takes the first attempt of
  // the last wait. Nine attempts are left for the answer.
  const Case cases[] = {
      {"0\r", 0, 0},
      {"4\r", 1, 0},           // ERROR: a result digit all the same
      {"OK\r\n", 1, 5},        // words, not digits: one attempt per character
      {"\xB0\r", 0, 0},        // seven bits are kept
      {"8\r0\r", 0, 0},        // only 0 to 7 are result digits
      {"OK\r\nOK\r\n0", 0, 0},  // the digit in the last attempt counts
      {"OK\r\nOK\r\nO0", 1, 0}, // one later, not
      {"", 1, 9},
  };
  for (const ModemSet& set : kSets) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(set.name) + " answer \"" + c.answer + "\"");
      Rig rig;
      rig.modem.replies[set.setup] = c.answer;
      EXPECT_EQ((rig.book.get()->*set.reset)(0), c.result);
      int64_t afterLast = rig.now() - rig.modem.heard.back().ms;
      EXPECT_GT(afterLast, c.timeOuts * 120);
      EXPECT_LT(afterLast, c.timeOuts * 140 + 400);
    }
  }
}

TEST(ModemRoutines, WithoutAModemEveryWaitRunsToItsTimeOut) {
  const int64_t digitWaits = 10 * (30 + 30 + 120);
  for (const ModemSet& set : kSets) {
    SCOPED_TRACE(set.name);
    std::string sent = resetText(set);
    {
      // A port with nothing on the line: the commands go out regardless.
      Rig rig;
      rig.modem.echo = false;
      rig.modem.answers = false;
      int64_t start = rig.now();
      EXPECT_EQ((rig.book.get()->*set.reset)(0), 1);
      const ScriptedModem& m = rig.modem;
      ASSERT_EQ(m.heardText(), sent);
      for (size_t i = 1; i < sent.size(); ++i) {
        bool pieceStart = sent[i - 1] == '\r';
        EXPECT_GT(m.gapBefore(i, start), pieceStart ? 600 + 10 * 30 : set.minCharMs) << i;
      }
      EXPECT_GT(rig.now() - start, 3 * 600 + static_cast<int64_t>(sent.size()) * set.minCharMs + digitWaits);
    }
    {
      // No port at all.
      Rig rig(0, false);
      int64_t start = rig.now();
      EXPECT_EQ((rig.book.get()->*set.reset)(0), 1);
      EXPECT_GT(rig.now() - start, 3 * 600 + static_cast<int64_t>(sent.size()) * 120 + digitWaits);
      EXPECT_TRUE(rig.modem.heard.empty());
    }
  }
}

TEST(ModemRoutines, OnADeadCableTheRegisterSetSendsRegardlessAndTheBiosDoesNot) {
  // No CTS, no DSR: the register set's waits run out and it sends all the
  // same; the BIOS refuses to send without DSR.
  const size_t expected[] = {resetText(kSets[0]).size(), 0};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(kSets[i].name);
    ScopedEnv com1("QVXCOM1", ""), com2("QVXCOM2", ""), com3("QVXCOM3", ""), com4("QVXCOM4", "");
    host::FakeClock clock;
    host::setClock(&clock);
    serial::FakeLine line;
    line.lines = 0;
    Leadbook book;
    book.ports().attach(0, &line);
    EXPECT_EQ((book.*kSets[i].reset)(0), 1);
    EXPECT_EQ(line.sent.size(), expected[i]);
    ASSERT_FALSE(line.formats.empty());
    EXPECT_EQ(line.formats.back(), (serial::LineFormat{300, 8, serial::Parity::none, 1}));
    host::setClock(nullptr);
  }
}

TEST(ModemRoutines, PortOneUsesTheSecondTableEntryReadAnewAtEveryAccess) {
  Rig rig(1);
  Leadbook& book = *rig.book;
  EXPECT_EQ(book.ports().portAddress(1), 0x2F8);
  EXPECT_EQ(book.rsetMod(1), 0);
  EXPECT_EQ(rig.modem.heardText(), resetText(kSets[0]));
  EXPECT_EQ(book.rsetMod(0), 1) << "COM1 is absent";
  EXPECT_EQ(book.rsetMod(70000), 1) << "no port number wraps round to a real port";
  size_t heard = rig.modem.heard.size();
  EXPECT_EQ(heard, resetText(kSets[0]).size());

  // Moving the table entry moves the set with it.
  ASSERT_EQ(book.rsetMod(1), 0);
  heard = rig.modem.heard.size();
  book.ports().setPortAddress(1, 0);
  book.clDial("5551234");
  EXPECT_EQ(rig.modem.heard.size(), heard);
  book.ports().setPortAddress(0, 0x2F8);
  EXPECT_EQ(book.rsetMod(0), 0);
}

TEST(ModemRoutines, DialLeavesOutCharactersThatWouldEndTheCommand) {
  Rig rig;
  ASSERT_EQ(rig.book->rsetMod(0), 0);
  rig.modem.commands.clear();
  rig.book->clDial("555\r1234\x8D" "9\nATZ");
  EXPECT_EQ(rig.modem.commands, (std::vector<std::string>{"ATD55512349ATZ;", "ATH0"}));
}

}  // namespace
}  // namespace qvx::test
