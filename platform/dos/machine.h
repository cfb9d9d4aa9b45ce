// Machine facts that DOS reports: its version, the number of logical drives,
// free disk space and the size of the process's file handle table.
#pragma once

#include <cstdint>

namespace qvx::dos {

struct DosVersion {
  int major;
  int minor;
};
// 3.30, or QVXDOSVER ("2.10") so the DOS 2 paths can be exercised.
DosVersion dosVersion();

// The highest mounted drive letter + 1, at least 3 (DOS's LASTDRIVE count).
int logicalDrives();

// Free bytes on a drive (0 the current drive, 1 A:, 2 B:, 3 C:, ...), from
// the host file system; a count beyond 32 bits is capped at 0xFFFFFFFF
// rather than wrapped. False for a drive that is not mounted or not readable.
bool freeDiskSpace(int driveNumber, uint32_t& bytes);

// The process's file handle table: its open-file limit (RLIMIT_NOFILE).
int handleTableSize();
bool setHandleTableSize(int entries);

}  // namespace qvx::dos
