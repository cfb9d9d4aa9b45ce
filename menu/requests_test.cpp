// Requests that started programs leave: the mailbox and the message file,
// which row they run and with what, the Agent Kits box and the "wrapx.exe"
// rule, and the mailbox file itself; menureq from the outside.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "menu/main_menu.h"
#include "menu/session.h"
#include "menu/menu_table.h"
#include "menu/requests.h"
#include "menu/run_item.h"
#include "platform/dos/mailbox.h"
#include "menu/menu_fixture_test.h"

namespace qvx::menu::menutest {
namespace {

using AgentKits = MenuTest;

// Fixture for whole runs of the menu with real child programs. The mailbox is installed for each
// test and taken away again, so a request left by one test can't start a row in the next.
class Requests : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    ASSERT_TRUE(dos::installMailbox());
    // "wrapx.exe" and "WRAPX.EXE" are separate programs here, so the run log shows which letter
    // case was matched.
    for (const char* name : {"start", "pwl.exe", "wrapx.exe", "WRAPX.EXE", "other", "tail"}) child("", name);
  }
  void TearDown() override {
    dos::removeMailbox();
    MenuTest::TearDown();
  }
  // The mailbox's text as takeRequest would see it. With no request waiting it is the bare
  // signature "QVXMENU", which the tests below compare against.
  std::string mailbox() {
    uint8_t bytes[dos::kMailboxSize];
    EXPECT_TRUE(dos::readMailbox(bytes));
    return dos::mailboxText(bytes, sizeof bytes);
  }
  // Runs the menu: Enter on the first item, then whatever `more` presses.
  void runFirstItem(std::vector<std::string> more = {}) {
    // Enter has to come before `more`: the later keys go to whatever is shown once the first item
    // has run, be it the menu again or the Agent Kits box.
    more.insert(more.begin(), kEnter);
    script(more);
    runMenu(session);
  }
};

TEST_F(AgentKits, TheBoxAndItsChoices) {
  struct Case {
    std::vector<const char*> presses;
    // With two choices, Up from the first wraps round to the second, so Up and Down both give 1.
    int choice;
  } cases[] = {{{kEnter}, 0}, {{kDown, kEnter}, 1}, {{kUp, kEnter}, 1}, {{kEsc}, -1}};
  for (const Case& c : cases) {
    script(std::vector<std::string>(c.presses.begin(), c.presses.end()));
    EXPECT_EQ(kitChoice(session), c.choice);
    // The first page seen is the box before any key has acted on it, so the bar is on the first
    // choice in all four cases.
    const bios::VideoPage& page = console.seen.at(0);
    EXPECT_EQ(text(page, 8, 30, 20), "\xC9" + std::string(18, '\xCD') + "\xBB") << dump(page);
    EXPECT_EQ(text(page, 9, 30, 20), "\xBA    Agent Kits    \xBA");
    // 0x1B already has the 0x08 bit set, so the value is 0x1B: bright cyan on blue. The chosen row
    // below, 0x31, is blue on cyan.
    EXPECT_TRUE(allAttr(page, 9, 31, 18, 0x1B | 0x08));
    EXPECT_EQ(text(page, 10, 30, 20), "\xC7" + std::string(18, '\xC4') + "\xB6");
    EXPECT_EQ(text(page, 11, 30, 20), "\xBA Finale Toolchest \xBA") << "the frame is kept beside the list";
    EXPECT_EQ(text(page, 12, 30, 20), "\xBA Pitchwel         \xBA");
    EXPECT_TRUE(allAttr(page, 11, 31, 18, 0x31));
    EXPECT_EQ(text(page, 13, 30, 20), "\xC8" + std::string(18, '\xCD') + "\xBC");
    EXPECT_EQ(text(10, 30, 20), std::string(20, ' ')) << "the screen is cleared afterwards";
  }
}

