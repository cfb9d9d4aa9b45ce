// Whose word a file is; see file_trust.h.
#include "platform/dos/file_trust.h"

#include <cerrno>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/dos/drives.h"
#include "platform/dos/file_reader.h"
#include "platform/host/host_entry.h"

namespace qvx::dos {
namespace {

bool statusOf(const DosFile& file, struct stat& st) {
  return file.descriptor() >= 0 && fstat(file.descriptor(), &st) == 0;
}

// A user the group may hold without anyone else writing the file.
bool ownerOrRoot(uid_t uid, uid_t owner) { return uid == owner || uid == 0; }

// Whether group `gid` holds no user but `owner` (and root): the user
// private group that a umask of 002 makes files writable by. Every user
// whose primary group it is, and every member it lists, is looked at; a
// group the system does not know might hold anyone.
bool groupHoldsOwnerAlone(gid_t gid, uid_t owner) {
  long size = sysconf(_SC_GETGR_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  struct group entry;
  struct group* group = nullptr;
  while (getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &group) == ERANGE && buffer.size() < (1u << 20)) {
    buffer.resize(buffer.size() * 2);
  }
  if (group == nullptr) return false;
  for (char** member = group->gr_mem; *member != nullptr; ++member) {
    const struct passwd* user = getpwnam(*member);
    if (user == nullptr || !ownerOrRoot(user->pw_uid, owner)) return false;
  }
  bool alone = true;
  setpwent();
  while (const struct passwd* user = getpwent()) {
    if (user->pw_gid == gid && !ownerOrRoot(user->pw_uid, owner)) {
      alone = false;
      break;
    }
  }
  endpwent();
  return alone;
}

}  // namespace

const char* distrustOf(const char* dosPath, const DosFile& file, bool mustBeOwn) {
  struct stat st;
  if (!statusOf(file, st)) return "not open";
  if (mustBeOwn) {
    host::HostEntry at;
    const struct stat* entry = locate(dosPath, at) ? at.status() : nullptr;
    if (entry != nullptr && S_ISLNK(entry->st_mode)) return "a link";
    if (entry == nullptr || entry->st_dev != st.st_dev || entry->st_ino != st.st_ino) return "changed while read";
    if (!ownerOrRoot(st.st_uid, geteuid())) return "owned by another user";
  }
  if ((st.st_mode & S_IWOTH) != 0) return "writable by others";
  if ((st.st_mode & S_IWGRP) != 0 && !groupHoldsOwnerAlone(st.st_gid, st.st_uid)) return "writable by its group";
  return nullptr;
}

FileVersion versionOf(const DosFile& file) {
  struct stat st;
  if (!statusOf(file, st)) return {};
  return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), static_cast<uint64_t>(st.st_size),
          static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
}

}  // namespace qvx::dos
