// Locating files and drives on real directory trees mounted as drives:
// the home directory, the drive mask, diskettes present and absent, each
// search step, and path normalisation.
#include "menu/locate.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/bios/diskette.h"
#include "platform/dos/drives.h"
#include "platform/dos/host_paths.h"
#include "tests/support/test_support.h"

namespace qvx::menu {
namespace {

using test::ScopedCwd;
using test::ScopedEnv;
using test::TempDir;

// Records every diskette call and answers verify with `status`.
struct FakeDiskette : bios::Diskette {
  uint8_t status = bios::kDiskOk;
  std::vector<std::string> calls;
  // Succeeds whatever status says; diskReady goes by the answer of verify alone.
  uint8_t reset(uint8_t drive) override {
    calls.push_back("reset " + std::to_string(drive));
    return bios::kDiskOk;
  }
  uint8_t verify(uint8_t drive, uint8_t head, uint8_t track, uint8_t sector, uint8_t count) override {
    // A call reads as drive, head/track/sector and count, so "verify 0 0/20/4 x1" is one sector on
    // drive 0.
    calls.push_back("verify " + std::to_string(drive) + " " + std::to_string(head) + "/" + std::to_string(track) +
                    "/" + std::to_string(sector) + " x" + std::to_string(count));
    return status;
  }
};

// Gives each test a directory tree whose folders serve as drives. A test writes its files, calls
// setUpDrives, fills in home by setHome or findHomeDir, and then asks locate. Environment changes
// made through set last until TearDown; a ScopedEnv local to a loop lasts for one row of a table.
class LocateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* d : {"a", "b", "c/Work", "d"}) tree.mkdir(d);
    // Unset first, so that values from the environment the tests are started in cannot steer the
    // search. PATH is not among them: a test that depends on it sets it itself.
    for (const char* name : {"QVX", "QVXDRIVES", "QVXDOSVER"}) set(name, nullptr);
  }
  void TearDown() override {
    // A FakeDiskette is a local of the test body and is already gone here, so the pointer to it
    // must not stay installed.
    bios::setDiskette(nullptr);
    cwd.reset();
    while (!env.empty()) env.pop_back();  // the last change is undone first
    // Comes after the environment is undone, so the drives are no longer set up from this test's
    // QVXMOUNT.
    dos::initDrives();
  }
  // Mounts the drives named (each on tree/<letter>) and makes `where` (a
  // folder of the tree) the working directory.
  void setUpDrives(const std::string& letters, const std::string& where = "c/Work") {
    std::string mountList;
    // "AC" becomes "A=<tree>/a;C=<tree>/c;": the drive letter in upper case, its folder in lower
    // case.
    for (char l : letters) mountList += std::string(1, l) + "=" + tree.file(std::string(1, char(l - 'A' + 'a'))) + ";";
    set("QVXMOUNT", mountList.c_str());
    // Emptied first because the assignment below would build the new ScopedCwd before destroying
    // the old one, and the old destructor would then run last.
    cwd.reset();
    cwd = std::make_unique<ScopedCwd>(tree.file(where));
    // Must follow both the mount list and the change of directory. The folder also settles the
    // current drive: "c/Work" makes it C:\Work, "d" the root of D:.
    dos::initDrives();
  }
  // Setting the same name twice stacks two entries, which is why TearDown unwinds them from the
  // back.
  void set(const char* name, const char* value) { env.push_back(std::make_unique<ScopedEnv>(name, value)); }
  // Leaves firstHardDrive alone; a test whose step C needs the second drive sets that field
  // itself.
  void setHome(const char* dir, HomeKind kind) {
    home.homeDir = dir;
    home.homeKind = kind;
  }
  std::string locate(const char* name, const char* steps) {
    // The marker lets the failing branch check that locateFile leaves its output as it was when
    // nothing is found.
    std::string dir = "unchanged";
    if (!locateFile(home, name, steps, dir)) {
      EXPECT_EQ(dir, "unchanged") << name << " " << steps;
      return "not found";
    }
    return dir;
  }

  MenuHome home;
  // Declared before cwd and env, so it is destroyed after them.
  TempDir tree;
  std::unique_ptr<ScopedCwd> cwd;
  std::vector<std::unique_ptr<ScopedEnv>> env;
};

