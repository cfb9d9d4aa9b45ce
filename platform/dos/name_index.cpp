// The names of host directories, read once; see name_index.h.
#include "platform/dos/name_index.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <unordered_map>

#include "platform/dos/drives.h"

namespace qvx::dos {
namespace {

// Directories whose names are kept (those followed aside).
constexpr size_t kIndexes = 64;

struct DirKey {
  dev_t device;
  ino_t inode;
  bool operator==(const DirKey& o) const { return device == o.device && inode == o.inode; }
};

struct DirKeyHash {
  size_t operator()(const DirKey& k) const {
    return std::hash<uint64_t>()(static_cast<uint64_t>(k.inode) * 31 + static_cast<uint64_t>(k.device));
  }
};

struct DirIndex {
  struct timespec mtime {};
  FolderNames names;
  // An open directory it was read through, or one open meanwhile. While one
  // is open its inode cannot go to another directory, so only then is the
  // index sure to be of the directory that a key of device and inode names:
  // a directory made where another was removed may get the same inode (and,
  // within one tick of the clock, the same time).
  std::weak_ptr<const host::OpenDirectory> via;
  host::DirectoryFollow* follow = nullptr;  // while followed
  uint64_t reading = 0;     // which reading of it this is
  uint64_t generation = 0;  // changes whenever it gains a name
};

std::unordered_map<DirKey, DirIndex, DirKeyHash>& indexes() {
  static std::unordered_map<DirKey, DirIndex, DirKeyHash> all;
  return all;
}

uint64_t nextNumber() {
  static uint64_t last = 0;
  return ++last;
}

bool statDirectory(const host::HostEntry& dir, struct stat& st) {
  bool ok = dir.in && dir.name == "." ? fstat(dir.in->fd(), &st) == 0
                                      : fstatat(dir.dirFd(), dir.name.c_str(), &st, 0) == 0;
  return ok && S_ISDIR(st.st_mode);
}

bool sameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// An open directory tells which it is without asking the host.
bool openKey(const host::HostEntry& dir, DirKey& key) {
  if (!dir.in || dir.name != ".") return false;
  key = DirKey{dir.in->device(), dir.in->inode()};
  return true;
}

// Room for one more: the directories that are not followed go.
void makeRoom() {
  auto& all = indexes();
  if (all.size() < kIndexes) return;
  for (auto it = all.begin(); it != all.end();) {
    it = it->second.follow == nullptr ? all.erase(it) : std::next(it);
  }
}

// Reads the directory's names into its index, afresh. False (errno set),
// with the index dropped, when it cannot be read.
bool readInto(const host::HostEntry& dir, const DirKey& key, const struct stat& st, DirIndex& ix) {
  ix.names.clear();
  ix.names.reserve(static_cast<size_t>(std::max<off_t>(st.st_size, 0)));
  if (!host::forEachName(dir, [&](const char* name) { ix.names.listed(name); })) {
    int error = errno;
    indexes().erase(key);
    errno = error;
    return false;
  }
  ix.reading = nextNumber();
  ix.generation = nextNumber();
  // A followed index lives long and is asked often.
  if (ix.follow != nullptr) ix.names.buildTable();
  return true;
}

// The index of a directory, read afresh unless it is known to be current;
// `keyFound`, when given, gets the directory's key.
DirIndex* indexFor(const host::HostEntry& dir, DirKey* keyFound = nullptr) {
  DirKey key{};
  struct stat st {};
  bool statted = false;
  if (!openKey(dir, key)) {
    if (!statDirectory(dir, st)) return nullptr;
    key = DirKey{st.st_dev, st.st_ino};
    statted = true;
  }
  if (keyFound != nullptr) *keyFound = key;
  auto& all = indexes();
  auto it = all.find(key);
  if (it != all.end()) {
    DirIndex& ix = it->second;
    bool pinned = !ix.via.expired();
    if (ix.follow != nullptr && pinned) {
      bool whole = ix.follow->takeChanges([&](const char* name, bool came) {
        if (!came) {
          ix.names.remove(name);
        } else if (ix.names.add(name)) {
          ix.generation = nextNumber();
        }
      });
      if (whole) return &ix;
      if (!statted && !statDirectory(dir, st)) return nullptr;
      return readInto(dir, key, st, ix) ? &ix : nullptr;
    }
    if (!dir.in || pinned) {
      if (!statted && !statDirectory(dir, st)) return nullptr;
      statted = true;
      if (sameTime(st.st_mtim, ix.mtime)) return &ix;
    }
  } else {
    makeRoom();
  }
  if (!statted && !statDirectory(dir, st)) return nullptr;
  DirIndex& ix = all[key];
  ix.mtime = st.st_mtim;
  ix.follow = nullptr;
  ix.via.reset();
  if (dir.in && dir.name == ".") ix.via = dir.in;
  return readInto(dir, key, st, ix) ? &ix : nullptr;
}

}  // namespace

const FolderNames* indexedNames(const host::HostEntry& directory, uint64_t* generation) {
  DirIndex* ix = indexFor(directory);
  if (ix == nullptr) return nullptr;
  if (generation != nullptr) *generation = ix->generation;
  return &ix->names;
}

bool caseBlindMatch(const host::HostEntry& directory, const std::string& name, std::string& stored) {
  DirIndex* ix = indexFor(directory);
  return ix != nullptr && ix->names.holdsFolded(name, &stored);
}

// Before a change: the reading of the index that is current now, if any.
// One that is not current any more (another program changed the
// directory since it was read) goes now: our change must not lend it the
// directory's new time.
OwnChange::Before OwnChange::look(const host::HostEntry& entry) {
  DirKey key{};
  if (!openKey(entry.directory(), key)) return {};
  auto& all = indexes();
  auto it = all.find(key);
  if (it == all.end()) return {};
  DirIndex& ix = it->second;
  if (ix.follow != nullptr) return {ix.reading};
  struct stat st;
  if (ix.via.expired() || fstat(entry.in->fd(), &st) != 0 || !sameTime(st.st_mtim, ix.mtime)) {
    all.erase(it);
    return {};
  }
  return {ix.reading};
}

void OwnChange::apply(const host::HostEntry& entry, const Before& before,
                      const std::function<bool(FolderNames&, bool mayBeThere)>& change) {
  auto& all = indexes();
  DirKey key{};
  if (!openKey(entry.directory(), key)) {
    // A directory reached by its path: which it is now, the host tells.
    struct stat st;
    if (statDirectory(entry.directory(), st)) all.erase(DirKey{st.st_dev, st.st_ino});
    return;
  }
  auto it = all.find(key);
  if (it == all.end()) return;
  DirIndex& ix = it->second;
  if (before.reading == 0 && ix.follow == nullptr) {
    all.erase(it);
    return;
  }
  // A change the index may have already (from a reading since, or from the
  // host's news) counts once; in one that was current before, the name the
  // change made is new.
  bool current = ix.follow == nullptr && ix.reading == before.reading;
  if (change(ix.names, !current)) ix.generation = nextNumber();
  if (!current) return;
  struct stat st;
  if (fstat(entry.in->fd(), &st) == 0) {
    ix.mtime = st.st_mtim;
  } else {
    all.erase(it);
  }
}

OwnChange::OwnChange(const host::HostEntry& entry) : at_(look(entry)) {}

OwnChange::OwnChange(const host::HostEntry& from, const host::HostEntry& to) : at_(look(from)) {
  if (!from.sameDirectoryAs(to)) to_ = look(to);
}

namespace {

bool added(FolderNames& names, const host::HostEntry& entry, bool mayBeThere) {
  if (mayBeThere) return names.add(entry.baseName());
  names.addNew(entry.baseName());
  return true;
}

}  // namespace

void OwnChange::created(const host::HostEntry& entry) {
  apply(entry, at_, [&](FolderNames& names, bool mayBeThere) { return added(names, entry, mayBeThere); });
}

void OwnChange::removed(const host::HostEntry& entry) {
  apply(entry, at_, [&](FolderNames& names, bool) {
    names.remove(entry.baseName());
    return false;
  });
}

void OwnChange::renamed(const host::HostEntry& from, const host::HostEntry& to) {
  if (!from.sameDirectoryAs(to)) {
    apply(from, at_, [&](FolderNames& names, bool) {
      names.remove(from.baseName());
      return false;
    });
    apply(to, to_, [&](FolderNames& names, bool mayBeThere) { return added(names, to, mayBeThere); });
    return;
  }
  apply(to, at_, [&](FolderNames& names, bool mayBeThere) {
    names.remove(from.baseName());
    return added(names, to, mayBeThere);
  });
}

bool FollowedNames::follow(const char* dosDirectory) {
  host::HostEntry at;
  if (!locateDirectory(dosDirectory, at)) return false;
  std::shared_ptr<const host::OpenDirectory> dir = host::OpenDirectory::open(at);
  if (dir == nullptr) return false;
  if (follow_ != nullptr && dir_->device() == dir->device() && dir_->inode() == dir->inode()) return true;
  stop();
  // Followed first, read then: nothing made in between is missed.
  std::unique_ptr<host::DirectoryFollow> follow = host::followDirectory(host::HostEntry(dir, "."));
  if (follow == nullptr) return false;
  host::HostEntry self(dir, ".");
  struct stat st;
  if (!statDirectory(self, st)) return false;
  DirKey key{dir->device(), dir->inode()};
  auto& all = indexes();
  if (all.find(key) == all.end()) makeRoom();
  DirIndex& ix = all[key];
  ix.follow = follow.get();
  ix.via = dir;
  if (!readInto(self, key, st, ix)) return false;
  dir_ = std::move(dir);
  follow_ = std::move(follow);
  return true;
}

void FollowedNames::stop() {
  if (follow_ == nullptr) return;
  auto& all = indexes();
  auto it = all.find(DirKey{dir_->device(), dir_->inode()});
  // Its time was never kept: it is read afresh when next needed.
  if (it != all.end() && it->second.follow == follow_.get()) all.erase(it);
  follow_.reset();
  dir_.reset();
}

DirectoryNames::DirectoryNames(const char* dosDirectory) { located_ = locateDirectory(dosDirectory, dir_); }

bool DirectoryNames::contains(const std::string& name) {
  if (!located_) return false;
  // The directory is checked at the first lookup only: thousands of lookups
  // then cost no host call. Our own changes keep the index right; a name
  // another program makes meanwhile is what the caller's rename, which
  // never replaces, finds.
  DirIndex* ix = nullptr;
  if (checked_) {
    auto it = indexes().find(DirKey{static_cast<dev_t>(device_), static_cast<ino_t>(inode_)});
    if (it != indexes().end()) ix = &it->second;
  }
  if (ix == nullptr) {
    DirKey key{};
    ix = indexFor(dir_, &key);
    device_ = key.device;
    inode_ = key.inode;
  }
  checked_ = true;
  return ix != nullptr && ix->names.holdsFolded(name);
}

}  // namespace qvx::dos
