// The prospect manager's routines for the system date, free disk space and
// the file handle table, over the DOS services of platform/dos.
#pragma once

#include <cstdint>

namespace qvx::prospect {

// DOS gives every program a table of 20 file handles (five of them taken by
// the standard devices); HANDLES enlarges it to 40.
constexpr int kStandardHandles = 20;
constexpr int kHandleTableEntries = 40;

// The handle table is the process's open-file limit (RLIMIT_NOFILE). A
// Linux process starts with a limit far above DOS's 20, and with that the
// prospect manager would find its table big enough and never enlarge it; so
// leadbook starts as DOS starts a program, with 20 handles (the limit is
// only lowered, never raised, and the hard limit stays, so it can grow again).
void startWithStandardHandleTable();

// Sets the package's date (never the host clock). A date that DOS refuses
// changes nothing. The routine gives the application nothing back; the
// result says what happened, for leadbook to tell the person: set, refused
// as DOS refuses it (not a date from 1980 to 2099), or not kept because the
// package's clock file could not be written (errno tells why).
enum class DateResult { set, notADate, notKept };
DateResult setDate(int32_t year, int32_t month, int32_t day);

// Free bytes on a drive (0 the current drive, 1 A:, 2 B:, 3 C:, ...); 0 when
// there is no such drive or its file system cannot tell. More than 32 bits'
// worth reads as 0xFFFFFFFF.
uint32_t diskSpace(int32_t drive);

// Enlarges the handle table to 40 entries: the table's size afterwards, or 0
// under DOS before version 3 (nothing changes then). A table of 40 or more
// stays as it is. When the host will not give 40 (its hard limit is lower),
// the size it kept is returned, not 40.
int32_t handles();

}  // namespace qvx::prospect
