// Fault injection at the host seam, for tests: the fake side of the file
// services. A planned fault makes the Nth call of one kind of operation fail
// with a chosen error number, once or from then on, before the host is asked.
// Nothing is planned in a normal run, so every check is one comparison.
#pragma once

namespace qvx::host {

enum class FaultOp {
  open, create, write, sync, close, remove, rename, setAttributes, allocate, changeDirectory, spawn, lock
};

// The `nth` call (1 = the next one) of `op` fails with `error`; with
// `persistent` every later call fails too.
void planFault(FaultOp op, int nth, int error, bool persistent = false);
void clearFaults();

// Calls `watcher` before every operation of the host layer (nullptr: none),
// so a test can look at the files at each step, as a kill there would leave
// them.
void watchOperations(void (*watcher)(FaultOp));

// Called by the host layer before each operation: true (with errno set) when
// the operation must fail now.
bool faultNow(FaultOp op);

// While planned, renames go the way of a file system without
// RENAME_NOREPLACE (a link and an unlink: rename_no_replace.h), so tests
// take that way on any host. clearFaults ends it.
void planRenamesByLink(bool planned);
bool renamesByLinkPlanned();

}  // namespace qvx::host
