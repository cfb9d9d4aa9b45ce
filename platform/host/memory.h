// Memory for the programs, behind the fault seam (faults.h) so that tests
// can refuse it.
#pragma once

#include <cstddef>
#include <memory>
#include <new>

#include "platform/host/faults.h"

namespace qvx::host {

// Zero-filled memory that the program keeps to its end; nullptr when it
// cannot be had (or a fault is planned).
void* allocateZeroed(size_t size);

// One T, value-initialised (all zero for a plain structure), owned by the
// caller; nullptr when it cannot be had (or a fault is planned).
template <typename T>
std::unique_ptr<T> allocateCleared() {
  if (faultNow(FaultOp::allocate)) return nullptr;
  return std::unique_ptr<T>(new (std::nothrow) T());
}

}  // namespace qvx::host