TEST_F(LocateTest, NormalizePath) {
  // Relative rows resolve against C:\Work, while A: and D: stand at their roots. That is why
  // "d:..\x" climbs above the root and "..\X" does not.
  setUpDrives("ACD");
  using enum Normalized;
  struct Case {
    const char* in;
    const char* out;
    Normalized result;
  } cases[] = {
      {".\\", "C:\\Work\\", rewritten},
      {"", "C:\\Work\\", rewritten},
      {"C:\\QUORVEL\\..\\", "C:\\", rewritten},
      {"C:\\QUORVEL\\", "C:\\QUORVEL\\", rewritten},
      {"X.EXE", "C:\\Work\\X.EXE", rewritten},
      {"..\\X", "C:\\X", rewritten},
      {"\\A\\.\\B\\\\C\\F.TXT", "C:\\A\\B\\C\\F.TXT", rewritten},
      {"c:sub\\f", "C:\\Work\\sub\\f", rewritten},
      {"C:/opt/qvx/", "C:\\opt\\qvx\\", rewritten},
      {"C:\\A\\..", "C:\\", rewritten},
      {"A:F", "A:\\F", rewritten},
      {"d:..\\x", "D:\\x", aboveRoot},  // above the root: stays there, with the error
      {"C:\\..\\..\\X", "C:\\X", aboveRoot},
      {"E:\\Y", "E:\\Y", rewritten},  // a drive that is not mounted
  };
  for (const Case& c : cases) {
    // normalizePath rewrites in place, so each row works on its own copy.
    std::string path = c.in;
    EXPECT_EQ(normalizePath(path), c.result) << c.in;
    EXPECT_EQ(path, c.out) << c.in;
  }
  // One backslash and 257 letters make 258 characters, which pass the check on the input; the
  // drive "C:" brings the result to 260, one more than the limit of 259.
  std::string longPath = "\\" + std::string(kPathSize - 3, 'x');
  const std::string deep = longPath;
  EXPECT_EQ(normalizePath(longPath), tooLong) << "a result that does not fit";
  EXPECT_EQ(longPath, deep) << "is left as it was";
  // Already 260 characters, so this one is turned down before any rewriting. The pop_back below
  // makes it 259, the longest path that passes.
  std::string fullPath = "C:\\" + std::string(kPathSize - 3, 'x');
  const std::string given = fullPath;
  EXPECT_EQ(normalizePath(fullPath), tooLong) << "a path that DOS could not hold";
  EXPECT_EQ(fullPath, given);
  fullPath.pop_back();
  EXPECT_EQ(normalizePath(fullPath), rewritten) << "one character less fits";
}

TEST_F(LocateTest, DriveMaskFromQvxdrivesOrTheMachine) {
  struct Case {
    const char* mounts;
    const char* variable;
    // Bit k stands for drive A + k: "cDz!" sets bits 2, 3 and 25, which is 0x0200000C, and the "!"
    // is skipped.
    uint32_t mask;
  } cases[] = {
      {"C", "d", 0x08},
      {"C", "cDz!", 0x0200000C},
      {"C", "123;", 0x04},  // no letters: as if not set
      {"C", nullptr, 0x04},
      {"ACE", nullptr, 0x1D},  // C: to E: (D: too, as DOS counts), and A:
      {"ABC", "", 0x07},
      {"A", nullptr, 0x05},  // DOS reports at least three drives
  };
  for (const Case& c : cases) {
    // The working directory has to lie on a mounted drive, so a row without C: starts in the
    // folder of A:.
    setUpDrives(c.mounts, std::strchr(c.mounts, 'C') != nullptr ? "c/Work" : "a");
    ScopedEnv drives("QVXDRIVES", c.variable);
    EXPECT_EQ(driveMask(), c.mask) << c.mounts << " " << (c.variable ? c.variable : "unset");
  }
}

