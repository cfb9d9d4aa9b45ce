// The rename that never replaces what holds the new name, written once for
// the package: DOS renames so, and so do the writers that put a finished
// file in place, the deletes that claim a file first, and the menu giving
// its mailbox its name; none of them may lose a file that someone else put
// there.
//
// The host's own form (renameat2 with RENAME_NOREPLACE) is used where the
// file system has it. Elsewhere a hard link to the new name and an unlink of
// the old one do the same, since a link never replaces either. One rule for
// that second step: a rename either happens whole or not at all, so when the
// old name cannot be unlinked the new link is taken back, and the failure is
// the unlink's (both names are left only when taking the link back fails
// too, which the same file system would hardly do). Tests take the second
// way on any host with planRenamesByLink (faults.h).
#pragma once

#include "platform/host/host_entry.h"

namespace qvx::host {

// Gives `from` the name `to`. False with errno set when it cannot: EEXIST
// when anything holds `to` (a file, a directory, a link, a link to nowhere),
// ENOENT when nothing holds `from`, and so on. Nothing is changed then.
[[nodiscard]] bool renameNoReplace(const HostEntry& from, const HostEntry& to);

}  // namespace qvx::host