TEST_F(Requests, AMailboxRequestRunsTheRowThatNamesItsProgram) {
  // The `~` in a "+request:" argument becomes the request's comma. The name "pwl.exe" is found
  // inside "C:pwl.exe", and runItem puts the row's own "-p" before the request's text, giving "-p
  // SMITH J", which the program receives as three arguments.
  loadMenu("Menu\nStart,start,\"+request:pwl.exe~SMITH J\"\nProposals,C:pwl.exe,-p\n");
  runFirstItem();
  EXPECT_EQ(ran(), (std::vector<std::string>{"start|+request:pwl.exe~SMITH J", "pwl.exe|-p|SMITH|J"}));
  EXPECT_EQ(mailbox(), "QVXMENU") << "the mailbox begins with the signature again";
}

TEST_F(Requests, TheMessageFileIsReadOnceAndTheMailboxComesFirst) {
  loadMenu("Menu\nStart,start,+msgfile:other~FROM-FILE\nBoth,start,+msgfile:other~FROM-FILE +request:pwl.exe\n"
           "Proposals,pwl.exe\nOther,other\n");
  runFirstItem();
  EXPECT_EQ(ran(), (std::vector<std::string>{"start|+msgfile:other~FROM-FILE", "other|FROM-FILE"}));
  EXPECT_FALSE(dir.exists("MENUMSG.QVX")) << "deleted once read";

  // The log is emptied so that the second run counts from zero: start and other for the first
  // item, then start and pwl.exe for Both, four entries in all.
  dir.write("log", "");
  runFirstItem({kDown, kEnter});  // Start again, then Both
  std::vector<std::string> both = ran();
  ASSERT_EQ(both.size(), 4u);
  EXPECT_EQ(both[3], "pwl.exe") << "the mailbox request wins";
  // takeRequest looks for the message file only when the mailbox holds no request, so the file
  // that Both wrote is neither read nor deleted.
  EXPECT_TRUE(dir.exists("MENUMSG.QVX")) << "and the file stays for a later time";
}

// A message file that cannot be deleted is taken once, said in the run log,
// and taken again only when a program writes it anew.
TEST_F(Requests, AMessageFileThatCannotBeDeletedIsTakenOnce) {
  // The writer runs in the current directory, where the file is.
  child("work", "writer");
  loadMenu("Menu\nStart,start\nRewrite,writer,+msgfile:other~AGAIN\nOther,other\n");
  dir.write("work/MENUMSG.QVX", "other,ONCE\r\n");
  test::UndeletableEntries locked(dir.file("work"));
  if (!locked.active()) GTEST_SKIP() << "cannot make a directory keep its entries here";
  // All three runs share one session, whose messageFileKept remembers the version already taken.
  // The first run takes ONCE and fails to delete the file; the other two find the same version and
  // stop before reading it, so only "start" is added.
  for (int i = 0; i < 3; ++i) runFirstItem();
  EXPECT_EQ(ran(), (std::vector<std::string>{"start", "other|ONCE", "start", "start"}));
  const std::string runLog = this->runLog();
  const size_t said = runLog.find(" message file not deleted\n");
  ASSERT_NE(said, std::string::npos) << runLog;
  EXPECT_EQ(runLog.find(" message file not deleted\n", said + 1), std::string::npos) << "said once" << runLog;
  EXPECT_NE(runLog.find("  file: " + dir.file("work/MENUMSG.QVX") + "\n"), std::string::npos) << runLog;

  dir.write("log", "");
  // Start finds the version already taken and leads to nothing. The writer then changes the file,
  // its version no longer equals messageFileKept, and the request in it is taken.
  runFirstItem({kDown, kEnter});  // Start, then Rewrite, whose program writes the file anew
  EXPECT_EQ(ran(), (std::vector<std::string>{"start", "writer|+msgfile:other~AGAIN", "other|AGAIN"}));
  // The directory is still locked, so the rewritten file could not be deleted either and is still
  // listed.
  EXPECT_EQ(dir.list("work"), (std::vector<std::string>{"MENUMSG.QVX", "writer"}));
}