TEST_F(LocateTest, DiskReadyResetsVerifiesAndRetriesOnlyNotReady) {
  // Mounting both A: and B: makes the machine report two diskette drives; with fewer, diskReady
  // refuses B: before it touches the device.
  setUpDrives("ABC");
  FakeDiskette disk;
  bios::setDiskette(&disk);
  EXPECT_TRUE(diskReady('A'));
  // The closing reset is made after a success as well as after a failure.
  EXPECT_EQ(disk.calls, (std::vector<std::string>{"reset 0", "verify 0 0/20/4 x1", "reset 0"}));

  disk.calls.clear();
  disk.status = bios::kDiskNotReady;
  // Three rounds of reset and verify and the closing reset give seven calls. The lower-case letter
  // is folded to drive 1.
  EXPECT_FALSE(diskReady('b'));
  EXPECT_EQ(disk.calls, (std::vector<std::string>{"reset 1", "verify 1 0/20/4 x1", "reset 1", "verify 1 0/20/4 x1",
                                                  "reset 1", "verify 1 0/20/4 x1", "reset 1"}));

  disk.calls.clear();
  disk.status = 0x80;  // time-out: no retry
  EXPECT_FALSE(diskReady('A'));
  EXPECT_EQ(disk.calls, (std::vector<std::string>{"reset 0", "verify 0 0/20/4 x1", "reset 0"}));

  disk.calls.clear();
  EXPECT_TRUE(diskReady('C'));
  EXPECT_TRUE(diskReady('Z'));
  EXPECT_TRUE(disk.calls.empty()) << "only A: and B: are diskettes";

  setUpDrives("AC");
  // Put in again after the remount, so that the empty call list speaks for the machine with one
  // diskette drive.
  bios::setDiskette(&disk);
  EXPECT_FALSE(diskReady('B')) << "one diskette drive: never asked for as B:";
  EXPECT_TRUE(disk.calls.empty());
}

TEST_F(LocateTest, DiskReadyOnTheHostDrives) {
  // No fake is installed here: the answers come from the mounted folders themselves.
  setUpDrives("ABC");
  EXPECT_TRUE(diskReady('A'));
  EXPECT_TRUE(diskReady('B'));
  // Removing the host folder leaves A: mounted but with nothing behind it. The rmdir succeeds
  // because SetUp made the folder empty.
  ASSERT_EQ(rmdir(tree.file("a").c_str()), 0);  // no disk in A:
  EXPECT_FALSE(diskReady('A'));
}

TEST_F(LocateTest, FindHomeDirFromTheOwnPath) {
  // Only the directories are made. The program file itself need not exist, as findHomeDir works on
  // the text of the path.
  tree.mkdir("c/QUORVEL");
  tree.mkdir("a/menu");
  using enum HomeKind;
  struct Case {
    const char* mounts;
    std::string ownPath;
    const char* drives;
    const char* home;
    HomeKind kind;
    // Comes from the drive mask, not from the home: "d" gives 3, and "ab" has no bit from C: up
    // and gives 0, though the home is still on a hard disk.
    int firstHard;
  } cases[] = {
      {"ACD", tree.file("c/QUORVEL/QVXMENU"), nullptr, "C:\\QUORVEL\\", hardDisk, 2},
      {"ACD", tree.file("c/QUORVEL/QVXMENU"), "d", "C:\\QUORVEL\\", hardDisk, 3},
      {"ACD", tree.file("c/QUORVEL/QVXMENU"), "ab", "C:\\QUORVEL\\", hardDisk, 0},
      {"ACD", tree.file("a/menu/qvxmenu"), nullptr, "A:\\MENU\\", diskette, 2},
      {"ACD", tree.file("a/QVXMENU"), nullptr, "A:\\", diskette, 2},
      {"ACD", "..\\QUORVEL\\QVXMENU", nullptr, "C:\\QUORVEL\\", hardDisk, 2},  // a DOS path, from C:\Work
      {"ACD", "D:QVXMENU", nullptr, "D:\\", hardDisk, 2},
  };
  for (const Case& c : cases) {
    setUpDrives(c.mounts);
    ScopedEnv drives("QVXDRIVES", c.drives);
    // BASENAME.EXE exists nowhere, so a fall back to the search would end in C:\WORK\, which no
    // row expects.
    MenuHome found = findHomeDir("BASENAME.EXE", c.ownPath.c_str());
    EXPECT_EQ(found.homeDir, c.home) << c.ownPath;
    EXPECT_EQ(found.homeKind, c.kind) << c.ownPath;
    EXPECT_EQ(found.firstHardDrive, c.firstHard) << c.ownPath;
  }
}

