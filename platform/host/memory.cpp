// Memory; see memory.h.
#include "platform/host/memory.h"

#include <cstdlib>

#include "platform/host/faults.h"

namespace qvx::host {

// Consults the fault plan first, so a planned failure returns nullptr without reaching calloc.
void* allocateZeroed(size_t size) {
  if (faultNow(FaultOp::allocate)) return nullptr;
  return std::calloc(1, size);
}

}  // namespace qvx::host
