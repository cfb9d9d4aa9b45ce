// DOS file attributes on the host.
//
// Directory: a host directory. Read-only: the owner may not write it. Hidden:
// the name begins with "." or the bit is stored. System: stored. Archive:
//   - on a FAT file system (vfat, msdos) the real attribute byte, through the
//     FAT attribute ioctls;
//   - elsewhere the extended attribute "user.DOSATTRIB" in the form Samba
//     keeps ("0x20", zero-terminated hex text); a file without it has the bit,
//     as DOS gives it to every file it writes;
//   - a file written since its bit was cleared has it again: clearing records
//     the size and modification time in "user.QVXSTAMP", and a file whose size
//     or time no longer match counts as archived. Without a stamp (the bit set
//     by another program) the stored attribute holds.
// Where extended attributes are not supported, clearing fails quietly and the
// file counts as archived again on the next run.
#pragma once

#include <cstdint>
#include <string>
#include <sys/stat.h>

#include "platform/host/host_entry.h"

namespace qvx::dos {

enum : uint8_t {
  kAttrReadOnly = 0x01,
  kAttrHidden = 0x02,
  kAttrSystem = 0x04,
  kAttrVolume = 0x08,
  kAttrDirectory = 0x10,
  kAttrArchive = 0x20,
  // No file at all: a FIFO, a device or a socket under the name. Such an
  // entry is found only by a search that asks for this bit (find.h).
  kAttrDevice = 0x40,
};

bool getAttributes(const char* dosPath, uint8_t& attributes);
// Sets read-only, hidden, system and archive; the directory bit is ignored.
bool setAttributes(const char* dosPath, uint8_t attributes);

// The attributes of a host entry whose status (through a link) is already
// known.
uint8_t hostAttributes(const host::HostEntry& at, const struct stat& st);

// The same for a file open by descriptor `fd`, read and changed through the
// descriptor, so they belong to the very file that was opened whatever
// takes its name meanwhile; `at` is its entry (its name gives the hidden
// bit) and `st` its status.
uint8_t openFileAttributes(const host::HostEntry& at, int fd, const struct stat& st);
bool setOpenFileAttributes(const host::HostEntry& at, int fd, uint8_t attributes);

}  // namespace qvx::dos