TEST_F(LocateTest, FindHomeDirTheDos2Way) {
  set("QVXDOSVER", "2.10");
  // Three copies of the program, one for each place the search tries; the cases below move the
  // working directory and PATH so that a later place wins each time.
  tree.write("c/Work/BASENAME.EXE", "");
  tree.write("c/Bin/BASENAME.EXE", "");
  tree.write("b/BASENAME.EXE", "");

  setUpDrives("ABC");
  // The path given is ignored, because the DOS version set above is below 3.
  EXPECT_EQ(findHomeDir("BASENAME.EXE", "C:\\ELSEWHERE\\BASENAME.EXE").homeDir, "C:\\WORK\\")
      << "present in the current directory";

  set("PATH", "C:\\DOS;C:\\BIN");
  // The root of D: holds no copy, so the search goes on to PATH. The result is in upper case
  // because homeDir is folded, although the folder is named "Bin".
  setUpDrives("ABCD", "d");
  EXPECT_EQ(findHomeDir("BASENAME.EXE", nullptr).homeDir, "C:\\BIN\\") << "along PATH";

  set("PATH", nullptr);
  // With A: current, the other diskette root is B:\. That root is tried only when the current
  // drive is A: or B:.
  setUpDrives("ABC", "a");
  MenuHome onB = findHomeDir("BASENAME.EXE", nullptr);
  EXPECT_EQ(onB.homeDir, "B:\\") << "the root of the other diskette drive";
  EXPECT_EQ(onB.homeKind, HomeKind::diskette);

  tree.mkdir("d/Here");
  // The current drive is D:, so no diskette root is tried either, and the last resort is the
  // current directory.
  setUpDrives("ABCD", "d/Here");
  EXPECT_EQ(findHomeDir("NOWHERE.EXE", nullptr).homeDir, "D:\\HERE\\") << "found nowhere: the current directory";
}

TEST_F(LocateTest, TheMenuFileInADataSubdirectoryIsFoundAtStepC) {
  tree.write("c/QUORVEL/DATA/QVXMNU.QVX", "menu");
  setUpDrives("C");
  home = findHomeDir("BASENAME.EXE", tree.file("c/QUORVEL/QVXMENU").c_str());
  EXPECT_EQ(locate("QVXMNU.QVX", "IECABW"), "C:\\QUORVEL\\DATA\\");
  // Step E looks in the home directory alone, not in DATA below it, so without step C nothing
  // reaches the file.
  EXPECT_EQ(locate("QVXMNU.QVX", "IEABW"), "not found");
  EXPECT_EQ(locate("qvxmnu.qvx", "C"), "C:\\QUORVEL\\DATA\\") << "names match without regard to case";
  EXPECT_EQ(locate("DATA", "C"), "not found") << "a directory is not a file";
}

