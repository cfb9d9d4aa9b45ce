// How many columns the terminal that a stream writes to has, for output
// laid out to its width.
#pragma once

#include <cstddef>
#include <cstdio>

namespace qvx::host {

// 0 when `stream` writes to no terminal, or to one that tells no width.
size_t terminalColumns(FILE* stream);

}  // namespace qvx::host
