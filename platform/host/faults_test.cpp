// The fault seam that the host services consult, and the memory behind it.
#include "platform/host/faults.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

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

TEST(Faults, TypedMemoryComesClearedAndIsRefusedWhenPlanned) {
  struct Block {
    int values[64];
  };
  std::unique_ptr<Block> block = allocateCleared<Block>();
  ASSERT_NE(block, nullptr);
  for (int v : block->values) EXPECT_EQ(v, 0);
  planFault(FaultOp::allocate, 1, ENOMEM);
  EXPECT_EQ(allocateCleared<Block>(), nullptr);
  EXPECT_EQ(errno, ENOMEM);
  EXPECT_NE(allocateCleared<Block>(), nullptr);
  clearFaults();
}

}  // namespace
}  // namespace qvx::host