TEST_F(LocateTest, TheMenuFileWhereLinuxKeepsConfigurationAfterTheDosPlaces) {
  setUpDrives("C");
  set("XDG_CONFIG_HOME", tree.file("c/cfg").c_str());
  set("XDG_CONFIG_DIRS", (tree.file("c/sys1") + ":relative:" + tree.file("c/sys2") + "/").c_str());
  // Puts the home at C:\PROG\, from the path alone; the folder holds a file only in the row that
  // writes one there.
  home = findHomeDir("BASENAME.EXE", tree.file("c/Prog/QVXMENU").c_str());
  struct Case {
    // The first file of each row is the one of lowest rank, so a second file shows which place is
    // preferred.
    std::vector<const char*> files;
    const char* found;
  } cases[] = {
      {{"c/sys2/qvx/M.QVX"}, "C:\\sys2\\qvx\\"},
      {{"c/sys2/qvx/M.QVX", "c/sys1/qvx/M.QVX"}, "C:\\sys1\\qvx\\"},
      {{"c/sys1/qvx/M.QVX", "c/cfg/qvx/m.qvx"}, "C:\\cfg\\qvx\\"},
      {{"c/cfg/qvx/M.QVX", "c/Work/M.QVX"}, "C:\\Work\\"},  // the DOS places come first
      {{"c/cfg/qvx/M.QVX", "c/Prog/M.QVX"}, "C:\\PROG\\"},  // beside the program
      {{"c/relative/qvx/M.QVX"}, "not found"},
  };
  for (const Case& c : cases) {
    for (const char* f : c.files) tree.write(f, "menu");
    // locateMenuFile leaves path untouched on failure, so this text survives as the result.
    std::string path = "not found";
    locateMenuFile(home, "M.QVX", path);
    EXPECT_EQ(path, std::string(c.found) + (path == "not found" ? "" : "M.QVX")) << c.files[0];
    // Removed again, or a file from one row would answer the next.
    for (const char* f : c.files) std::remove(tree.file(f).c_str());
  }

  // A name that is a path from a root names its place, nothing else; a
  // relative one is looked for along the steps like a plain name.
  tree.write("c/menus/SALES.QVX", "menu");
  tree.write("c/Work/sub/M.QVX", "menu");
  // The result keeps the spelling of the name given: "sales.qvx" stays in lower case, and
  // "sub/M.QVX" keeps its slash behind the directory found by step W.
  struct Named {
    std::string name;
    const char* found;
  } named[] = {
      {tree.file("c/menus/SALES.QVX"), "C:\\menus\\SALES.QVX"},
      {tree.file("c/menus/sales.qvx"), "C:\\menus\\sales.qvx"},
      {"C:\\menus\\SALES.QVX", "C:\\menus\\SALES.QVX"},
      {"\\menus\\SALES.QVX", "C:\\menus\\SALES.QVX"},
      {tree.file("c/menus/NONE.QVX"), "not found"},
      {"sub/M.QVX", "C:\\Work\\sub/M.QVX"},
  };
  for (const Named& n : named) {
    std::string path = "not found";
    Looked places;
    locateMenuFile(home, n.name, path, &places);
    EXPECT_EQ(path, n.found) << n.name;
    if (n.name[0] == '/') {
      // Holds for the missing NONE.QVX too: a failed absolute name does not fall back to the
      // steps.
      EXPECT_EQ(places.size(), 1u) << n.name;
    }
  }

  // Without XDG_CONFIG_HOME, the home's .config; without XDG_CONFIG_DIRS,
  // /etc/xdg. Every place is looked at in order.
  set("XDG_CONFIG_HOME", nullptr);
  set("XDG_CONFIG_DIRS", nullptr);
  set("HOME", tree.file("c/home").c_str());
  tree.write("c/home/.config/qvx/M.QVX", "menu");
  std::string dir;
  ASSERT_TRUE(locateMenuFile(home, "M.QVX", dir));
  EXPECT_EQ(dir, "C:\\home\\.config\\qvx\\M.QVX");
  // Taken away so that the next search fails and walks through all the places. For that search C:
  // is remounted on the host's root, which puts /etc/xdg on a drive.
  std::remove(tree.file("c/home/.config/qvx/M.QVX").c_str());
  set("QVXMOUNT", ("C=/;D=" + tree.file("c")).c_str());
  dos::initDrives();
  set("HOME", tree.file("c/home").c_str());
  Looked looked;
  EXPECT_FALSE(locateMenuFile(home, "NOSUCH.QVX", dir, &looked));
  // A lower bound, since step C adds places of its own if the host's root has a QUORVEL directory.
  // The checks therefore count from the front and from the back.
  ASSERT_GE(looked.size(), 4u);
  EXPECT_EQ(looked[0], home.homeDir + "NOSUCH.QVX") << "E";
  const std::string& w = looked[looked.size() - 3];
  // Only the last 16 characters are compared, the length of "\Work\NOSUCH.QVX"; what stands before
  // them depends on where the temporary tree lies.
  EXPECT_EQ(w.substr(w.size() - 16), "\\Work\\NOSUCH.QVX") << "W, then the two places of Linux";
  std::string configHome;
  // The tree can be reached through both C: and D: here, so the expected path is asked of the same
  // mapping instead of being spelled out.
  ASSERT_TRUE(dos::hostToDosPath(tree.file("c/home/.config/qvx/NOSUCH.QVX"), configHome));
  EXPECT_EQ(looked[looked.size() - 2], configHome);
  EXPECT_EQ(looked.back(), "C:\\etc\\xdg\\qvx\\NOSUCH.QVX");
}