TEST_F(Requests, AUtf8MessageFileIsReadByCharacters) {
  loadMenu("Menu\nStart,start\nProposals,pwl.exe\n");
  dir.write("MENUMSG.QVX", "\xEF\xBB\xBFpwl.exe,M\xC3\xBCller\r\n");  // with a byte order mark
  runFirstItem();
  EXPECT_EQ(ran().back(), "pwl.exe|M\xC3\xBCller") << "the text is handed on as it was written";

  std::string wide;
  for (int i = 0; i < 80; ++i) wide += "\xC3\xBC";
  dir.write("log", "");
  dir.write("MENUMSG.QVX", "pwl.exe," + wide + "\r\n");
  runFirstItem();
  // The line limit of 79 counts characters, not bytes. "pwl.exe," uses 8 of them, which leaves 71
  // of the 80 two-byte letters, or 142 bytes.
  EXPECT_EQ(ran().back(), "pwl.exe|" + wide.substr(0, 2 * (79 - 8))) << "79 characters, none cut in two";
}

TEST_F(Requests, RequestsThatNameNoRowDoNothing) {
  // "~start" is a request with nothing before its comma. findRowByProgram must turn the empty name
  // away itself, because an empty text would be found in the first row that has a program.
  for (const char* request : {"nothere.exe~x", "~start", ""}) {
    dir.write("log", "");
    loadMenu(std::string("Menu\nStart,start,\"+request:") + request + "\"\n");
    runFirstItem();
    EXPECT_EQ(ran().size(), 1u) << request;
    EXPECT_EQ(console.seen.size(), 2u) << "nothing shown between the two menus";
  }
}

TEST_F(Requests, TheWrapxRuleAndTheAgentKitsBox) {
  const std::string start = "Start,start,+request:wrapx.exe~CASE7\n";
  // The only "wrapx" here is in Start's arguments. findRowByProgram searches the program field
  // alone, so there is no wrapx row, and the request goes to pwl.exe without the box being shown.
  loadMenu("Menu\n" + start + "Proposals,pwl.exe\n");
  runFirstItem();
  EXPECT_EQ(ran().back(), "pwl.exe|CASE7") << "no wrapx row: redirected to pwl.exe";

  struct Case {
    std::vector<std::string> keys;
    // Esc makes kitChoice return -1, which empties the request, so the last program in the log is
    // still Start's own.
    const char* ran;
  } cases[] = {{{kEnter}, "wrapx.exe|CASE7"}, {{kDown, kEnter}, "pwl.exe|CASE7"}, {{kEsc}, "start|+request:wrapx.exe~CASE7"}};
  for (const Case& c : cases) {
    dir.write("log", "");
    loadMenu("Menu\n" + start + "Proposals,pwl.exe\nKits,wrapx.exe\n");
    runFirstItem(c.keys);
    EXPECT_EQ(ran().back(), c.ran);
    // Page 0 is the menu that took the first Enter; page 1 is the box, before the case's keys
    // reach it.
    EXPECT_EQ(text(console.seen.at(1), 9, 31, 18), "    Agent Kits    ") << dump(console.seen.at(1));
  }

  dir.write("log", "");
  loadMenu("Menu\nStart,start,+request:WRAPX.EXE~UP\nProposals,pwl.exe\nKits,wrapx.exe\nUpper,WRAPX.EXE\n");
  runFirstItem();
  EXPECT_EQ(ran().back(), "WRAPX.EXE|UP") << "upper case: not rewritten, and matched as written";
}

TEST_F(Requests, AContinuationRowRunsWithTheRowsAfterIt) {
  // The request names a continuation row, and runItem begins right there, so pwl.exe above it is
  // not run. "other" has no arguments of its own and uses up the X, which leaves none for tail.
  // After has a title, and that ends the run.
  loadMenu("Menu\nStart,start,+request:other~X\nGroup,pwl.exe\n,other\n,tail\nAfter,start\n");
  runFirstItem();
  EXPECT_EQ(ran(), (std::vector<std::string>{"start|+request:other~X", "other|X", "tail"}));
}

TEST_F(Requests, ARequestFromARequestedProgramWaitsForTheNextItem) {
  loadMenu("Menu\nStart,start,+request:pwl.exe\nProposals,pwl.exe,+request:other\nOther,other\nQuiet,tail\n");
  runFirstItem({kDown, kDown, kDown, kEnter});  // Start, then Quiet
  // takeRequest resets the mailbox before it runs the row, so what pwl.exe leaves there is not
  // wiped. It also takes one request per call, so "other" stays in the mailbox until Quiet's
  // program has ended.
  EXPECT_EQ(ran(), (std::vector<std::string>{"start|+request:pwl.exe", "pwl.exe|+request:other", "tail", "other"}))
      << "other waits until an item chosen from the menu has run";
  EXPECT_EQ(mailbox(), "QVXMENU");
}

