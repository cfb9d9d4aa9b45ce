// The package's state on the host: the directory $XDG_STATE_HOME/qvx
// (default ~/.local/state/qvx) and the files in it (the date offset, the
// menu's run log). The one place that finds, checks and writes it.
//
// Another local user must not be able to put words in it or make it write
// through a link of theirs, so:
// - the home comes from the password database when HOME is not set (never a
//   shared place such as /tmp);
// - a state directory that is a link, no directory, not the user's own, or
//   writable by group or others is refused: said once on standard error, and
//   the program goes on without its state;
// - the directory is held by descriptor and every file is reached from it;
// - a file is replaced by writing a new one under a temporary name, made
//   with O_CREAT | O_EXCL | O_NOFOLLOW, and renaming it into place;
// - a log is appended to only when it is a regular file of the user's with
//   no other name (O_NOFOLLOW | O_APPEND), and is made as a new file is.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace qvx::host {

// $HOME when it is an absolute path, else the home of the user's entry in
// the password database; "" when there is neither.
std::string homeDirectory();

// Where configuration is looked for, the user's own first: $XDG_CONFIG_HOME
// when it is an absolute path, else <home>/.config (none without a home),
// then each absolute directory of $XDG_CONFIG_DIRS (default /etc/xdg).
std::vector<std::string> configDirectories();

// $XDG_STATE_HOME/qvx when XDG_STATE_HOME is an absolute path, else
// <home>/.local/state/qvx; "" without a home.
std::string stateDirectoryPath();

// Whether the state directory can be used now (made, mode 0700, when
// `create` and it is missing). Says why on standard error, once, when it is
// refused.
bool stateDirectoryUsable(bool create);

// The text of state file `name`, at most `limit` bytes; false when there is
// none (no directory, no file, not a regular file).
bool readStateFile(const char* name, std::string& text, size_t limit);

// Replaces state file `name` with `text`, synced before it takes the name.
// False (the old file as it was) when it cannot be written.
bool writeStateFile(const char* name, const std::string& text);

// Appends `record` to the log `name` in one write. When the log would grow
// past `limit` bytes it is first renamed to `name`.1 (the older one goes)
// and a new log begun. Menus running at once take turns (a lock on the
// state directory). False when it cannot be written; nothing else happens
// then.
bool appendStateLog(const char* name, const std::string& record, size_t limit);

}  // namespace qvx::host