TEST_F(LocateTest, EachStepOnItsOwn) {
  tree.write("c/QUORVEL/SUB/F.TXT", "");
  tree.write("c/Work/W.TXT", "");
  tree.write("c/Bin/P.TXT", "");
  tree.write("c/Home/E.TXT", "");
  tree.write("c/Other/Nested/I.TXT", "");
  tree.write("d/QUORVEL/D.TXT", "");
  setUpDrives("ABCD");
  set("PATH", (tree.file("c/Nothing") + ":" + tree.file("c/Bin")).c_str());
  set("QVX", "C:\\OTHER");
  setHome("C:\\HOME\\", HomeKind::hardDisk);
  // Drive D:. Step C tries C:\QUORVEL on the home drive first, finds no D.TXT there and goes on to
  // D:\QUORVEL.
  home.firstHardDrive = 3;

  struct Case {
    const char* name;
    const char* steps;
    // The part taken from a variable or from home keeps its own spelling, and a listed
    // subdirectory keeps that of its entry, hence "C:\OTHER\Nested\".
    const char* found;
  } cases[] = {
      {"I.TXT", "I", "C:\\OTHER\\Nested\\"},
      {"E.TXT", "E", "C:\\HOME\\"},
      {"D.TXT", "C", "D:\\QUORVEL\\"},  // on the first hard drive
      {"W.TXT", "W", "C:\\Work\\"},
      {"W.TXT", "P", "C:\\Work\\"},  // P looks in the current directory first
      {"P.TXT", "P", "C:\\Bin\\"},
      {"P.TXT", "W", "not found"},
      {"I.TXT", "P", "not found"},  // P looks along PATH only
      {"E.TXT", "XYZ", "not found"},
      {"E.TXT", "", "not found"},
      {"W.TXT", "EW", "C:\\Work\\"},
      {"E.TXT", "WE", "C:\\HOME\\"},
      {"E.TXT", "AB", "not found"},  // diskette steps need a diskette home
  };
  for (const Case& c : cases) EXPECT_EQ(locate(c.name, c.steps), c.found) << c.name << " " << c.steps;

  // Lies beside SUB, so the two checks show that step C covers the install directory itself and
  // the directories in it.
  tree.write("c/QUORVEL/F2.TXT", "");
  EXPECT_EQ(locate("F2.TXT", "C"), "C:\\QUORVEL\\");
  EXPECT_EQ(locate("F.TXT", "C"), "C:\\QUORVEL\\SUB\\");
}