TEST_F(Requests, TheMailboxIsPrivateAndItsTextNeverRunsPastItsEnd) {
  const std::string path = dos::mailboxPath();
  struct stat st;
  ASSERT_EQ(lstat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(std::string(std::getenv("QVXINT60")), path);

  std::string error;
  // 64 bytes fill the mailbox exactly and leave no room for a terminator, so the reader has to
  // stop at the size it is given.
  std::string full(64, 'p');
  ASSERT_TRUE(dos::leaveRequest(full, error)) << error;
  EXPECT_EQ(mailbox(), full) << "64 characters and no zero byte";
  EXPECT_FALSE(dos::leaveRequest(full + "q", error));
  EXPECT_EQ(mailbox(), full) << "a request that does not fit leaves the mailbox as it was";
  dos::resetMailbox();

  // A link put in the mailbox's place is never written through, and the
  // menu's own file is what it reads.
  dir.write("victim", "keep");
  ASSERT_EQ(unlink(path.c_str()), 0);
  ASSERT_EQ(symlink(dir.file("victim").c_str(), path.c_str()), 0);
  EXPECT_FALSE(dos::leaveRequest("pwl.exe", error));
  EXPECT_EQ(mailbox(), "QVXMENU");
  dos::resetMailbox();
  EXPECT_EQ(dir.read("victim"), "keep");
  dos::removeMailbox();
  EXPECT_EQ(dir.read("victim"), "keep");
  // lstat does not follow links, so its failure shows that the link itself is gone, while the file
  // it pointed to was left alone. TearDown calls removeMailbox once more after this.
  EXPECT_NE(lstat(path.c_str(), &st), 0);
  EXPECT_EQ(std::getenv("QVXINT60"), nullptr) << "the variable as it was before the menu";
}

TEST_F(Requests, TheBlockIsWrittenBackAfterAProgramCutItShort) {
  const std::string path = dos::mailboxPath();
  std::string error;
  // The block is 76 bytes: 4 in front, the 64 of the mailbox, and 8 of signature at the end. In
  // the last case 4 zeros, the 9 characters of "pwl.exe,X", 55 zeros and the 8 of "garbage!" make
  // up the full size, so the request is whole and only the signature needs restoring.
  struct Damage {
    const char* what;
    std::string bytes;  // the file as the program left it
    const char* request;
  } damages[] = {
      {"cut to nothing", "", "QVXMENU"},
      {"cut inside the mailbox", std::string(4, '\0') + "pwl.e", "QVXMENU"},
      {"signature written over", std::string(4, '\0') + "pwl.exe,X" + std::string(55, '\0') + "garbage!", "pwl.exe,X"},
  };
  for (const Damage& d : damages) {
    test::writeFile(path, d.bytes);  // through another descriptor, as a program would
    // startProgram makes the same call after each program, before the menu looks for a request.
    dos::rewriteMailboxBlock();
    EXPECT_EQ(mailbox(), d.request) << d.what << ": the request, if whole, is kept";
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 76) << d.what;
    dos::resetMailbox();
    // A restored block has to be usable as well as the right size: leaveRequest must accept it as
    // a mailbox again.
    EXPECT_TRUE(dos::leaveRequest("other,1", error)) << d.what << ": " << error;
    EXPECT_EQ(mailbox(), "other,1");
    dos::resetMailbox();
  }
}

