// Memory for the programs, behind the fault seam (faults.h) so that tests
// can refuse it.
#pragma once

#include <cstddef>

namespace qvx::host {

// Zero-filled memory that the program keeps to its end; nullptr when it
// cannot be had (or a fault is planned).
void* allocateZeroed(size_t size);

}  // namespace qvx::host