TEST_F(LocateTest, TheInstallVariableInItsForms) {
  tree.write("c/Qvx/Tools/T.EXE", "");
  tree.write("c/Qvx/ROOT.EXE", "");
  // The current drive is D:, so a hit on C: can only come from the variable.
  setUpDrives("ACD", "d");
  setHome("C:\\", HomeKind::hardDisk);
  struct Case {
    std::string value;
    const char* name;
    const char* found;
  } cases[] = {
      {"C:\\QVX", "ROOT.EXE", "C:\\QVX\\"},
      {"C:\\QVX\\", "T.EXE", "C:\\QVX\\Tools\\"},
      {"c:\\qvx", "T.EXE", "C:\\qvx\\Tools\\"},  // a lower-case drive letter
      {tree.file("c/Qvx"), "T.EXE", "C:\\Qvx\\Tools\\"},  // a host path, from drive D:
      {tree.file("c/Qvx") + "/", "ROOT.EXE", "C:\\Qvx\\"},
      {"C:\\MISSING", "T.EXE", "not found"},
      {"/no/drive/holds/this", "T.EXE", "not found"},
      {"", "T.EXE", "not found"},
  };
  for (const Case& c : cases) {
    ScopedEnv qvx("QVX", c.value.c_str());
    EXPECT_EQ(locate(c.name, "I"), c.found) << c.value;
  }
  ScopedEnv unset("QVX", nullptr);
  EXPECT_EQ(locate("T.EXE", "I"), "not found");
}

TEST_F(LocateTest, QvxdrivesNamesTheDriveOfTheInstallDirectory) {
  // Exists but lacks PROG.EXE, so step C has to pass from the home drive to the first hard drive.
  tree.mkdir("c/QUORVEL");
  tree.write("d/QUORVEL/PROG.EXE", "");
  setUpDrives("ACD");
  set("QVXDRIVES", "d");
  home = findHomeDir("BASENAME.EXE", tree.file("c/QUORVEL/QVXMENU").c_str());
  EXPECT_EQ(home.firstHardDrive, 3);
  EXPECT_EQ(locate("PROG.EXE", "WECABP"), "D:\\QUORVEL\\");
}

TEST_F(LocateTest, ADisketteInstall) {
  tree.write("a/MENU.QVX", "");
  tree.write("b/PROG.EXE", "");
  // A decoy on the hard disk: with a diskette home the steps W, C and P do nothing, so it must not
  // turn up.
  tree.write("c/Work/PROG.EXE", "");

  // Home on A:, two diskette drives: A: then B:, never the hard disk steps.
  setUpDrives("ABC", "a");
  home = findHomeDir("BASENAME.EXE", tree.file("a/QVXMENU").c_str());
  ASSERT_EQ(home.homeKind, HomeKind::diskette);
  EXPECT_EQ(locate("MENU.QVX", "A"), "A:\\");
  EXPECT_EQ(locate("PROG.EXE", "WECABP"), "B:\\");
  EXPECT_EQ(locate("PROG.EXE", "WCP"), "not found");

  // One diskette drive: step B is skipped and B: never asked for.
  setUpDrives("AC", "a");
  FakeDiskette disk;
  bios::setDiskette(&disk);
  home = findHomeDir("BASENAME.EXE", tree.file("a/QVXMENU").c_str());
  EXPECT_EQ(locate("PROG.EXE", "B"), "not found");
  EXPECT_TRUE(disk.calls.empty());
  // Step E answers first, and it reads the home directory without testing the diskette.
  EXPECT_EQ(locate("MENU.QVX", "EA"), "A:\\");

  // An empty drive A: the A step fails quietly after three attempts.
  disk.status = bios::kDiskNotReady;
  disk.calls.clear();
  // MENU.QVX is still in the folder of A:, so it is the drive's answer that stops the step. Three
  // resets, three verifies and the closing reset make the seven calls below.
  EXPECT_EQ(locate("MENU.QVX", "A"), "not found");
  EXPECT_EQ(disk.calls.size(), 7u);
}

