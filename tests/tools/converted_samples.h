// Every sample print file, converted by its converter once for a test
// suite: the case files of each family in a folder of its own, beside the
// earlier ones moved aside to their hexadecimal names.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace qvx::test {

class ConvertedSamples : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();

  static TempDir* dir_;
  static std::vector<std::string> folders_;    // one a family
  static std::vector<std::string> caseFiles_;  // full paths, by folder and name
};

}  // namespace qvx::test
