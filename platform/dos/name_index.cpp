// The case-blind index of host directories; see name_index.h.
#include "platform/dos/name_index.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <unordered_map>

#include "platform/dos/drives.h"

namespace qvx::dos {
namespace {

constexpr uint32_t kEmpty = 0;
constexpr uint32_t kRemoved = 1;

// Letter case aside, as DOS compares names: the letters A to Z.
unsigned char foldByte(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; }

bool sameFolded(const char* a, const std::string& b) {
  size_t i = 0;
  for (; a[i] != '\0' && i < b.size(); ++i) {
    if (foldByte(static_cast<unsigned char>(a[i])) != foldByte(static_cast<unsigned char>(b[i]))) return false;
  }
  return a[i] == '\0' && i == b.size();
}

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
  FoldedNames names;
  // The open directory it was read through, if any. While that is open its
  // inode cannot go to another directory, so only then is the index sure to
  // be of the directory that a key of device and inode names: a directory
  // made where another was removed may get the same inode (and, within one
  // tick of the clock, the same time).
  std::weak_ptr<const host::OpenDirectory> via;
};

std::unordered_map<DirKey, DirIndex, DirKeyHash>& indexes() {
  static std::unordered_map<DirKey, DirIndex, DirKeyHash> all;
  return all;
}

bool statDirectory(const host::HostEntry& dir, struct stat& st) {
  bool ok = dir.in && dir.name == "." ? fstat(dir.in->fd(), &st) == 0
                                      : fstatat(dir.dirFd(), dir.name.c_str(), &st, 0) == 0;
  return ok && S_ISDIR(st.st_mode);
}

bool sameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The index of a directory, read again when its time says that it changed.
DirIndex* indexFor(const host::HostEntry& dir, DirKey* keyFound = nullptr) {
  struct stat st;
  if (!statDirectory(dir, st)) return nullptr;
  DirKey key{st.st_dev, st.st_ino};
  if (keyFound != nullptr) *keyFound = key;
  auto& all = indexes();
  auto it = all.find(key);
  // An open directory takes an index read otherwise only after reading it
  // once itself.
  if (it != all.end() && sameTime(st.st_mtim, it->second.mtime) && (!dir.in || it->second.via.lock() == dir.in))
    return &it->second;
  if (all.size() >= 64) all.clear();
  DirIndex& ix = all[key];
  ix.names.clear();
  ix.mtime = st.st_mtim;
  ix.via = dir.in;
  if (!host::forEachName(dir, [&](const char* name) { ix.names.add(name); })) {
    all.erase(key);
    return nullptr;
  }
  return &ix;
}

// After a change of our own: the index (if there is one) takes the
// directory's new time, so the change does not cost a fresh read; that is
// sure only of an index read through the same open directory, and any other
// is dropped, to be read again when next needed.
DirIndex* indexAfterChange(const host::HostEntry& dir) {
  auto& all = indexes();
  // An open directory tells which it is without asking the host.
  if (dir.in) {
    auto it = all.find(DirKey{dir.in->device(), dir.in->inode()});
    if (it == all.end()) return nullptr;
    struct stat st;
    if (it->second.via.lock() != dir.in || !statDirectory(dir, st)) {
      all.erase(it);
      return nullptr;
    }
    it->second.mtime = st.st_mtim;
    return &it->second;
  }
  struct stat st;
  if (statDirectory(dir, st)) all.erase(DirKey{st.st_dev, st.st_ino});
  return nullptr;
}

}  // namespace

void FoldedNames::clear() {
  slots_.clear();
  slots_.shrink_to_fit();
  used_ = filled_ = 0;
}

uint32_t FoldedNames::hashOf(const std::string& name) {
  uint32_t h = 2166136261u;  // FNV-1a
  for (char c : name) {
    h ^= foldByte(static_cast<unsigned char>(c));
    h *= 16777619u;
  }
  return h <= kRemoved ? h + 2 : h;
}

void FoldedNames::rehash(size_t slots) {
  std::vector<uint32_t> old;
  old.swap(slots_);
  slots_.assign(slots, kEmpty);
  used_ = filled_ = 0;
  size_t mask = slots - 1;
  for (uint32_t h : old) {
    if (h == kEmpty || h == kRemoved) continue;
    size_t i = h & mask;
    while (slots_[i] != kEmpty) i = (i + 1) & mask;
    slots_[i] = h;
    ++used_;
    ++filled_;
  }
}

void FoldedNames::add(const std::string& name) {
  // At most three quarters filled (removed marks count); a new table has
  // room for twice the names.
  if ((filled_ + 1) * 4 > slots_.size() * 3) {
    size_t slots = 16;
    while (slots < (used_ + 1) * 2) slots *= 2;
    rehash(slots);
  }
  uint32_t h = hashOf(name);
  size_t mask = slots_.size() - 1;
  size_t i = h & mask;
  while (slots_[i] != kEmpty && slots_[i] != kRemoved) i = (i + 1) & mask;
  if (slots_[i] == kEmpty) ++filled_;
  slots_[i] = h;
  ++used_;
}

void FoldedNames::remove(const std::string& name) {
  if (slots_.empty()) return;
  uint32_t h = hashOf(name);
  size_t mask = slots_.size() - 1;
  for (size_t i = h & mask; slots_[i] != kEmpty; i = (i + 1) & mask) {
    if (slots_[i] == h) {
      slots_[i] = kRemoved;
      --used_;
      return;
    }
  }
}

bool FoldedNames::mayHold(const std::string& name) const {
  if (slots_.empty()) return false;
  uint32_t h = hashOf(name);
  size_t mask = slots_.size() - 1;
  for (size_t i = h & mask; slots_[i] != kEmpty; i = (i + 1) & mask) {
    if (slots_[i] == h) return true;
  }
  return false;
}

bool caseBlindMatch(const host::HostEntry& directory, const std::string& name, std::string& stored) {
  DirIndex* ix = indexFor(directory);
  if (ix == nullptr || !ix->names.mayHold(name)) return false;
  std::string best;
  bool found = false;
  host::forEachName(directory, [&](const char* n) {
    if (sameFolded(n, name) && (!found || best > n)) {
      best = n;
      found = true;
    }
  });
  if (found) stored = best;
  return found;
}

void noteCreated(const host::HostEntry& entry) {
  if (DirIndex* ix = indexAfterChange(entry.directory())) ix->names.add(entry.baseName());
}

void noteRemoved(const host::HostEntry& entry) {
  if (DirIndex* ix = indexAfterChange(entry.directory())) ix->names.remove(entry.baseName());
}

void noteRenamed(const host::HostEntry& from, const host::HostEntry& to) {
  if (!from.sameDirectoryAs(to)) {
    noteRemoved(from);
    noteCreated(to);
    return;
  }
  if (DirIndex* ix = indexAfterChange(to.directory())) {
    ix->names.remove(from.baseName());
    ix->names.add(to.baseName());
  }
}

DirectoryNames::DirectoryNames(const char* dosDirectory) { located_ = locateDirectory(dosDirectory, dir_); }

bool DirectoryNames::contains(const std::string& name) {
  if (!located_) return false;
  // The directory's time is checked at the first lookup only: thousands of
  // lookups then cost no host call. Our own changes keep the index right; a
  // name another program makes meanwhile is what the caller's rename, which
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
  return ix != nullptr && ix->names.mayHold(name);
}

}  // namespace qvx::dos
