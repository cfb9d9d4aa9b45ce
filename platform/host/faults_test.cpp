// The fault seam that the host services consult, and the memory behind it.
#include "platform/host/faults.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>

#include "platform/host/memory.h"

namespace qvx::host {
namespace {

TEST(Faults, NthCallOnceOrFromThenOn) {
  planFault(FaultOp::rename, 2, EIO);
  EXPECT_FALSE(faultNow(FaultOp::rename));
  EXPECT_TRUE(faultNow(FaultOp::rename));
  EXPECT_FALSE(faultNow(FaultOp::rename));
  planFault(FaultOp::write, 1, ENOSPC, true);
  EXPECT_TRUE(faultNow(FaultOp::write));
  EXPECT_TRUE(faultNow(FaultOp::write));
  EXPECT_EQ(errno, ENOSPC);
  clearFaults();
  EXPECT_FALSE(faultNow(FaultOp::write));
  void* block = allocateZeroed(16);
  EXPECT_NE(block, nullptr);
  std::free(block);
}

}  // namespace
}  // namespace qvx::host