TEST_F(LocateTest, SearchPathVarInDosAndHostForms) {
  tree.write("c/Tools/T.EXE", "");
  tree.write("d/Bin/B.EXE", "");
  // C:\Work has no T.EXE or B.EXE. Otherwise searchPathVar would stop at the current directory
  // before reading PATH.
  setUpDrives("ACD");
  struct Case {
    // A ";" or a leading drive with a separator marks the DOS form, so "C:\TOOLS" alone is not
    // split at its colon. In the host form an entry that lies on no mounted drive, such as
    // "/usr/bin", is passed over.
    std::string path;
    const char* name;
    const char* found;
  } cases[] = {
      {"C:\\DOS;C:\\TOOLS", "T.EXE", "C:\\TOOLS\\"},
      {"C:\\TOOLS", "T.EXE", "C:\\TOOLS\\"},  // one DOS entry, no ";"
      {"C:\\DOS;;D:\\BIN\\", "B.EXE", "D:\\BIN\\"},
      {"C:\\\\TOOLS\\\\;", "T.EXE", "C:\\TOOLS\\"},  // doubled separators
      {"D:;C:\\TOOLS", "T.EXE", "C:\\TOOLS\\"},
      {tree.file("d/Bin") + "::" + tree.file("c/Tools"), "T.EXE", "C:\\Tools\\"},
      {"/usr/bin:" + tree.file("d/Bin"), "B.EXE", "D:\\Bin\\"},
      {"", "T.EXE", "not found"},
  };
  for (const Case& c : cases) {
    ScopedEnv path("PATH", c.path.c_str());
    std::string dir;
    bool hit = searchPathVar(c.name, "PATH", dir);
    EXPECT_EQ(hit ? dir : "not found", c.found) << c.path;
  }
  ScopedEnv unset("PATH", nullptr);
  std::string dir;
  EXPECT_FALSE(searchPathVar("T.EXE", "PATH", dir));
}

TEST_F(LocateTest, APathThatDosCouldNotHoldIsPassedOverNeverCut) {
  // "C:\" + 251 letters + "\T.EXE" is one character more than DOS holds.
  const std::string fitting(250, 'f'), overlong(251, 'o');
  // The file really exists in all three directories, so a miss can only be due to the length. With
  // 250 letters the full path has 3 + 250 + 6 = 259 characters and fits.
  for (const std::string& d : {fitting, overlong, std::string("Tools")}) tree.write("c/" + d + "/T.EXE", "");
  setUpDrives("C");
  setHome("C:\\", HomeKind::hardDisk);
  struct Case {
    std::string directory;
    std::string alongPath;  // PATH: the directory, then C:\TOOLS
    std::string viaQvx;     // QVX: the directory
  } cases[] = {
      {"C:\\" + fitting, "C:\\" + fitting + "\\", "C:\\" + fitting + "\\"},
      {"C:\\" + overlong, "C:\\TOOLS\\", "not found"},
  };
  for (const Case& c : cases) {
    ScopedEnv path("PATH", (c.directory + ";C:\\TOOLS").c_str());
    std::string dir;
    // PATH goes on to its next entry after an overlong one, while QVX below names a single
    // directory and has nothing to go on to.
    EXPECT_EQ(searchPathVar("T.EXE", "PATH", dir) ? dir : "not found", c.alongPath) << c.directory.size();
    ScopedEnv qvx("QVX", c.directory.c_str());
    EXPECT_EQ(locate("T.EXE", "I"), c.viaQvx) << c.directory.size();
  }
}

TEST_F(LocateTest, SearchTreeTakesTheFirstListedSubdirectoryAndItsParentToo) {
  // B is created before A, so the expected A shows that the order of the listing decides, not that
  // of creation.
  tree.write("c/Q/B/X.DAT", "");
  tree.write("c/Q/A/X.DAT", "");
  tree.write("c/UP.DAT", "");
  setUpDrives("C");
  std::string dir;
  ASSERT_TRUE(searchTree("C:\\Q\\", "X.DAT", dir));
  EXPECT_EQ(dir, "C:\\Q\\A\\");
  ASSERT_TRUE(searchTree("C:\\Q\\", "UP.DAT", dir)) << "the \"..\" entry is listed too";
  // searchTree returns the directory as it was put together; the ".." is resolved only when
  // locateFile normalises its result.
  EXPECT_EQ(dir, "C:\\Q\\..\\");
  // From the root the file lies two levels down, in Q\A.
  EXPECT_FALSE(searchTree("C:\\", "X.DAT", dir)) << "one level only";
  ASSERT_TRUE(searchTree("C:/Q/", "X.DAT", dir));
  EXPECT_EQ(dir, "C:/Q/A/") << "a separator in the style of the directory";
}

}  // namespace
}  // namespace qvx::menu
