// The real QVXMENU on a pseudo-terminal, as an agent's terminal runs it: its
// command line, the fatal screens and exit codes, child programs seen while
// they run, terminals of other sizes, job control from a shell, and the
// terminal and mailbox put back however it ends.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/pty_screen.h"
#include "tests/support/test_support.h"

namespace qvx::menu {
namespace {

using test::PtyScreen;
using test::TempDir;

// A process that runs (not a zombie waiting to be reaped).
bool alive(long pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

bool goneSoon(long pid) {
  for (int i = 0; i < 300 && alive(pid); ++i) usleep(10 * 1000);
  return !alive(pid);
}

// The child of `parent` whose command is `name`, or -1.
pid_t childNamed(pid_t parent, const std::string& name) {
  for (int tries = 0; tries < 200; ++tries) {
    DIR* proc = opendir("/proc");
    while (struct dirent* e = proc != nullptr ? readdir(proc) : nullptr) {
      std::ifstream stat(std::string("/proc/") + e->d_name + "/stat");
      std::string line;
      if (!std::getline(stat, line)) continue;
      size_t open = line.find('('), close = line.rfind(')');
      if (open == std::string::npos || close == std::string::npos || close + 4 >= line.size()) continue;
      long ppid = std::atol(line.c_str() + line.find(' ', close + 2) + 1);
      if (ppid == parent && line.substr(open + 1, close - open - 1) == name) {
        const pid_t found = static_cast<pid_t>(std::atol(e->d_name));
        closedir(proc);
        return found;
      }
    }
    if (proc != nullptr) closedir(proc);
    usleep(10 * 1000);
  }
  return -1;
}

// Field `n` (from 1) of /proc/PID/stat, or -1: 5 is the process group, 8
// the foreground group of its terminal.
long statField(pid_t pid, int n) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line) || line.rfind(')') == std::string::npos) return -1;
  std::istringstream rest(line.substr(line.rfind(')') + 2));
  std::string field;
  for (int i = 3; i <= n && rest >> field; ++i) {
    if (i == n) return std::atol(field.c_str());
  }
  return -1;
}

// Where the demo menu below draws on the page: three items from row 11, the
// bar's cells from column 34, the maker's notice at row 24, column 14.
constexpr const char* kThreeItems = "Menu\r\nFirst,prog\r\nSize,prog,+size +key\r\n";
constexpr int kFirstItemRow = 11;
constexpr int kItemColumn = 34;
constexpr int kBarBackground = 46;  // cyan, the colour scheme's bar

class MenuProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    options.cwd = dir.path();
    options.env["QVX_CHILD_LOG"] = dir.file("log");
    options.unsetEnv = {"QVX", "QVXDRIVES", "QVXMOUNT", "QVXINT60", "NO_COLOR", "COMSPEC"};
    ASSERT_EQ(symlink(test::testBinPath("qvx_menu_child").c_str(), dir.file("prog").c_str()), 0);
    ASSERT_EQ(chmod(runtime.path().c_str(), 0700), 0);
    options.env["XDG_RUNTIME_DIR"] = runtime.path();
    options.env["XDG_STATE_HOME"] = dir.file("state");
  }
  // However the menu ended, its mailbox is gone.
  void TearDown() override { EXPECT_TRUE(runtime.list().empty()) << "left in the runtime directory"; }
  void menu(const std::string& text, const std::string& name = "QVXMNU.QVX") { dir.write(name, text); }
  bool start(const std::vector<std::string>& args = {}, int rows = 25, int columns = 80) {
    return screen.start(test::binPath("QVXMENU"), args, options, rows, columns);
  }
  // The records of the run log, each whole.
  std::vector<std::string> runLog() {
    std::vector<std::string> records;
    const std::string all = dir.exists("state/qvx/menu.log") ? dir.read("state/qvx/menu.log") : "";
    for (size_t start = 0; start < all.size();) {
      size_t end = all.find("\n\n", start);
      if (end == std::string::npos) end = all.size();
      records.push_back(all.substr(start, end + 1 - start));
      start = end + 2;
    }
    return records;
  }
  // Types `keys` and waits for the menu to be back.
  void runAndBack(const std::string& keys) {
    screen.type(keys);
    screen.pump(300);
    ASSERT_TRUE(screen.waitFor("Exit to DOS")) << screen.text();
  }
  std::string childLog() { return dir.exists("log") ? dir.read("log") : ""; }
  // The terminal is as the shell left it: the main screen, the cursor shown,
  // the terminal's mode cooked again.
  void expectTerminalBack(const PtyScreen& s) {
    EXPECT_FALSE(s.screen.alternateScreen);
    EXPECT_TRUE(s.screen.cursorVisible);
    struct termios mode = s.mode();
    EXPECT_EQ(mode.c_lflag & (ICANON | ECHO | ISIG), tcflag_t(ICANON | ECHO | ISIG));
    EXPECT_NE(mode.c_oflag & OPOST, 0u);
  }
  void expectTerminalBack() { expectTerminalBack(screen); }
  // What the test child logged on a line of its own that begins "`what`|"
  // (the first such line), waited for a while.
  std::string logged(const std::string& what) {
    const std::string start = "\n" + what + "|";
    for (int i = 0; i < 500; ++i) {
      std::string log = "\n" + (dir.exists("log") ? dir.read("log") : "");
      size_t at = log.find(start);
      size_t end = at == std::string::npos ? at : log.find('\n', at + 1);
      if (end != std::string::npos) return log.substr(at + start.size(), end - at - start.size());
      screen.pump(10);
    }
    return "";
  }
  std::string mailboxFromLog() { return logged("mailbox"); }
  // The bar's row on the terminal.
  int barRow(const PtyScreen& s, int column) {
    for (int r = 0; r < s.screen.height; ++r) {
      if (s.screen.cells[r][column].back == kBarBackground) return r;
    }
    return -1;
  }

  TempDir dir;
  TempDir runtime;
  test::RunOptions options;
  PtyScreen screen;
};

