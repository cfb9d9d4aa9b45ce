// Writing a file of the user's whole or not at all, for an output a command
// is told to make (casedump --svg OUT): a reader never sees half of it, a
// write that fails leaves what was there, and a name that someone else
// prepared cannot turn the write against another file.
#pragma once

#include <string>

namespace qvx::host {

// Puts `text` at `path`. It is written under a temporary name beside it
// (hidden, made exclusively, so never through a link), synced, and renamed
// into place; on any failure the temporary goes and `path` is as it was.
// What stands at `path` is replaced only when it is a regular file of the
// user's own, which keeps its permissions; a symbolic link (even one to a
// file of the user's), a directory, a device or FIFO, or another user's
// file is left alone. A new file is made as the shell makes one (0666
// less the umask).
//
// False with the cause in `error` (no path, no prefix): "No space left on
// device", "a symbolic link: it is not replaced".
bool writeWholeFile(const std::string& path, const std::string& text, std::string& error);

}  // namespace qvx::host
