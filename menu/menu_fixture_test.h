// The menu in this process on a headless screen: a fresh session on a colour
// screen, a menu file in a temporary directory, keys typed ahead, the screen
// as it was at every key the menu read, and the test suite's child program
// under any name.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "menu/session.h"
#include "platform/bios/console.h"
#include "platform/bios/video.h"
#include "platform/host/clock.h"
#include "tests/support/test_support.h"

namespace qvx::menu::menutest {

// Keys as a terminal sends them.
inline const char kUp[] = "\x1b[A";
inline const char kDown[] = "\x1b[B";
inline const char kHome[] = "\x1b[H";
inline const char kEnd[] = "\x1b[F";
inline const char kPgUp[] = "\x1b[5~";
inline const char kPgDn[] = "\x1b[6~";
inline const char kEnter[] = "\r";
inline const char kEsc[] = "\x1b";

// A headless console that keeps the page as it was when each key was read,
// and can act just before a given read (a diskette put in, say).
class RecordingConsole : public bios::HeadlessConsole {
 public:
  bios::Keystroke readKey() override;
  std::vector<bios::VideoPage> seen;  // the page at each read
  std::function<void(size_t read)> beforeRead;
  std::vector<std::string> presses;
};

class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes `text` (its "\n" as CR LF) as the menu file `name` (relative to
  // the temporary tree) and loads it into the session.
  void loadMenu(const std::string& text, const std::string& name = "QVXMNU.QVX");
  // The keys the agent presses: the i-th is typed just before the menu reads
  // its i-th key (the menu discards keys typed ahead). A lone Esc stands
  // alone. When the script runs out, every read gives Esc.
  void script(std::vector<std::string> presses);
  // The test child under `name` in `relativeDir` of the temporary tree.
  void child(const std::string& relativeDir, const std::string& name);
  // Lines the child wrote to its log: "name|cwd|arg|arg...".
  std::vector<std::string> log() const;
  // The programs that ran, with their arguments (not their folders).
  std::vector<std::string> ran() const;
  // The menu's run log, in the tree's state directory.
  std::string runLog() const;
  // Host mounts (QVXMOUNT) and where the menu is "installed"; both re-read
  // into the session.
  void mount(const std::string& spec, const std::string& ownHostPath);
  // The diskette drives A: (and B:) mounted on folders "floppy" and
  // "floppyb" of the tree, with the diskette in, or on missing folders.
  void drives(bool a, bool b, bool twoDrives = true);

  static std::string text(const bios::VideoPage& page, int row, int column, int count);
  static std::string text(int row, int column, int count) { return text(bios::videoPage(), row, column, count); }
  static uint8_t attr(const bios::VideoPage& page, int row, int column) {
    return page.cells[row][column].attribute;
  }
  // Every cell of a row from `column` for `count` has `attribute`.
  static bool allAttr(const bios::VideoPage& page, int row, int column, int count, uint8_t attribute);
  static std::string dump(const bios::VideoPage& page);

  MenuSession session;
  test::TempDir dir;
  RecordingConsole console;
  host::FakeClock clock;
  std::unique_ptr<test::ScopedCwd> cwd;
  std::vector<std::unique_ptr<test::ScopedEnv>> env;
};

}  // namespace qvx::menu::menutest