TEST_F(MenuProgram, TheCommandLineAsALinuxUserExpectsIt) {
  test::RunResult help = test::run(test::binPath("QVXMENU"), {"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("Usage: QVXMENU [--lines] [MENUFILE]"), std::string::npos);
  test::RunResult version = test::run(test::binPath("QVXMENU"), {"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_NE(version.out.find("QVXMENU"), std::string::npos);
  for (std::vector<std::string> args : {std::vector<std::string>{"-x"}, {"a.qvx", "b.qvx"}}) {
    test::RunResult bad = test::run(test::binPath("QVXMENU"), args);
    EXPECT_EQ(bad.exitCode, 2) << args[0];
    EXPECT_NE(bad.err.find("QVXMENU: "), std::string::npos);
  }
  options.env["TERM"] = "xterm";
  test::RunResult piped = test::run(test::binPath("QVXMENU"), {}, options);
  EXPECT_EQ(piped.exitCode, 1);
  EXPECT_EQ(piped.err, "QVXMENU: standard input and output must be a terminal (or use --lines)\n");
}

TEST_F(MenuProgram, FatalScreensWaitForAKeyAndEndWithExitCodeOne) {
  struct Case {
    const char* file;  // nullptr: no menu file
    std::vector<std::string> args;
    const char* line;
  } cases[] = {
      {nullptr, {"nosuch.qvx"}, "Cannot find menu file NOSUCH.QVX. ERRNO: 2"},
      {"", {}, "Menu file QVXMNU.QVX is empty or invalid."},
      {"Only a heading\r\n", {}, "Menu file QVXMNU.QVX is empty or invalid."},
      {"Heading\r\n,prog\r\n,prog,x\r\n", {}, "Menu file QVXMNU.QVX is empty or invalid."},
  };
  std::vector<std::string> places;
  for (const Case& c : cases) {
    TempDir here;
    options.cwd = here.path();
    if (c.file != nullptr) here.write("QVXMNU.QVX", c.file);
    places.push_back(here.file(c.file != nullptr ? "QVXMNU.QVX" : "nosuch.qvx"));
    PtyScreen s;
    ASSERT_TRUE(s.start(test::binPath("QVXMENU"), c.args, options));
    ASSERT_TRUE(s.waitFor("Press any key.")) << s.text();
    const int n = static_cast<int>(std::string(c.line).size());
    EXPECT_EQ(s.screen.rowText(9, (80 - n) / 2, n), c.line) << s.text();
    EXPECT_EQ(s.screen.rowText(10, 33, 14), "Press any key.");
    // The shell gets a word of it too, once the screen is given back.
    const std::string word = std::string("QVXMENU: ") + c.line + " (run log: " + dir.file("state") + "/qvx/menu.log)";
    auto shown = [&s] {
      std::string all;
      for (int r = 0; r < s.screen.height; ++r) all += s.row(r);
      return all;
    };
    EXPECT_EQ(shown().find("QVXMENU:"), std::string::npos) << "not while the screen is the menu's";
    s.type("x");
    EXPECT_EQ(s.wait(), 1) << c.line;
    EXPECT_FALSE(s.screen.alternateScreen);
    EXPECT_EQ(shown().rfind(word, 0), 0u) << s.text();
  }
  // Each is in the run log too: the file not found with every place looked
  // at, the others with the file that was found.
  std::vector<std::string> records = runLog();
  ASSERT_EQ(records.size(), std::size(cases));
  for (size_t i = 0; i < records.size(); ++i) {
    EXPECT_NE(records[i].find(std::string(" fatal: ") + cases[i].line + "\n"), std::string::npos) << records[i];
    const std::string where = i == 0 ? "  looked in:\n" : "  menu file: " + places[i] + "\n";
    EXPECT_NE(records[i].find(where), std::string::npos) << records[i];
  }
  EXPECT_NE(records[0].find("  menu file: nosuch.qvx\n"), std::string::npos) << records[0];
  EXPECT_NE(records[0].find("\n    " + places[0] + "\n"), std::string::npos) << records[0];
}

TEST_F(MenuProgram, ExitItemsEndWithTheirCodesAndTheTerminalBack) {
  menu("Menu\r\nLeave with three,,3\r\nRun,prog\r\n");
  ASSERT_TRUE(start());
  ASSERT_TRUE(screen.waitFor("Exit to DOS")) << screen.text();
  screen.type("\r");
  EXPECT_EQ(screen.wait(), 3);
  expectTerminalBack();

  PtyScreen again;
  ASSERT_TRUE(again.start(test::binPath("QVXMENU"), {}, options));
  ASSERT_TRUE(again.waitFor("Exit to DOS"));
  again.type("e");  // the first letter of "Exit to DOS"
  again.pump(100);
  again.type("\r");
  EXPECT_EQ(again.wait(), 0);
}

TEST_F(MenuProgram, AChildIsSeenWhileItRunsButNotItsStandardError) {
  menu("Menu\r\nFirst,prog\r\nTalk,prog,+say:HELLO-FROM-CHILD +stderr +key\r\n");
  ASSERT_TRUE(start());
  ASSERT_TRUE(screen.waitFor("Talk"));
  screen.type("\x1b[B\r");
  ASSERT_TRUE(screen.waitFor("HELLO-FROM-CHILD")) << screen.text();
  EXPECT_EQ(screen.screen.rowText(11, 0, 16), "HELLO-FROM-CHILD") << "under the Loading box" << screen.text();
  EXPECT_NE(screen.row(9).find("Loading Program"), std::string::npos);
  EXPECT_EQ(screen.text().find("NOISE"), std::string::npos);
  screen.type("k\r");  // the child reads a line; what it leaves is discarded
  ASSERT_TRUE(screen.waitFor("Exit to DOS"));
  screen.pump(100);
  EXPECT_EQ(screen.text().find("HELLO"), std::string::npos) << "the menu is drawn again whole";
  EXPECT_EQ(screen.screen.cells[12][34].back, 46) << "the bar is on Talk again" << screen.text();
  screen.type("\x1b");
  EXPECT_EQ(screen.wait(), 0);
}

TEST_F(MenuProgram, AChildKilledByASignalBringsTheMenuBack) {
  menu("Menu\r\nDie,prog,+kill\r\n");
  ASSERT_TRUE(start());
  ASSERT_TRUE(screen.waitFor("Die"));
  screen.type("\r");
  screen.pump(300);
  ASSERT_TRUE(screen.waitFor("Exit to DOS")) << screen.text();
  EXPECT_EQ(screen.text().find("Error"), std::string::npos);
  screen.type("\x1b");
  EXPECT_EQ(screen.wait(), 0);
}

TEST_F(MenuProgram, TheTerminalAndTheMailboxArePutBackAtEverySignalThatEndsIt) {
  // The sanitizers' own reports of a crash stay out of the way.
  const char* asan = std::getenv("ASAN_OPTIONS");
  options.env["ASAN_OPTIONS"] = std::string(asan != nullptr ? asan : "") +
                                ":handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0";
  for (int sig : {SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL}) {
    std::remove(dir.file("log").c_str());
    menu("Menu\r\nMailbox,prog,+mailbox\r\n");
    PtyScreen s;
    ASSERT_TRUE(s.start(test::binPath("QVXMENU"), {}, options));
    ASSERT_TRUE(s.waitFor("Mailbox"));
    s.type("\r");
    s.pump(300);
    ASSERT_TRUE(s.waitFor("Exit to DOS"));
    std::string box = mailboxFromLog();
    ASSERT_FALSE(box.empty());
    struct stat st;
    ASSERT_EQ(lstat(box.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_size, 76);
    ASSERT_EQ(kill(s.pid(), sig), 0);
    EXPECT_EQ(s.wait(), -1);
    EXPECT_EQ(s.signal, sig);
    expectTerminalBack(s);
    EXPECT_EQ(box.rfind(runtime.path() + "/", 0), 0u) << box;
    EXPECT_NE(lstat(box.c_str(), &st), 0) << "the mailbox is gone after signal " << sig;
  }
}

TEST_F(MenuProgram, TheRunLogTellsWhatEachProgramWroteAndHowItEnded) {
  menu("Menu\r\nFail,prog,+stderr:it~failed +exit:7\r\nDie,prog,+stderr:last-words +kill\r\n"
       "Flood,prog,+flood:300000\r\nMissing,nosuch,x\r\nEscape,prog,+stderr:\x1b]2;TITLE\x07\x1b[2J\r\n");
  ASSERT_TRUE(start());
  ASSERT_TRUE(screen.waitFor("Exit to DOS"));
  runAndBack("\r");
  runAndBack("\x1b[B\r");
  runAndBack("\x1b[B\r");  // more than a pipe holds: the menu reads it while the program runs
  screen.type("\x1b[B\r");
  ASSERT_TRUE(screen.waitFor("nosuch not found.")) << screen.text();
  runAndBack("x");
  runAndBack("\x1b[B\r");
  EXPECT_EQ(screen.text().find("failed"), std::string::npos) << "standard error stays off the screen";
  screen.type("\x1b");
  EXPECT_EQ(screen.wait(), 0);

  struct stat st;
  ASSERT_EQ(stat(dir.file("state/qvx/menu.log").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::vector<std::string> records = runLog();
  ASSERT_EQ(records.size(), 5u) << dir.read("state/qvx/menu.log");
  const std::string common = "  menu file: " + dir.file("QVXMNU.QVX") + "\n";
  const std::string program = "  program: " + dir.file("prog") + "\n";
  struct Expected {
    std::vector<std::string> parts;
  } expected[] = {
      {{" program run\n", common, "  item: Fail\n", program, "  arguments: +stderr:it~failed +exit:7\n",
        "  ended: exit status 7, after ", "  standard error:\n    it,failed\n"}},
      {{" program run\n", "  item: Die\n", program, "  ended: killed by signal 9 (Killed), after ",
        "  standard error:\n    last-words\n"}},
      {{"  item: Flood\n", "  ended: exit status 0, after ",
        "  standard error (its first 4096 bytes; it wrote more, not kept):\n    " + std::string(4096, 'f') + "\n"}},
      {{" program not started\n", common, "  item: Missing\n", "  program: nosuch\n",
        "  reason: not found (error 2)\n", "  looked in:\n    " + dir.file("nosuch") + "\n"}},
      // A program's escape sequences are shown, never obeyed, by whoever reads the log.
      {{"  item: Escape\n", "  arguments: +stderr:\\x1b]2;TITLE\\x07\\x1b[2J\n",
        "  standard error:\n    \\x1b]2;TITLE\\x07\\x1b[2J\n"}},
  };
  for (size_t i = 0; i < records.size(); ++i) {
    for (const std::string& part : expected[i].parts) EXPECT_NE(records[i].find(part), std::string::npos) << part << records[i];
    EXPECT_EQ(records[i][4], '-') << "begins with the date: " << records[i];
  }
}

TEST_F(MenuProgram, AProgramThatLeavesAnotherHoldingStandardErrorNeitherHoldsTheMenuNorDies) {
  menu("Menu\r\nLinger,prog,+linger\r\n");
  ASSERT_TRUE(start());
  ASSERT_TRUE(screen.waitFor("Linger"));
  // The program left behind holds the pipe for a minute: the menu is back
  // long before.
  runAndBack("\r");
  std::string lingered;
  for (int i = 0; i < 500 && lingered.empty(); ++i) {
    size_t at = childLog().find("lingered");
    if (at != std::string::npos) lingered = childLog().substr(at);
    screen.pump(20);
  }
  EXPECT_EQ(lingered.rfind("lingered|", 0), 0u) << "it wrote all it had, neither blocked nor killed: " << lingered;
  if (size_t bar = lingered.find('|'); bar != std::string::npos) kill(std::atoi(lingered.c_str() + bar + 1), SIGKILL);
  screen.type("\x1b");
  EXPECT_EQ(screen.wait(), 0);
  std::vector<std::string> records = runLog();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_NE(records[0].find("  (a program it started still held standard error; what that writes is not kept)\n"),
            std::string::npos)
      << records[0];
}

TEST_F(MenuProgram, AMenuFileInTheUsersConfigurationIsFoundAndNamedToItsPrograms) {
  TempDir elsewhere;
  options.cwd = elsewhere.path();
  options.env["HOME"] = dir.file("home");
  options.unsetEnv.push_back("XDG_CONFIG_HOME");
  options.unsetEnv.push_back("QVXMENUFILE");
  ASSERT_EQ(symlink(test::testBinPath("qvx_menu_child").c_str(), elsewhere.file("prog").c_str()), 0);
  dir.write("home/.config/qvx/QVXMNU.QVX", "Menu\r\nWhere,prog,+env:QVXMENUFILE\r\n");
  ASSERT_TRUE(start());
  ASSERT_TRUE(screen.waitFor("Where")) << screen.text();
  runAndBack("\r");
  screen.type("\x1b");
  EXPECT_EQ(screen.wait(), 0);
  EXPECT_NE(childLog().find("env|QVXMENUFILE|" + dir.file("home/.config/qvx/QVXMNU.QVX") + "\n"), std::string::npos)
      << childLog();
}

TEST_F(MenuProgram, Utf8AndCodePage437MenuFilesShowTheSameCharacters) {
  struct Case {
    const char* what;
    std::string file;
  } cases[] = {
      {"UTF-8", "Caf\xC3\xA9 \xE2\x95\x90 Menu\r\nProspects \xE2\x80\x94 Caf\xC3\xA9 M\xC3\xBCller,prog\r\n"},
      {"code page 437", "Caf\x82 \xCD Menu\r\nProspects - Caf\x82 M\x81ller,prog\r\n"},
  };
  for (const Case& c : cases) {
    menu(c.file);
    PtyScreen s;
    ASSERT_TRUE(s.start(test::binPath("QVXMENU"), {}, options));
    ASSERT_TRUE(s.waitFor("Exit to DOS")) << c.what;
    EXPECT_NE(s.text().find("Prospects - Caf\xC3\xA9 M\xC3\xBCller"), std::string::npos) << c.what << s.text();
    EXPECT_NE(s.text().find("Caf\xC3\xA9 \xE2\x95\x90 Menu"), std::string::npos) << c.what << s.text();
    s.type("\x1b");
    EXPECT_EQ(s.wait(), 0);
  }
}

TEST_F(MenuProgram, RequestsStillWorkAfterAProgramCutTheMailboxShort) {
  ASSERT_EQ(symlink(test::testBinPath("qvx_menu_child").c_str(), dir.file("other").c_str()), 0);
  menu("Menu\r\nCut,prog,+truncatebox\r\nAsk,prog,+request:other~AFTER\r\nOther,other\r\n");
  ASSERT_TRUE(start());
  ASSERT_TRUE(screen.waitFor("Exit to DOS"));
  runAndBack("\r");
  runAndBack("\x1b[B\r");
  screen.type("\x1b");
  EXPECT_EQ(screen.wait(), 0);
  EXPECT_EQ(childLog().find("no request"), std::string::npos) << childLog();
  EXPECT_NE(childLog().find("other|" + dir.path() + "|AFTER\n"), std::string::npos) << childLog();
}

TEST_F(MenuProgram, AMenuInAnotherPidNamespaceLeavesALiveMenusMailboxAlone) {
  if (test::run("/usr/bin/unshare", {"--pid", "--fork", "/bin/true"}).exitCode != 0) {
    GTEST_SKIP() << "unshare cannot make a PID namespace here (needs root or user namespaces); the lock itself is "
                    "tested in Requests.WhatAKilledMenuLeftIsRemovedByTheNext";
  }
  ASSERT_EQ(symlink(test::testBinPath("qvx_menu_child").c_str(), dir.file("other").c_str()), 0);
  menu("Menu\r\nAsk,prog,+request:other~AFTER\r\nOther,other\r\n");
  ASSERT_TRUE(start());
  ASSERT_TRUE(screen.waitFor("Exit to DOS"));
  ASSERT_EQ(runtime.list().size(), 1u);
  const std::string live = runtime.list()[0];
  // The second menu cannot see the first one's process, only its lock.
  PtyScreen second;
  ASSERT_TRUE(second.start("/usr/bin/unshare", {"--pid", "--fork", "--kill-child", test::binPath("QVXMENU")}, options));
  ASSERT_TRUE(second.waitFor("Exit to DOS")) << second.text();
  EXPECT_TRUE(runtime.exists(live)) << "the live menu's block stays";
  EXPECT_EQ(runtime.list().size(), 2u);
  runAndBack("\r");
  EXPECT_NE(childLog().find("other|" + dir.path() + "|AFTER\n"), std::string::npos) << childLog();
  second.type("\x1b");
  EXPECT_EQ(second.wait(), 0);
  screen.type("\x1b");
  EXPECT_EQ(screen.wait(), 0);
}

TEST_F(MenuProgram, CheckSaysWhereTheFileAndEachProgramAreAndWhatIsLeftOut) {
  test::RunOptions quiet = options;
  menu("Agent menu\r\nRun it,prog,-a b\r\n,prog\r\nLeave,,3\r\n");
  test::RunResult clean = test::run(test::binPath("QVXMENU"), {"--check"}, quiet);
  EXPECT_EQ(clean.exitCode, 0) << clean.out;
  EXPECT_EQ(clean.out, "menu file QVXMNU.QVX: " + dir.file("QVXMNU.QVX") + "\n"
                       "line 1: heading \"Agent menu\"\n"
                       "line 2: item \"Run it\"\n"
                       "  program prog: " + dir.file("prog") + "\n"
                       "  arguments: -a b\n"
                       "line 3: continuation row\n"
                       "  program prog: " + dir.file("prog") + "\n"
                       "line 4: item \"Leave\": exit code 3\n"
                       "3 rows; programs not found: 0; programs that cannot be run: 0; warnings: 0; "
                       "other lines passed over or cut: 0\n");
  EXPECT_EQ(clean.err, "");

  dir.write("BAD.QVX", "Heading\r\n,prog\r\nOne,prog\r\n\r\nGone,nosuch,x\r\n" + std::string(80, 'T') +
                           ",prog\r\nSeven,prog,a,b,c,d,e,f\r\n");
  test::RunResult bad = test::run(test::binPath("QVXMENU"), {"--check", "bad.qvx"}, quiet);
  EXPECT_EQ(bad.exitCode, 1) << bad.out;
  for (const std::string& part : {
           std::string("menu file bad.qvx: " + dir.file("BAD.QVX") + "\n"),
           std::string("line 2: continuation row\n  no item above it: the menu never runs it (a request may)\n"),
           std::string("line 4: an empty line: passed over\n"),
           std::string("line 5: item \"Gone\"\n  program nosuch: not found; looked in:\n    " + dir.file("nosuch") +
                       "\n"),
           std::string("  the title is cut to its first 76 characters in the box\n"),
           std::string("line 7: the text after the seventh comma is not read\n"),
           std::string("5 rows; programs not found: 1; programs that cannot be run: 0; warnings: 0; "
                       "other lines passed over or cut: 4\n"),
       }) {
    EXPECT_NE(bad.out.find(part), std::string::npos) << part << "\n----\n" << bad.out;
  }

  test::RunResult missing = test::run(test::binPath("QVXMENU"), {"--check", "NOSUCH.QVX"}, quiet);
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_EQ(missing.out.rfind("menu file NOSUCH.QVX: not found; looked in:\n", 0), 0u) << missing.out;
  EXPECT_NE(missing.out.find("    " + dir.file("NOSUCH.QVX") + "\n"), std::string::npos) << missing.out;
  dir.mkdir("MENUS");
  test::RunResult folder = test::run(test::binPath("QVXMENU"), {"--check", dir.file("MENUS")}, quiet);
  EXPECT_EQ(folder.exitCode, 1);
  EXPECT_EQ(folder.out, "menu file " + dir.file("MENUS") + ": a folder, not a menu file; looked in:\n    " +
                            dir.file("MENUS") + " (a folder)\n");
  EXPECT_EQ(test::run(test::binPath("QVXMENU"), {"--check", "a.qvx", "b.qvx"}, quiet).exitCode, 2);
  // One the menu would refuse is no menu file to check further.
  ASSERT_EQ(chmod(dir.file("QVXMNU.QVX").c_str(), 0666), 0);
  test::RunResult refused = test::run(test::binPath("QVXMENU"), {"--check"}, quiet);
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.out, "menu file QVXMNU.QVX: " + dir.file("QVXMNU.QVX") + "\n"
                         "it is writable by others: the menu refuses it (\"Menu file QVXMNU.QVX is writable by others.\")\n");
  EXPECT_TRUE(runtime.list().empty()) << "no mailbox for a check";
}

// What --check says a row runs is what the menu runs: the file it names is
// the one the run log records, in every case where the two could part.
TEST_F(MenuProgram, CheckNamesTheFileTheMenuRunsAndWhatWillFail) {
  dir.mkdir("bin");
  dir.mkdir("sub");
  ASSERT_EQ(symlink(test::testBinPath("qvx_menu_child").c_str(), dir.file("bin/elsewhere").c_str()), 0);
  ASSERT_EQ(symlink(test::testBinPath("qvx_menu_child").c_str(), dir.file("sub/inside").c_str()), 0);
  dir.write("plain", "#!/bin/sh\n");  // not executable
  dir.write("noshell", "#!/nonexistent/sh\n");
  ASSERT_EQ(chmod(dir.file("noshell").c_str(), 0755), 0);
  options.env["PATH"] = dir.file("bin") + ":/usr/bin:/bin";
  menu("Menu\r\nMoved,/nowhere/at/all/elsewhere,x\r\nInside,sub/inside,y\r\nPlain,plain\r\nScript,noshell\r\n"
       "Quit\r\nConvert,prog,D:\\IN\\ C:\\OUT\\\r\nGone,nosuch\r\n");
  const std::string bin = test::binPath("QVXMENU").substr(0, test::binPath("QVXMENU").rfind('/'));
  test::RunResult check = test::run(test::binPath("QVXMENU"), {"--check"}, options);
  EXPECT_EQ(check.exitCode, 1);
  EXPECT_EQ(check.out,
            "menu file QVXMNU.QVX: " + dir.file("QVXMNU.QVX") + "\n"
            "line 1: heading \"Menu\"\n"
            "line 2: item \"Moved\"\n"
            "  program /nowhere/at/all/elsewhere: not there; the menu runs " + dir.file("bin/elsewhere") +
            " instead, found by its name\n"
            "  arguments: x\n"
            "line 3: item \"Inside\"\n"
            "  program sub/inside: " + dir.file("sub/inside") + "\n"
            "  arguments: y\n"
            "line 4: item \"Plain\"\n"
            "  program plain: " + dir.file("plain") + "\n"
            "  it cannot be run: the file has no execute permission\n"
            "line 5: item \"Script\"\n"
            "  program noshell: " + dir.file("noshell") + "\n"
            "  it cannot be run: its interpreter /nonexistent/sh is missing\n"
            "line 6: item \"Quit\": exit code 0\n"
            "  a title only: the menu takes it as an exit item with exit code 0 (write \"Quit,,0\" when that is "
            "meant)\n"
            "line 7: item \"Convert\"\n"
            "  program prog: " + dir.file("prog") + "\n"
            "  arguments: D:\\IN\\ C:\\OUT\\\n"
            "  drive D: stands for no folder: map it in QVXMOUNT, e.g. QVXMOUNT='C=/;D=FOLDER'\n"
            "line 8: item \"Gone\"\n"
            // Each place once, though the steps overlap.
            "  program nosuch: not found; looked in:\n"
            "    " + dir.file("nosuch") + "\n"
            "    " + bin + "/nosuch\n"
            "    " + dir.file("bin/nosuch") + "\n"
            "    /usr/bin/nosuch\n"
            "    /bin/nosuch\n"
            "7 rows; programs not found: 1; programs that cannot be run: 2; warnings: 3; "
            "other lines passed over or cut: 0\n");

  ASSERT_TRUE(start());
  ASSERT_TRUE(screen.waitFor("Exit to DOS"));
  runAndBack("\r");
  runAndBack("i");
  runAndBack("\r");
  screen.type("p");
  screen.pump(100);
  screen.type("\r");
  ASSERT_TRUE(screen.waitFor("plain is not a valid executable file.")) << screen.text();
  runAndBack("x");
  screen.type("\x1b");
  EXPECT_EQ(screen.wait(), 0);
  EXPECT_EQ(childLog(), "elsewhere|" + dir.file("bin") + "|x\ninside|" + dir.file("sub") + "|y\n");
  std::vector<std::string> records = runLog();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_NE(records[0].find("  program: " + dir.file("bin/elsewhere") + "\n"), std::string::npos) << records[0];
  EXPECT_NE(records[1].find("  program: " + dir.file("sub/inside") + "\n"), std::string::npos) << records[1];
  EXPECT_NE(records[2].find("  reason: not a valid executable file (error 8)\n"), std::string::npos) << records[2];
}

// A menu that ends by a signal while a program runs passes the signal on to
// the program's whole process group, so nothing of it lives on holding the
// terminal. The menu runs under a shell, as from a terminal window: the
// terminal outlives the menu, and nothing else hangs up the program.
TEST_F(MenuProgram, ASignalThatEndsTheMenuEndsTheProgramItRuns) {
  for (int sig : {SIGTERM, SIGHUP}) {
    std::remove(dir.file("log").c_str());
    menu("Menu\r\nWait,prog,+family +key\r\n");
    PtyScreen s;
    ASSERT_TRUE(s.start("/bin/sh", {"-c", "\"$0\"; echo MENU-STATUS-$?; exec sleep 30", test::binPath("QVXMENU")},
                        options));
    ASSERT_TRUE(s.waitFor("Wait"));
    const pid_t menuPid = childNamed(s.pid(), "QVXMENU");
    ASSERT_GT(menuPid, 0);
    s.type("\r");
    std::string family = logged("family");
    ASSERT_FALSE(family.empty()) << s.text();
    const long child = std::atol(family.c_str());
    const long sleeper = std::atol(family.c_str() + family.find('|') + 1);
    ASSERT_TRUE(alive(child) && alive(sleeper));
    ASSERT_EQ(kill(menuPid, sig), 0);
    ASSERT_TRUE(s.waitFor("MENU-STATUS-" + std::to_string(128 + sig))) << s.text();
    EXPECT_TRUE(goneSoon(child)) << "the program, after signal " << sig;
    EXPECT_TRUE(goneSoon(sleeper)) << "what the program started, after signal " << sig;
    expectTerminalBack(s);
  }
}

// 24 rows: every box, item, the heading and the help box show, and the
// maker's notice too (the page's blank first row is the one left out).
TEST_F(MenuProgram, EightyByTwentyFourIsFullyUsable) {
  menu(kThreeItems);
  ASSERT_TRUE(start({}, 24, 80));
  ASSERT_TRUE(screen.waitFor("Exit to DOS")) << screen.text();
  screen.pump(100);
  EXPECT_NE(screen.row(23).find("Copyright (C) 1991-1997 Quorvel Technologies, Inc."), std::string::npos)
      << screen.text();
  EXPECT_NE(screen.row(20).find("Up=Prior  Down=Next"), std::string::npos);
  EXPECT_NE(screen.row(21).find("ESC=Exit to DOS   ENTER=Run Selected Program"), std::string::npos);
  EXPECT_EQ(screen.screen.rowText(kFirstItemRow - 1, kItemColumn, 5), "First");
  EXPECT_NE(screen.row(kFirstItemRow - 3).find("Menu"), std::string::npos) << "the heading";
  EXPECT_EQ(barRow(screen, kItemColumn), kFirstItemRow - 1);

  screen.type("\x1b[B");
  screen.pump(100);
  EXPECT_EQ(barRow(screen, kItemColumn), kFirstItemRow) << screen.text();
  screen.type("\r");
  EXPECT_EQ(logged("size"), "24|80") << "a child program sees the terminal's own size";
  ASSERT_TRUE(screen.waitFor("Loading Program"));
  screen.type("k\r");  // the child reads a line
  screen.pump(300);
  ASSERT_TRUE(screen.waitFor("Exit to DOS"));
  screen.pump(100);
  EXPECT_EQ(barRow(screen, kItemColumn), kFirstItemRow) << "the bar on the item run" << screen.text();
  screen.type("\x1b");
  EXPECT_EQ(screen.wait(), 0);
  expectTerminalBack();
}

TEST_F(MenuProgram, ATooSmallTerminalSaysWhatItNeedsAndEscOrCtrlCLeaves) {
  menu(kThreeItems);
  for (const char* key : {"\x1b", "\x03"}) {
    PtyScreen s;
    ASSERT_TRUE(s.start(test::binPath("QVXMENU"), {}, options, 20, 60));
    ASSERT_TRUE(s.waitFor("press Esc to leave")) << s.text();
    EXPECT_EQ(s.row(0).substr(0, 34), "This screen needs 80 x 24 or more;");
    EXPECT_EQ(s.row(1).substr(0, 25), "the terminal has 60 x 20.");
    s.type("q\r");
    s.pump(200);
    EXPECT_EQ(s.wait(100), -2) << "other keys are dropped";
    s.type(key);
    EXPECT_EQ(s.wait(), 0);
    expectTerminalBack(s);
  }
}

TEST_F(MenuProgram, AResizeBringsTheMenuBackAndTakesItAway) {
  menu(kThreeItems);
  ASSERT_TRUE(start({}, 20, 60));
  ASSERT_TRUE(screen.waitFor("press Esc to leave"));
  screen.resize(25, 80);
  ASSERT_TRUE(screen.waitFor("Exit to DOS")) << screen.text();
  screen.type("\x1b[B");
  screen.pump(100);
  EXPECT_EQ(barRow(screen, kItemColumn), kFirstItemRow + 1);
  screen.resize(30, 70);
  ASSERT_TRUE(screen.waitFor("the terminal has 70 x 30")) << screen.text();
  screen.type("\x1b");
  EXPECT_EQ(screen.wait(), 0);
  expectTerminalBack();
}

TEST_F(MenuProgram, ALargerTerminalShowsThePageCentredInItsColour) {
  menu(kThreeItems);
  ASSERT_TRUE(start({}, 30, 100));
  ASSERT_TRUE(screen.waitFor("Exit to DOS")) << screen.text();
  screen.pump(100);
  // Rows offset by (30 - 25) / 2 = 2, columns by (100 - 80) / 2 = 10.
  EXPECT_EQ(screen.screen.rowText(26, 24, 54), "  Copyright (C) 1991-1997 Quorvel Technologies, Inc.  ");
  EXPECT_EQ(screen.screen.rowText(kFirstItemRow + 2, kItemColumn + 10, 5), "First");
  EXPECT_EQ(barRow(screen, kItemColumn + 10), kFirstItemRow + 2);
  auto margins = [&](int back) {
    for (auto [r, c] : {std::pair{0, 0}, std::pair{1, 99}, std::pair{29, 0}, std::pair{29, 99}, std::pair{15, 5},
                        std::pair{15, 95}}) {
      EXPECT_EQ(screen.screen.cells[r][c].back, back) << r << "," << c;
    }
  };
  margins(44);  // blue, the colour scheme's
  screen.type("\x02");  // Ctrl-B: the monochrome scheme, light grey on black
  screen.pump(300);
  margins(40);
  // Keys typed while the menu is drawn again are discarded: one at a time.
  for (const char* key : {"\x06", "\x1b[B", "\r"}) {
    screen.type(key);
    screen.pump(200);
  }
  EXPECT_EQ(logged("size"), "30|100");
  screen.type("k\r");
  ASSERT_TRUE(screen.waitFor("Exit to DOS"));
  screen.type("\x1b");
  EXPECT_EQ(screen.wait(), 0);
  expectTerminalBack();
}

// A child that leaves a scroll region, origin mode, mouse reporting and the
// like set: the next frames land where they belong, and nothing of it is
// left when the menu ends.
TEST_F(MenuProgram, TheModesAChildLeavesAreResetForTheMenuAndAfterIt) {
  menu("Menu\r\nModes,prog,+modes\r\n");
  ASSERT_TRUE(start());
  ASSERT_TRUE(screen.waitFor("Modes"));
  screen.type("\r");
  screen.pump(300);
  ASSERT_TRUE(screen.waitFor("Exit to DOS"));
  screen.pump(100);
  EXPECT_EQ(screen.screen.rowText(24, 14, 54), "  Copyright (C) 1991-1997 Quorvel Technologies, Inc.  ") << screen.text();
  EXPECT_NE(screen.row(21).find("Up=Prior"), std::string::npos) << screen.text();
  EXPECT_FALSE(screen.screen.originMode);
  EXPECT_TRUE(screen.screen.mouseModes.empty());
  screen.type("\x1b");
  EXPECT_EQ(screen.wait(), 0);
  const bios::test::AnsiReplayer& t = screen.screen;
  EXPECT_EQ(t.scrollTop, 0);
  EXPECT_EQ(t.scrollBottom, 24);
  EXPECT_FALSE(t.originMode);
  EXPECT_TRUE(t.mouseModes.empty()) << "no mouse reporting after the menu";
  EXPECT_FALSE(t.bracketedPaste);
  EXPECT_FALSE(t.applicationKeypad);
  EXPECT_FALSE(t.applicationCursorKeys);
  expectTerminalBack();
}

// A child that takes the terminal's foreground for a group of its own (an
// interactive shell does) and dies: the menu takes the terminal back and
// reads keys again.
TEST_F(MenuProgram, AShellKilledInsideTheMenuLeavesItTheTerminal) {
  ASSERT_EQ(symlink("/bin/bash", dir.file("shell").c_str()), 0);
  menu("Menu\r\nShell,shell,--norc --noprofile -i\r\nAfter,prog,+size\r\n");
  ASSERT_TRUE(start());
  ASSERT_TRUE(screen.waitFor("Shell"));
  screen.type("\r");
  ASSERT_TRUE(screen.waitFor("Loading Program"));
  screen.pump(300);
  screen.type("echo SHELL-$((6*7))\r");
  ASSERT_TRUE(screen.waitFor("SHELL-42")) << screen.text();
  screen.type("sleep 60 &\rkill -KILL $$\r");
  ASSERT_TRUE(screen.waitFor("Exit to DOS")) << screen.text();
  screen.pump(200);
  screen.type("a\r");  // "After"
  EXPECT_EQ(logged("size"), "25|80") << screen.text();
  ASSERT_TRUE(screen.waitFor("Exit to DOS"));
  screen.type("\x1b");
  EXPECT_EQ(screen.wait(), 0) << screen.text();
  expectTerminalBack();
}

// With no shell's job control about (the menu leads its own session, as in
// a terminal window that runs it directly) nothing stops: Ctrl-Z in a
// program and kill -TSTP to the menu leave both going, with the terminal.
TEST_F(MenuProgram, WithoutJobControlAStopChangesNothing) {
  menu(kThreeItems);
  ASSERT_TRUE(start());
  ASSERT_TRUE(screen.waitFor("Exit to DOS"));
  screen.type("\x1b[B");
  screen.pump(100);
  screen.type("\r");
  ASSERT_TRUE(screen.waitFor("Loading Program"));
  screen.pump(200);
  screen.type("\x1a");
  screen.pump(300);
  screen.type("k\r");
  ASSERT_TRUE(screen.waitFor("Exit to DOS")) << "the program went on" << screen.text();
  EXPECT_EQ(logged("size"), "25|80");
  screen.pump(100);
  ASSERT_EQ(kill(screen.pid(), SIGTSTP), 0);
  screen.pump(300);
  EXPECT_TRUE(screen.screen.alternateScreen);
  screen.type("\x1b[A");
  screen.pump(200);
  EXPECT_EQ(barRow(screen, kItemColumn), kFirstItemRow) << "the menu reads keys" << screen.text();
  screen.type("\x1b");
  EXPECT_EQ(screen.wait(), 0);
  expectTerminalBack();
}

// Job control from the shell the menu was started from: kill -TSTP gives the
// terminal back before the menu stops, "fg" brings the whole page back; a
// program the menu runs stops with it at Ctrl-Z and goes on with it.
TEST_F(MenuProgram, StoppedFromItsShellTheMenuGivesTheTerminalBack) {
  menu(kThreeItems);
  options.env["PS1"] = "SHELL> ";
  ASSERT_TRUE(screen.start("/bin/bash", {"--norc", "--noprofile", "-i"}, options));
  ASSERT_TRUE(screen.waitFor("SHELL> "));
  screen.type(test::binPath("QVXMENU") + "\r");
  ASSERT_TRUE(screen.waitFor("Exit to DOS")) << screen.text();
  const pid_t menuPid = childNamed(screen.pid(), "QVXMENU");
  ASSERT_GT(menuPid, 0);

  ASSERT_EQ(kill(menuPid, SIGTSTP), 0);
  ASSERT_TRUE(screen.waitFor("Stopped")) << screen.text();
  EXPECT_FALSE(screen.screen.alternateScreen) << "the shell on its own screen";
  EXPECT_TRUE(screen.screen.cursorVisible);
  // Sent on in the background it takes nothing, and stops again when it
  // would read the keys the shell is given.
  screen.screen = bios::test::AnsiReplayer{};
  screen.screen.resize(25, 80);
  screen.type("bg\r");
  screen.pump(300);
  screen.type("echo IN-THE-BACKGROUND\r");
  ASSERT_TRUE(screen.waitFor("IN-THE-BACKGROUND")) << screen.text();
  screen.pump(300);
  EXPECT_FALSE(screen.screen.alternateScreen) << screen.text();
  EXPECT_EQ(screen.text().find("Exit to DOS"), std::string::npos) << screen.text();
  screen.screen = bios::test::AnsiReplayer{};
  screen.screen.resize(25, 80);
  screen.type("fg\r");
  ASSERT_TRUE(screen.waitFor("Exit to DOS")) << screen.text();
  screen.pump(100);
  EXPECT_TRUE(screen.screen.alternateScreen);
  EXPECT_NE(screen.row(24).find("Copyright"), std::string::npos) << "the whole page again" << screen.text();
  EXPECT_NE(screen.row(21).find("Up=Prior"), std::string::npos);
  screen.type("\x1b[B");
  screen.pump(100);
  EXPECT_EQ(barRow(screen, kItemColumn), kFirstItemRow + 1) << "it reads keys" << screen.text();

  // Ctrl-Z while the program waits for a key: both stop, both go on.
  screen.type("\r");
  ASSERT_TRUE(screen.waitFor("Loading Program"));
  screen.pump(200);
  screen.type("\x1a");
  ASSERT_TRUE(screen.waitFor("Stopped")) << screen.text();
  EXPECT_FALSE(screen.screen.alternateScreen);
  screen.type("fg\r");
  screen.pump(300);
  screen.type("k\r");
  ASSERT_TRUE(screen.waitFor("Exit to DOS")) << screen.text();
  EXPECT_EQ(logged("size"), "25|80");
  screen.pump(100);
  screen.type("\x1b");
  ASSERT_TRUE(screen.waitFor("SHELL> "));
  screen.type("echo STATUS-$?\r");
  EXPECT_TRUE(screen.waitFor("STATUS-0")) << screen.text();
  screen.type("exit\r");
  EXPECT_EQ(screen.wait(), 0);
}

// The menu in lines on a terminal that cannot place text: what the user
// reads is every byte the terminal gets, the answers echoed among them.
TEST_F(MenuProgram, OnADumbTerminalTheMenuIsLinesWithoutOneEscapeByte) {
  ASSERT_EQ(symlink(test::testBinPath("qvx_menu_child").c_str(), dir.file("other").c_str()), 0);
  menu("Agent menu\r\nFirst,prog,+say:HELLO \"one two\"\r\nMissing,nosuch\r\nAsk,prog,+request:other~FROM-ASK\r\n"
       "Requested,other\r\nCaf\x82 M\x81ller,prog,+raw\r\n");
  options.env["TERM"] = "dumb";
  options.env["LANG"] = "C.UTF-8";
  options.unsetEnv.push_back("LC_ALL");
  ASSERT_TRUE(start());
  const std::string list = "Agent menu\r\n1. First\r\n2. Missing\r\n3. Ask\r\n4. Requested\r\n5. Café Müller\r\n"
                           "6. Exit to DOS\r\n";
  const std::string prompt = "Choose 1 to 6, or q to leave: ";
  size_t at = screen.waitForOutput(list + prompt);
  ASSERT_NE(at, std::string::npos) << screen.received;
  EXPECT_EQ(screen.received.find(list), 0u) << "the heading first";

  // A number runs its item, in its folder, with its arguments.
  screen.type("1\r");
  at = screen.waitForOutput("1\r\nHELLO\r\n\r\n" + list + prompt, at);
  ASSERT_NE(at, std::string::npos) << screen.received;
  EXPECT_EQ(logged("prog"), dir.path() + "|+say:HELLO|one two") << "in its folder, with its arguments";
  // An answer that names no item.
  screen.type("9\r");
  at = screen.waitForOutput("9\r\n9 is not an item number.\r\n" + prompt, at);
  ASSERT_NE(at, std::string::npos) << screen.received;
  // A program not found.
  screen.type("2\r");
  at = screen.waitForOutput("nosuch not found.\r\nPress Enter to return to the menu.", at);
  ASSERT_NE(at, std::string::npos) << screen.received;
  screen.type("\r");
  at = screen.waitForOutput(prompt, at);
  ASSERT_NE(at, std::string::npos) << screen.received;
  // A request from a program runs the row it names.
  screen.type("3\r");
  EXPECT_EQ(logged("other"), dir.path() + "|FROM-ASK");
  at = screen.waitForOutput(prompt, at);
  ASSERT_NE(at, std::string::npos) << screen.received;
  // A program that leaves the terminal raw: answers are echoed again after it.
  screen.type("5\r");
  at = screen.waitForOutput(prompt, at);
  ASSERT_NE(at, std::string::npos) << screen.received;
  EXPECT_NE(childLog().find("prog|" + dir.path() + "|+raw\n"), std::string::npos);
  struct termios mode = screen.mode();
  EXPECT_EQ(mode.c_lflag & (ICANON | ECHO), tcflag_t(ICANON | ECHO)) << "the mode it started in";

  screen.type("q\r");
  EXPECT_EQ(screen.wait(), 0);
  EXPECT_EQ(screen.received.find('\x1b'), std::string::npos) << screen.received;
  expectTerminalBack();
}

// Lines on any terminal with --lines, and by themselves without TERM; the
// end of input leaves, and a program runs on the terminal as it is.
TEST_F(MenuProgram, LinesWithTheOptionOrWithoutATerminalTypeAndCtrlDLeaves) {
  menu("Menu\r\nLeave with five,,5\r\nSize,prog,+size +key\r\n");
  struct Case {
    const char* term;  // nullptr: unset
    std::vector<std::string> args;
  } cases[] = {{"xterm", {"--lines"}}, {nullptr, {}}, {"", {"--lines", "QVXMNU.QVX"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term != nullptr ? c.term : "(unset)");
    test::RunOptions o = options;
    if (c.term != nullptr) o.env["TERM"] = c.term; else o.unsetEnv.push_back("TERM");
    PtyScreen s;
    ASSERT_TRUE(s.start(test::binPath("QVXMENU"), c.args, o));
    const std::string prompt = "Choose 1 to 3, or q to leave: ";
    size_t at = s.waitForOutput("1. Leave with five\r\n2. Size\r\n3. Exit to DOS\r\n" + prompt);
    ASSERT_NE(at, std::string::npos) << s.received;
    s.type("2\r");
    ASSERT_FALSE(logged("size").empty());
    struct termios mode = s.mode();
    EXPECT_EQ(mode.c_lflag & (ICANON | ECHO), tcflag_t(ICANON | ECHO)) << "the program has the terminal as it was";
    s.type("k-and-more\r");  // the program reads one byte
    at = s.waitForOutput(prompt, at);
    ASSERT_NE(at, std::string::npos) << s.received;
    s.pump(100);
    EXPECT_EQ(s.received.find("is not an item number"), std::string::npos) << "what it left is no answer";
    s.type("\x04");
    EXPECT_EQ(s.wait(), 5) << "Ctrl-D: the first exit item";
    EXPECT_EQ(s.received.find('\x1b'), std::string::npos) << s.received;
    expectTerminalBack(s);
    std::remove(dir.file("log").c_str());
  }
}

// The painted menu leaves the terminal's cursor, hidden, on the bar's row at
// the list's left column: after the first frame and after every move.
TEST_F(MenuProgram, TheHiddenCursorIsOnTheHighlightedItem) {
  menu(kThreeItems);
  ASSERT_TRUE(start());
  ASSERT_TRUE(screen.waitFor("Exit to DOS"));
  screen.pump(100);
  struct Step {
    const char* keys;
    int row;
  } steps[] = {{"", kFirstItemRow}, {"\x1b[B", kFirstItemRow + 1}, {"\x1b[F", kFirstItemRow + 2}};
  for (const Step& step : steps) {
    screen.type(step.keys);
    for (int i = 0; i < 50 && barRow(screen, kItemColumn) != step.row; ++i) screen.pump(20);
    screen.pump(50);
    EXPECT_EQ(barRow(screen, kItemColumn), step.row) << screen.text();
    EXPECT_EQ(screen.screen.row, step.row);
    EXPECT_EQ(screen.screen.column, kItemColumn);
    EXPECT_FALSE(screen.screen.cursorVisible);
  }
  screen.type("\x1b");
  EXPECT_EQ(screen.wait(), 0);
}

// Rows whose program cannot be started (a file without the right to run it,
// a script whose interpreter is missing) from an interactive shell and from
// "sh -c", as a start-up script runs the menu: each shows the error box,
// takes a key and shows the menu again, which still has the terminal (its
// foreground group, and its mode).
TEST_F(MenuProgram, AProgramThatCannotBeStartedLeavesTheMenuItsTerminal) {
  dir.write("plain", "not a program\n");
  ASSERT_EQ(chmod(dir.file("plain").c_str(), 0644), 0);
  dir.write("script", "#!/nonexistent/interpreter\necho hi\n");
  ASSERT_EQ(chmod(dir.file("script").c_str(), 0755), 0);
  menu("Menu\r\nPlain,plain\r\nScript,script\r\nTerminal,prog,+size\r\n");
  options.env["PS1"] = "SHELL> ";
  const std::string menuThenStatus = test::binPath("QVXMENU") + "; echo STATUS-$?";
  struct Case {
    const char* shell;
    bool interactive;
    std::vector<std::string> args;
  } cases[] = {{"interactive bash", true, {"--norc", "--noprofile", "-i"}},
               {"sh -c", false, {"-c", menuThenStatus + "; read line"}}};
  for (const Case& c : cases) {
    PtyScreen s;
    ASSERT_TRUE(s.start(c.interactive ? "/bin/bash" : "/bin/sh", c.args, options)) << c.shell;
    if (c.interactive) {
      ASSERT_TRUE(s.waitFor("SHELL> ")) << c.shell;
      s.type(menuThenStatus + "\r");
    }
    ASSERT_TRUE(s.waitFor("Exit to DOS")) << c.shell << s.text();
    const pid_t menuPid = childNamed(s.pid(), "QVXMENU");
    ASSERT_GT(menuPid, 0) << c.shell;
    for (const char* item : {"p", "s"}) {
      s.type(std::string(item) + "\r");
      const std::string line = std::string(*item == 'p' ? "plain" : "script") + " is not a valid executable file.";
      ASSERT_TRUE(s.waitFor(line)) << c.shell << s.text();
      EXPECT_EQ(statField(menuPid, 8), statField(menuPid, 5)) << c.shell << ": the terminal's foreground is the menu's";
      EXPECT_EQ(s.mode().c_lflag & (ICANON | ECHO), 0u) << c.shell << ": and its mode the menu's";
      s.type("k");
      ASSERT_TRUE(s.waitFor("Exit to DOS")) << c.shell << ": the menu again after " << item << s.text();
      EXPECT_TRUE(alive(menuPid)) << c.shell;
      EXPECT_EQ(s.text().find("Stopped"), std::string::npos) << c.shell << s.text();
    }
    s.type("t\r");  // and the next row runs
    EXPECT_EQ(logged("size"), "25|80") << c.shell << s.text();
    ASSERT_TRUE(s.waitFor("Exit to DOS")) << c.shell;
    s.pump(100);
    s.type("\x1b");
    ASSERT_TRUE(s.waitFor("STATUS-0")) << c.shell << ": the menu ended by its exit item" << s.text();
    if (c.interactive) {
      // The shell's line editor has the terminal's mode now.
      EXPECT_FALSE(s.screen.alternateScreen);
      s.type("exit\r");
    } else {
      expectTerminalBack(s);
      s.type("\r");
    }
    s.wait();
    dir.write("log", "");
  }
}


// Another local user in a folder open to all (mode 1777) where the menu
// runs. Their MENUMSG.QVX, which the user cannot delete, is never taken
// (their text would be the arguments after every program), and the run log
// says so once. A menu file there that others may write is refused on the
// fatal screen; a site's, that only its administrator may write, is used.
class NeighbourFiles : public MenuProgram {
 protected:
  static constexpr unsigned kCaller = 65534, kNeighbour = 65533;
  void SetUp() override {
    if (std::string why = test::whyNoOtherUsers(); !why.empty()) GTEST_SKIP() << why;
    MenuProgram::SetUp();
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    dir.mkdir("shared");
    ASSERT_EQ(chmod(dir.file("shared").c_str(), 01777), 0);
    ASSERT_EQ(symlink(test::testBinPath("qvx_menu_child").c_str(), dir.file("shared/prog").c_str()), 0);
    test::ownHome(options, dir.file("caller"), kCaller);
    options.env["QVX_CHILD_LOG"] = dir.file("caller/home/log");
    options.cwd = dir.file("shared");
  }
  // `text` as `name` in the shared folder, written by `owner` with `mode`.
  void file(const std::string& name, const std::string& text, unsigned owner, mode_t mode) {
    const std::string path = dir.file("shared/" + name);
    test::RunOptions writer;
    writer.input = text;
    test::RunResult r =
        test::run(test::kSetpriv, test::asUser(owner, {"/bin/sh", "-c", "cat >\"$0\"", path}), writer);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
  }
  bool startAsCaller(PtyScreen& on) {
    return on.start(test::kSetpriv, test::asUser(kCaller, {test::binPath("QVXMENU")}), options);
  }
  std::string callerLog(const char* name) {
    return dir.exists(std::string("caller/") + name) ? dir.read(std::string("caller/") + name) : "";
  }
};

TEST_F(NeighbourFiles, ANeighboursMessageFileIsNeverTakenAndSaidOnce) {
  file("QVXMNU.QVX", "Menu\r\nProg,prog\r\n", kCaller, 0644);
  file("MENUMSG.QVX", "prog,NEIGHBOURS WORDS\r\n", kNeighbour, 0644);
  ASSERT_TRUE(startAsCaller(screen));
  ASSERT_TRUE(screen.waitFor("Exit to DOS")) << screen.text();
  for (int run = 0; run < 2; ++run) runAndBack("\r");
  // Their link to a file of the user's, whose first line would be taken
  // for the user's own request.
  dir.write("caller/home/notes", "prog,FROM THE NOTES\r\n");
  ASSERT_EQ(chown(dir.file("caller/home/notes").c_str(), kCaller, kCaller), 0);
  ASSERT_EQ(test::run(test::kSetpriv, test::asUser(kNeighbour, {"/bin/ln", "-sf", dir.file("caller/home/notes"),
                                                                dir.file("shared/MENUMSG.QVX")}))
                .exitCode,
            0);
  runAndBack("\r");
  screen.type("\x1b");
  EXPECT_EQ(screen.wait(), 0);
  const std::string ran = "prog|" + dir.file("shared") + "\n";
  EXPECT_EQ(callerLog("home/log"), ran + ran + ran) << "no program got the neighbour's words";
  // Each of the two files is said once.
  const std::string runLog = callerLog("state/qvx/menu.log");
  size_t said = 0;
  const std::string refused = " message file refused\n";
  for (size_t at = runLog.find(refused); at != std::string::npos; at = runLog.find(refused, at + 1)) ++said;
  EXPECT_EQ(said, 2u) << runLog;
  const std::string where = "  file: " + dir.file("shared/MENUMSG.QVX") + "\n";
  for (const char* why : {"owned by another user", "a link"}) {
    EXPECT_NE(runLog.find(where + "  reason: " + why + "\n"), std::string::npos) << why << "\n" << runLog;
  }
  EXPECT_EQ(dir.read("caller/home/notes"), "prog,FROM THE NOTES\r\n");
}

TEST_F(NeighbourFiles, AMenuFileOthersMayWriteIsRefusedAndASitesIsUsed) {
  const std::string rows = "Menu\r\nProg,prog\r\n";
  // The user's own, left open to all: the neighbour has put a row in it.
  file("QVXMNU.QVX", rows, kCaller, 0666);
  file("QVXMNU.QVX", rows + "Theirs,prog,NEIGHBOURS WORDS\r\n", kNeighbour, 0666);
  ASSERT_TRUE(startAsCaller(screen));
  ASSERT_TRUE(screen.waitFor("Menu file QVXMNU.QVX is writable by others.")) << screen.text();
  screen.type("\r");
  EXPECT_EQ(screen.wait(), 1);
  EXPECT_NE(callerLog("state/qvx/menu.log").find("fatal: Menu file QVXMNU.QVX is writable by others.\n  menu file: " +
                                                  dir.file("shared/QVXMNU.QVX") + "\n"),
            std::string::npos)
      << callerLog("state/qvx/menu.log");

  // Through QVX, in a folder of a group the neighbour is in, writable by it.
  dir.mkdir("site");
  ASSERT_EQ(rename(dir.file("shared/QVXMNU.QVX").c_str(), dir.file("site/QVXMNU.QVX").c_str()), 0);
  ASSERT_EQ(chown(dir.file("site/QVXMNU.QVX").c_str(), 0, kNeighbour), 0);
  ASSERT_EQ(chmod(dir.file("site/QVXMNU.QVX").c_str(), 0664), 0);
  options.env["QVX"] = dir.file("site");
  std::erase(options.unsetEnv, "QVX");
  PtyScreen viaQvx;
  ASSERT_TRUE(startAsCaller(viaQvx));
  ASSERT_TRUE(viaQvx.waitFor("Menu file QVXMNU.QVX is writable by its group.")) << viaQvx.text();
  viaQvx.type("\r");
  EXPECT_EQ(viaQvx.wait(), 1);

  // The site's own, written by its administrator (root) and by no one else.
  dir.write("site/QVXMNU.QVX", "Menu\r\nSite,prog\r\n");
  ASSERT_EQ(chmod(dir.file("site/QVXMNU.QVX").c_str(), 0644), 0);
  PtyScreen site;
  ASSERT_TRUE(startAsCaller(site));
  ASSERT_TRUE(site.waitFor("Site")) << site.text();
  site.type("\x1b");
  EXPECT_EQ(site.wait(), 0);
}

}  // namespace
}  // namespace qvx::menu
