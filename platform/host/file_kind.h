// What kind of file stands at a path, for commands that take files and
// directories alike on their command line.
#pragma once

#include <string>
#include <sys/types.h>

namespace qvx::host {

enum class FileKind { regular, directory, fifo, characterDevice, blockDevice, socket, other };

// The kind that a file mode (st_mode) tells.
FileKind kindOfMode(mode_t mode);

// What `path` names, a link followed to what it names; false (errno set)
// when nothing can be found there.
bool fileKindAt(const std::string& path, FileKind& kind);

}  // namespace qvx::host