TEST_F(Requests, WhatAKilledMenuLeftIsRemovedByTheNext) {
  // SetUp's mailbox goes first, so that the install below makes a new one in the directory
  // XDG_RUNTIME_DIR now names.
  dos::removeMailbox();
  test::TempDir runtime;
  ASSERT_EQ(chmod(runtime.path().c_str(), 0700), 0);
  test::ScopedEnv xdg("XDG_RUNTIME_DIR", runtime.path().c_str());
  // Counts up to a process number that is not in use. Only ESRCH proves that; kill can also fail
  // with EPERM for a process that does exist.
  long gone = 4000000;
  while (kill(static_cast<pid_t>(gone), 0) == 0 || errno != ESRCH) ++gone;
  const std::string stale = "qvxmenu-" + std::to_string(gone) + "-abcdef";
  // The test's parent is sure to be running. Nobody holds a lock on this block, so its process
  // number alone must keep it.
  const std::string alive = "qvxmenu-" + std::to_string(getppid()) + "-abcdef";
  // A running menu in another PID namespace: its process is not seen from
  // here, but it holds the lock on its block.
  const std::string elsewhere = "qvxmenu-" + std::to_string(gone) + "-ghijkl";
  runtime.write(stale, std::string(76, '\0'));
  runtime.write(alive, std::string(76, '\0'));
  runtime.write(elsewhere, std::string(76, '\0'));
  runtime.write("qvxmenu-notes.txt", "keep");
  const int held = open(runtime.file(elsewhere).c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  // A flock belongs to the open file, not to the process, so this one also stands against
  // installMailbox in the same process. The block's process number is unused, which leaves the
  // lock as the only thing that keeps it.
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  ASSERT_TRUE(dos::installMailbox());
  EXPECT_FALSE(runtime.exists(stale));
  EXPECT_TRUE(runtime.exists(alive)) << "a running menu's block stays";
  EXPECT_TRUE(runtime.exists(elsewhere)) << "a block whose lock is held stays";
  EXPECT_TRUE(runtime.exists("qvxmenu-notes.txt"));
  // And this menu holds the lock on its own.
  const int mine = open(dos::mailboxPath().c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(mine, 0);
  // LOCK_NB makes the call fail at once instead of waiting for a lock that this same process
  // holds.
  EXPECT_NE(flock(mine, LOCK_EX | LOCK_NB), 0);
  close(mine);
  close(held);
  // rfind with position 0 tests only the beginning of the path: the runtime directory, then this
  // process's number. The ending is left open.
  EXPECT_EQ(dos::mailboxPath().rfind(runtime.file("qvxmenu-" + std::to_string(getpid()) + "-"), 0), 0u);
}

TEST_F(Requests, MenureqLeavesRequestsAndRefusesWhatIsNoMailbox) {
  test::RunResult ok = test::run(test::binPath("menureq"), {"pwl.exe", "SMITH", "J"});
  EXPECT_EQ(ok.exitCode, 0) << ok.err;
  // menureq puts a comma after the program name and joins the remaining arguments with blanks.
  EXPECT_EQ(mailbox(), "pwl.exe,SMITH J");
  dos::resetMailbox();

  // The file has the exact size of a real block, so menureq has to refuse it for its contents.
  dir.write("notabox", std::string(76, 'x'));
  struct Case {
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    std::vector<std::string> unset;
    const char* says;
  } cases[] = {
      {{"pwl.exe", std::string(60, 'x')}, {}, {}, "64"},
      {{"pwl.exe"}, {}, {"QVXINT60"}, "QVXINT60 is not set"},
      {{"pwl.exe"}, {{"QVXINT60", dir.file("missing")}}, {}, "No such file or directory"},
      {{"pwl.exe"}, {{"QVXINT60", dir.file("notabox")}}, {}, "not the mailbox of a running menu"},
  };
  for (const Case& c : cases) {
    test::RunOptions options;
    options.env = c.env;
    options.unsetEnv = c.unset;
    test::RunResult r = test::run(test::binPath("menureq"), c.args, options);
    EXPECT_EQ(r.exitCode, 1) << c.says;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(mailbox(), "QVXMENU");
  }
  EXPECT_EQ(dir.read("notabox"), std::string(76, 'x'));
  // Exit code 2 is for a call without arguments, unlike the 1 for a request that could not be
  // left.
  EXPECT_EQ(test::run(test::binPath("menureq"), {}).exitCode, 2);
  EXPECT_EQ(test::run(test::binPath("menureq"), {"--help"}).exitCode, 0);
}

}  // namespace
}  // namespace qvx::menu::menutest
