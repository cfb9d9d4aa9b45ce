// The names of a directory as its index keeps them: never a name missed
// that is there, nor one claimed that is not, however names come and go.
#include "platform/dos/folder_names.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace qvx::dos {
namespace {

std::string hexName(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "%08x.ADV", 0x6b2c0000 + i);
  return name;
}

TEST(FolderNames, NeverMissesANameThatIsThere) {
  FolderNames names;
  EXPECT_FALSE(names.holdsFolded("C_AUTO_C.ADV"));
  // Spellings that differ in letter case are one name, counted twice.
  names.add("C_AUTO_C.ADV");
  names.add("c_auto_c.adv");
  EXPECT_TRUE(names.holdsFolded("C_Auto_C.Adv"));
  names.remove("C_AUTO_C.ADV");
  EXPECT_TRUE(names.holdsFolded("c_auto_c.ADV"));
  names.remove("c_auto_c.adv");
  EXPECT_FALSE(names.holdsFolded("C_AUTO_C.ADV"));

  // A converter's churn: every case file is a temporary name made and
  // renamed, and an earlier case file moved aside to a name of its own.
  constexpr int kCases = 20000;
  for (int i = 0; i < kCases; ++i) {
    names.add(".C_AUTO_C.ADV~qvx42");
    names.remove(".C_AUTO_C.ADV~qvx42");
    names.add(hexName(i));
    if (i % 3 == 0) names.remove(hexName(i / 3));
  }
  // Removed: hexName(0) to hexName((kCases - 1) / 3).
  int held = 0, falseClaims = 0;
  for (int i = 0; i < kCases; ++i) {
    if (i > (kCases - 1) / 3) {
      ++held;
      EXPECT_TRUE(names.holdsFolded(hexName(i))) << hexName(i);
    }
    if (names.holdsFolded("X" + hexName(i))) ++falseClaims;
  }
  EXPECT_EQ(names.size(), static_cast<size_t>(held));
  EXPECT_FALSE(names.holdsFolded(".C_AUTO_C.ADV~qvx42"));
  EXPECT_EQ(falseClaims, 0) << "of " << kCases << " names that are not there";
}

}  // namespace
}  // namespace qvx::dos
