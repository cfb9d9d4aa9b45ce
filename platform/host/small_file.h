// A small file read whole, for a command that knows how large a file of its
// kind can be (casedump and its case files): only a regular file, or what
// comes through standard input, and never more than one byte past that size,
// so a device, a FIFO or a huge file is turned down at once instead of read
// without end.
#pragma once

#include <cstddef>
#include <string>

#include "platform/host/file_kind.h"

namespace qvx::host {

struct SmallFile {
  enum class Outcome {
    read,        // `bytes` holds the whole file, perhaps nothing
    failed,      // the host refused to open, look at or read it: `error` holds errno
    notRegular,  // `kind` tells what it is instead
    terminal,    // standard input is a terminal, where nobody types a file
    tooLarge,    // more than the limit
  };
  Outcome outcome = Outcome::read;
  std::string bytes;
  int error = 0;
  FileKind kind = FileKind::regular;
};

// The file at `path`, at most `limit` bytes. It is opened without waiting (a
// FIFO put in its place answers at once) and looked at as opened, so what
// was checked is what is read.
SmallFile readSmallFile(const std::string& path, size_t limit);

// Standard input, at most `limit` bytes: a pipe or a redirected file of any
// kind is read up to one byte past the limit.
SmallFile readSmallStandardInput(size_t limit);

}  // namespace qvx::host
