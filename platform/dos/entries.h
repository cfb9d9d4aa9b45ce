// What a DOS path names, and the changes of entries: delete, and a rename
// that never replaces. Failures return false with errno set, so strerror gives the
// standard message ("No such file or directory", "No space left on device").
#pragma once

namespace qvx::dos {

// True when the path names a directory (through a link too); otherwise false
// with errno ENOENT or ENOTDIR.
[[nodiscard]] bool directoryExists(const char* dosPath);

// What a path names, looking at a symbolic link itself, not where it points.
enum class EntryKind { none, directory, other };
EntryKind entryKind(const char* dosPath);

[[nodiscard]] bool deleteFile(const char* dosPath);
// Renames without ever replacing: an existing target fails with EACCES
// ("Permission denied"), as DOS reports it.
[[nodiscard]] bool renameFile(const char* fromDosPath, const char* toDosPath);
// True when the path names an existing host entry of any kind.
[[nodiscard]] bool pathExists(const char* dosPath);

// Where the last `mark` begins in a hidden host name of a process's own
// (".", a name, `mark`, then the process number); nullptr for any other
// name. Writers' temporaries and deletes' claims are named so.
const char* hiddenMark(const char* name, const char* mark);

}  // namespace qvx::dos
