// A host tty as a serial line, over a pseudo-terminal pair; and the port
// table opening it by its path.
#include "platform/serial/tty_line.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/host/clock.h"
#include "platform/serial/bios_serial.h"
#include "platform/serial/pseudo_terminal.h"
#include "tests/support/test_support.h"

namespace qvx::serial {
namespace {

std::string readFar(PseudoTerminal& pty, size_t count) {
  std::string got;
  uint8_t buffer[64];
  while (got.size() < count) {
    int n = pty.read(buffer, sizeof buffer, 2000);
    if (n <= 0) break;
    got.append(reinterpret_cast<char*>(buffer), static_cast<size_t>(n));
  }
  return got;
}

int receiveSoon(Line& line) {
  for (int i = 0; i < 2000; ++i) {
    int byte = line.receive();
    if (byte >= 0) return byte;
    host::clock().sleepMs(1);
  }
  return -1;
}

TEST(TtyLine, CarriesRawBytesBothWays) {
  PseudoTerminal pty;
  ASSERT_TRUE(pty.open());
  TtyLine tty;
  ASSERT_TRUE(tty.open(pty.slavePath().c_str()));

  // Raw: a carriage return and a line feed pass as they are, both ways.
  for (uint8_t b : {uint8_t{'A'}, uint8_t{'\r'}, uint8_t{'\n'}, uint8_t{0xFF}}) ASSERT_TRUE(tty.transmit(b));
  EXPECT_EQ(readFar(pty, 4), "A\r\n\xFF");
  ASSERT_TRUE(pty.write("\r\n\x03"));
  EXPECT_EQ(receiveSoon(tty), '\r');
  EXPECT_EQ(receiveSoon(tty), '\n');
  EXPECT_EQ(receiveSoon(tty), 0x03) << "no signal characters";
  EXPECT_EQ(tty.receive(), -1);
  EXPECT_TRUE(tty.transmitReady());

  // A pseudo-terminal has no modem lines: it reads as a cable with the
  // handshake looped on, and setting DTR and RTS is harmless.
  tty.setModemControl(true, false);
  EXPECT_EQ(tty.modemLines(), kLineCts | kLineDsr | kLineDcd);

  LineFormat f{300, 7, Parity::even, 2};
  tty.configure(f);
  EXPECT_EQ(tty.format(), f);
  ASSERT_TRUE(tty.transmit('z'));
  EXPECT_EQ(readFar(pty, 1), "z");
}

TEST(TtyLine, RefusesWhatIsNoTerminal) {
  TtyLine tty;
  EXPECT_FALSE(tty.open("/dev/null"));
  EXPECT_EQ(errno, ENOTTY);
  EXPECT_FALSE(tty.isOpen());
  test::TempDir dir;
  EXPECT_FALSE(tty.open(dir.file("none").c_str()));
  EXPECT_EQ(errno, ENOENT);
}

TEST(TtyLine, PortTableOpensTheNamedDeviceAtFirstUse) {
  PseudoTerminal pty;
  ASSERT_TRUE(pty.open());
  test::ScopedEnv com1("QVXCOM1", "");
  test::ScopedEnv com2("QVXCOM2", pty.slavePath().c_str());
  test::ScopedEnv com3("QVXCOM3", "");
  test::ScopedEnv com4("QVXCOM4", "");
  SerialPorts ports;
  EXPECT_EQ(ports.portAddress(1), 0x2F8);
  biosInitialise(ports, 1, 0x43);
  EXPECT_EQ(biosSend(ports, 1, 'K') & kBiosTimedOut, 0);
  EXPECT_EQ(readFar(pty, 1), "K");
  ASSERT_TRUE(pty.write("!"));
  uint8_t ch = 0;
  EXPECT_EQ(biosReceive(ports, 1, ch), 0);
  EXPECT_EQ(ch, '!');
  EXPECT_EQ(ports.openError(1), 0);
}

}  // namespace
}  // namespace qvx::serial
