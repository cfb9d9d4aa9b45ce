// The lexical path rules as tables: every function over the same kinds of
// path (DOS style, Linux style, drive-relative, bare names, odd text).
#include "platform/dos/dos_path.h"

#include <gtest/gtest.h>

#include <string>

namespace qvx::dos {
namespace {

// Runs the path functions over tables of literal inputs and expected results; the table checks
// print the row's path on failure, so the failing row can be told. The functions depend on their
// arguments alone, so rows need no set-up and their order does not matter. Splitting, separator
// choice and normalizing all go through the drive check, so a change to pathDrive can fail several
// of these tests at once.
TEST(DosPath, DrivesAreALetterAndAColon) {
  struct Case {
    const char* path;
    int drive;
  } cases[] = {
      {"C:\\IN\\", 2}, {"c:\\in", 2}, {"A:", 0}, {"z:X", 25}, {"C", -1},      {"", -1},
      {"1:X", -1},     {"::", -1},    {"\\C:", -1}, {"/home/a:b", -1}, {"\xC7:", -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pathDrive(c.path), c.drive) << c.path;
    // Drive 0 is a valid drive: "A:" must give true here, so the expectation tests for >= 0 and
    // not for a nonzero number.
    EXPECT_EQ(hasDrive(c.path), c.drive >= 0) << c.path;
  }
}

// directoryPart is checked beside the split because it is cut by the lengths of the drive and the
// directory: for "C:\IN\WPUL0001" that is 2 + 4 = 6 characters, "C:\IN\".
TEST(DosPath, SplitsIntoDriveDirectoryAndName) {
  struct Case {
    const char* path;
    const char* drive;
    const char* directory;
    const char* name;
    const char* directoryPart;
  } cases[] = {
      {"C:\\IN\\WPUL0001", "C:", "\\IN\\", "WPUL0001", "C:\\IN\\"},
      {"C:\\IN\\", "C:", "\\IN\\", "", "C:\\IN\\"},
      {"A:WPUL0001", "A:", "", "WPUL0001", "A:"},
      {"A:", "A:", "", "", "A:"},
      {"/home/agent/in/WL01.TXT", "", "/home/agent/in/", "WL01.TXT", "/home/agent/in/"},
      {"in/sub\\x", "", "in/sub\\", "x", "in/sub\\"},
      {"WPUL0001", "", "", "WPUL0001", ""},
      {"", "", "", "", ""},
      {"1:X", "", "", "1:X", ""},  // no drive: a digit is no letter
      {"..", "", "", "..", ""},
      {"C:\\", "C:", "\\", "", "C:\\"},
  };
  for (const Case& c : cases) {
    PathParts parts = splitPath(c.path);
    EXPECT_EQ(parts.drive, c.drive) << c.path;
    EXPECT_EQ(parts.directory, c.directory) << c.path;
    EXPECT_EQ(parts.name, c.name) << c.path;
    EXPECT_EQ(directoryPart(c.path), c.directoryPart) << c.path;
  }
}

// The two separator columns can disagree: "cases" holds no separator, so separatorFor gives "\",
// while withFinalSeparator finds no DOS style in it and appends "/".
TEST(DosPath, SeparatorsFollowTheStyleOfThePath) {
  struct Case {
    const char* path;
    bool dosStyle;
    char separatorFor;
    const char* withFinalSeparator;
  } cases[] = {
      {"C:\\CASES", true, '\\', "C:\\CASES\\"},
      {"C:\\CASES\\", true, '\\', "C:\\CASES\\"},
      {"c:in", true, '\\', "c:in\\"},
      {"C:/cases", true, '/', "C:/cases/"},  // a drive written with "/" keeps it
      {"A:", true, '\\', "A:"},
      {"/home/agent/cases", false, '/', "/home/agent/cases/"},
      {"/home/agent/cases/", false, '/', "/home/agent/cases/"},
      {"cases", false, '\\', "cases/"},  // a bare name is a Linux path
      {"in\\sub", true, '\\', "in\\sub\\"},
      {"mixed/a\\b", true, '\\', "mixed/a\\b\\"},
      {"", false, '\\', ""},
      {"name:", false, '\\', "name:"},  // a last ":" ends a directory, as DOS tests it
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isDosStylePath(c.path), c.dosStyle) << c.path;
    EXPECT_EQ(separatorFor(c.path), c.separatorFor) << c.path;
    EXPECT_EQ(withFinalSeparator(c.path), c.withFinalSeparator) << c.path;
  }
  // Whichever separator comes last counts: "/" at index 4 wins over "\" at 2. The colon after a
  // drive is not a separator, so the second path has none.
  EXPECT_EQ(lastSeparator("C:\\A/B"), 4u);
  EXPECT_EQ(lastSeparator("C:NAME"), std::string_view::npos);
}

// In the row that climbs too far, the first ".." removes IN, the next two find nothing to remove
// and make the result false, and OUT is still added.
TEST(DosPath, AppliesDotsAgainstTheCurrentDirectory) {
  struct Case {
    const char* path;
    const char* current;
    const char* components;  // joined with "|"
    bool withinRoot;
  } cases[] = {
      {"SUB", "IN", "IN|SUB", true},
      {"\\SUB", "IN", "SUB", true},
      {"/a//b/./c/", "", "a|b|c", true},
      {"..\\OUT", "IN\\X", "IN|OUT", true},
      {"..\\..\\..\\OUT", "IN", "OUT", false},  // the root stays the root
      {".", "IN", "IN", true},
      {"", "IN", "IN", true},
      {"\\", "IN", "", true},
  };
  for (const Case& c : cases) {
    // Built anew for each row, since applyPath changes the list in place.
    PathComponents components = componentsOf(c.current);
    EXPECT_EQ(applyPath(c.path, components), c.withinRoot) << c.path;
    std::string joined;
    for (const std::string& part : components) joined += (joined.empty() ? "" : "|") + part;
    EXPECT_EQ(joined, c.components) << c.path;
  }
}

// The current directory is taken to be that of the path's own drive: "d:menu\QVXMNU.QVX" lands
// under D:\DEMO although the drive argument is 'C'. From A, "..\..\X" removes A, then sets
// aboveRoot at the second "..", and still gives "C:\X".
TEST(DosPath, NormalizesToTheFullDosForm) {
  struct Case {
    const char* path;
    char drive;
    const char* current;
    const char* normal;
    bool aboveRoot;
  } cases[] = {
      {"QVXMNU.QVX", 'C', "QUORVEL", "C:\\QUORVEL\\QVXMNU.QVX", false},
      {"d:menu\\QVXMNU.QVX", 'C', "DEMO", "D:\\DEMO\\menu\\QVXMNU.QVX", false},
      {"\\\\BIN//VANTORCONV", 'C', "X", "C:\\BIN\\VANTORCONV", false},
      {"..\\BIN\\", 'C', "A\\B", "C:\\A\\BIN\\", false},
      {"..", 'C', "A\\B", "C:\\A\\", false},
      {".", 'C', "A", "C:\\A\\", false},
      {"C:", 'D', "", "C:\\", false},
      {"", 'c', "", "C:\\", false},
      {"..\\..\\X", 'C', "A", "C:\\X", true},
      {"a:\\.\\name.", 'C', "", "A:\\name.", false},
  };
  for (const Case& c : cases) {
    NormalPath n = normalizePath(c.path, c.drive, c.current);
    EXPECT_EQ(n.path, c.normal) << c.path;
    EXPECT_EQ(n.aboveRoot, c.aboveRoot) << c.path;
  }
}

}  // namespace
}  // namespace qvx::dos
