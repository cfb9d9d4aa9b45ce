// The headless menu fixture; see menu_fixture_test.h.
#include "menu/menu_fixture_test.h"

#include <unistd.h>

#include "menu/locate.h"
#include "menu/menu_table.h"
#include "platform/bios/speaker.h"
#include "platform/dos/drives.h"
#include "platform/dos/host_paths.h"
#include "platform/host/faults.h"

namespace qvx::menu::menutest {

bios::Keystroke RecordingConsole::readKey() {
  if (beforeRead) beforeRead(seen.size());
  if (seen.size() < presses.size() && pending() == 0) type(presses[seen.size()].c_str());
  seen.push_back(bios::videoPage());
  return HeadlessConsole::readKey();
}

void MenuTest::SetUp() {
  for (const char* name : {"QVX", "QVXDRIVES", "QVXMOUNT", "COMSPEC", "QVXINT60", "NO_COLOR"})
    env.push_back(std::make_unique<test::ScopedEnv>(name, nullptr));
  env.push_back(std::make_unique<test::ScopedEnv>("QVX_CHILD_LOG", dir.file("log").c_str()));
  env.push_back(std::make_unique<test::ScopedEnv>("TERM", "xterm"));
  // The run log goes into the test's tree.
  env.push_back(std::make_unique<test::ScopedEnv>("XDG_STATE_HOME", dir.file("state").c_str()));
  dir.mkdir("work");
  cwd = std::make_unique<test::ScopedCwd>(dir.file("work"));
  bios::resetVideoPage();
  bios::resetSpeaker();
  bios::setConsole(&console);
  host::setClock(&clock);
  host::clearFaults();
  session.screenAttr = 0x1B;  // as start-up leaves it on a colour screen
  mount("C=/", dir.file("QVXMENU"));
}

void MenuTest::TearDown() {
  bios::setConsole(nullptr);
  host::setClock(nullptr);
  host::clearFaults();
  cwd.reset();
  while (!env.empty()) env.pop_back();  // the last set is the first put back
  dos::initDrives();
}

void MenuTest::mount(const std::string& spec, const std::string& ownHostPath) {
  env.push_back(std::make_unique<test::ScopedEnv>("QVXMOUNT", spec.c_str()));
  dos::initDrives();
  session.home = findHomeDir("BASENAME.EXE", ownHostPath.c_str());
}

void MenuTest::drives(bool a, bool b, bool twoDrives) {
  std::string spec = "A=" + dir.file(a ? "floppy" : "no-floppy");
  if (twoDrives) spec += ";B=" + dir.file(b ? "floppyb" : "no-floppyb");
  mount(spec + ";C=/", dir.file("QVXMENU"));
}

void MenuTest::loadMenu(const std::string& text, const std::string& name) {
  std::string bytes;
  for (char c : text) {
    if (c == '\n') bytes += '\r';
    bytes += c;
  }
  dir.write(name, bytes);
  std::string path;
  ASSERT_TRUE(dos::hostToDosPath(dir.file(name), path)) << "the menu file lies on no drive";
  ASSERT_EQ(readMenuFile(path.c_str(), session.table), MenuFileError::none);
}

void MenuTest::script(std::vector<std::string> presses) {
  console.presses = std::move(presses);
  console.seen.clear();
}

void MenuTest::child(const std::string& relativeDir, const std::string& name) {
  if (!relativeDir.empty()) dir.mkdir(relativeDir);
  std::string at = relativeDir.empty() ? dir.file(name) : dir.file(relativeDir + "/" + name);
  ASSERT_EQ(symlink(test::testBinPath("qvx_menu_child").c_str(), at.c_str()), 0) << at;
}

std::vector<std::string> MenuTest::log() const {
  std::vector<std::string> lines;
  if (!dir.exists("log")) return lines;
  std::string all = dir.read("log");
  size_t start = 0;
  while (start < all.size()) {
    size_t end = all.find('\n', start);
    lines.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::vector<std::string> MenuTest::ran() const {
  std::vector<std::string> out;
  for (const std::string& line : log()) {
    size_t bar = line.find('|');
    size_t cwdEnd = line.find('|', bar + 1);
    out.push_back(line.substr(0, bar) + (cwdEnd == std::string::npos ? "" : line.substr(cwdEnd)));
  }
  return out;
}

std::string MenuTest::runLog() const { return dir.exists("state/qvx/menu.log") ? dir.read("state/qvx/menu.log") : ""; }

std::string MenuTest::text(const bios::VideoPage& page, int row, int column, int count) {
  std::string s;
  for (int i = 0; i < count; ++i) s += static_cast<char>(page.cells[row][column + i].character);
  return s;
}

bool MenuTest::allAttr(const bios::VideoPage& page, int row, int column, int count, uint8_t attribute) {
  for (int i = 0; i < count; ++i) {
    if (page.cells[row][column + i].attribute != attribute) return false;
  }
  return true;
}

std::string MenuTest::dump(const bios::VideoPage& page) {
  std::string out;
  for (int r = 0; r < bios::kRows; ++r) out += text(page, r, 0, bios::kColumns) + "\n";
  return out;
}

}  // namespace qvx::menu::menutest
