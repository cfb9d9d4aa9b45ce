// Entry queries and changes; see entries.h.
#include "platform/dos/entries.h"

#include <cerrno>
#include <fcntl.h>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos/drives.h"
#include "platform/dos/name_index.h"
#include "platform/host/faults.h"
#include "platform/host/host_entry.h"
#include "platform/host/rename_no_replace.h"

namespace qvx::dos {

bool directoryExists(const char* dosPath) {
  host::HostEntry at;
  struct stat st;
  // Flags 0 make fstatat follow a symbolic link, so a link to a directory passes.
  if (!locate(dosPath, at) || fstatat(at.dirFd(), at.name.c_str(), &st, 0) != 0) return false;
  if (S_ISDIR(st.st_mode)) return true;
  errno = ENOTDIR;
  return false;
}

EntryKind entryKind(const char* dosPath) {
  host::HostEntry at;
  if (!locate(dosPath, at)) return EntryKind::none;
  const struct stat* st = at.status();
  if (st == nullptr) return EntryKind::none;
  return S_ISDIR(st->st_mode) ? EntryKind::directory : EntryKind::other;
}

bool deleteFile(const char* dosPath) {
  host::HostEntry at;
  if (!locate(dosPath, at, Lookup::asGiven)) return false;
  if (host::faultNow(host::FaultOp::remove)) return false;
  OwnChange change(at);
  // The name as given is tried first. Only when nothing is there does retryCaseBlind respell `at`
  // for a second try, so `at` ends up holding the spelling that was removed.
  bool removed = ::unlinkat(at.dirFd(), at.name.c_str(), 0) == 0 ||
                 (retryCaseBlind(at) && ::unlinkat(at.dirFd(), at.name.c_str(), 0) == 0);
  if (!removed) return false;
  change.removed(at);
  return true;
}

bool renameFile(const char* fromDosPath, const char* toDosPath) {
  host::HostEntry from, to;
  if (!locate(fromDosPath, from, Lookup::asGiven) || !locate(toDosPath, to)) return false;
  if (host::faultNow(host::FaultOp::rename)) return false;
  // The target was located by case-blind match, so renaming to NEW.TXT is refused when new.txt
  // exists, and so is a change of letter case alone.
  if (to.status() != nullptr) {
    errno = EACCES;
    return false;
  }
  OwnChange change(from, to);
  // The check above cannot see a target made after it, so the rename itself must also refuse to
  // replace. A failed retryCaseBlind leaves errno alone, which keeps EEXIST for the mapping below.
  if (host::renameNoReplace(from, to) || (retryCaseBlind(from) && host::renameNoReplace(from, to))) {
    change.renamed(from, to);
    return true;
  }
  if (errno == EEXIST) errno = EACCES;
  return false;
}

bool pathExists(const char* dosPath) {
  host::HostEntry at;
  return locate(dosPath, at) && at.status() != nullptr;
}

const char* hiddenMark(const char* name, const char* mark) {
  if (name[0] != '.') return nullptr;
  const char* last = nullptr;
  // The last occurrence counts because the name part may contain the mark too: with mark ".t",
  // ".a.t1.t25" gives the pointer to ".t25".
  for (const char* p = std::strstr(name, mark); p != nullptr; p = std::strstr(p + 1, mark)) last = p;
  if (last == nullptr) return nullptr;
  const char* digits = last + std::strlen(mark);
  // At least one digit must follow the mark, and nothing but digits up to the end.
  if (*digits == '\0') return nullptr;
  for (const char* p = digits; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return nullptr;
  }
  return last;
}

}  // namespace qvx::dos
