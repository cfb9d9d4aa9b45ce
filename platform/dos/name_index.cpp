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

constexpr uint32_t kEmpty = 0;
constexpr uint32_t kRemoved = 1;
constexpr uint32_t kNone = UINT32_MAX;
// Lookups through the whole block before its table is built: a one-file
// run makes a handful, a long run many more.
constexpr int kScansBeforeTable = 8;
// Removed entries are dropped from the block once they fill half of it.
constexpr size_t kGarbageFloor = 65536;
// Room taken at once for the names of a directory, at most: the size the
// host gives a directory is about what its names take here, and a block
// that grows as it is read is copied each time it does.
constexpr size_t kMostReserved = size_t{64} << 20;
// Directories whose names are kept (those followed aside).
constexpr size_t kIndexes = 64;

// Letter case aside, as DOS compares names: the letters A to Z.
unsigned char foldByte(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; }

bool sameFolded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (foldByte(static_cast<unsigned char>(a[i])) != foldByte(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

}  // namespace

void FolderNames::clear() {
  block_.clear();
  block_.shrink_to_fit();
  hidden_.clear();
  table_.clear();
  table_.shrink_to_fit();
  count_ = garbage_ = tableFilled_ = 0;
  scans_ = 0;
}

uint32_t FolderNames::hashOf(std::string_view name) {
  uint32_t h = 2166136261u;  // FNV-1a
  for (char c : name) {
    h ^= foldByte(static_cast<unsigned char>(c));
    h *= 16777619u;
  }
  return h <= kRemoved ? h + 2 : h;
}

uint32_t FolderNames::append(std::string_view name) {
  size_t length = std::min<size_t>(name.size(), 0xFFFF);
  uint32_t at = static_cast<uint32_t>(block_.size());
  block_.resize(at + kEntryHead + length + 1);
  char* entry = block_.data() + at;
  entry[0] = '\1';
  entry[1] = static_cast<char>(length & 0xFF);
  entry[2] = static_cast<char>(length >> 8);
  std::memcpy(entry + kEntryHead, name.data(), length);
  entry[kEntryHead + length] = '\0';
  ++count_;
  if (!name.empty() && name[0] == '.') hidden_.push_back(at);
  if (!table_.empty()) insert(at, hashOf(name));
  return at;
}

void FolderNames::reserve(size_t bytes) { block_.reserve(std::min(bytes, kMostReserved)); }

void FolderNames::listed(std::string_view name) { (void)append(name); }

bool FolderNames::add(std::string_view name) {
  if (find(name, false, nullptr) != kNone) return false;
  (void)append(name);
  return true;
}

void FolderNames::addNew(std::string_view name) { (void)append(name); }

void FolderNames::remove(std::string_view name) {
  uint32_t at = find(name, false, nullptr);
  if (at != kNone) removeAt(at, hashOf(name));
}

bool FolderNames::holds(std::string_view name) const { return find(name, false, nullptr) != kNone; }

bool FolderNames::holdsFolded(std::string_view name, std::string* stored) const {
  return find(name, true, stored) != kNone;
}

void FolderNames::forEachHidden(const std::function<void(const char* name)>& visit) const {
  for (uint32_t at : hidden_) visit(nameAt(at).data());
}

uint32_t FolderNames::find(std::string_view name, bool folded, std::string* stored) const {
  uint32_t found = kNone;
  auto consider = [&](uint32_t at) {
    std::string_view there = nameAt(at);
    if (folded ? !sameFolded(there, name) : there != name) return false;
    if (found == kNone || (stored != nullptr && there < nameAt(found))) found = at;
    // Only a spelling to choose among others goes on looking.
    return stored == nullptr;
  };
  if (!table_.empty()) {
    uint32_t h = hashOf(name);
    size_t mask = table_.size() - 1;
    for (size_t i = h & mask; table_[i].hash != kEmpty; i = (i + 1) & mask) {
      if (table_[i].hash == h && consider(table_[i].at)) break;
    }
  } else if (!name.empty() && name[0] == '.') {
    for (uint32_t at : hidden_) {
      if (consider(at)) break;
    }
  } else {
    for (size_t at = 0; at < block_.size();) {
      std::string_view there = nameAt(at);
      if (block_[at] != '\0' && consider(static_cast<uint32_t>(at))) break;
      at += kEntryHead + there.size() + 1;
    }
    scanned();
  }
  if (found != kNone && stored != nullptr) *stored = std::string(nameAt(found));
  return found;
}

void FolderNames::scanned() const {
  if (++scans_ >= kScansBeforeTable && table_.empty()) buildTable();
}

void FolderNames::buildTable() const {
  size_t slots = 16;
  while (slots < (count_ + 1) * 2) slots *= 2;
  table_.assign(slots, Slot{kEmpty, 0});
  tableFilled_ = 0;
  for (size_t at = 0; at < block_.size();) {
    std::string_view name = nameAt(at);
    if (block_[at] != '\0') insert(static_cast<uint32_t>(at), hashOf(name));
    at += kEntryHead + name.size() + 1;
  }
}

void FolderNames::insert(uint32_t at, uint32_t hash) const {
  // At most three quarters filled (removed marks count): past that, a table
  // with room for twice the names.
  if ((tableFilled_ + 1) * 4 > table_.size() * 3) {
    buildTable();
    // The entry may be in the block already, and then in the table now.
    size_t mask = table_.size() - 1;
    for (size_t i = hash & mask; table_[i].hash != kEmpty; i = (i + 1) & mask) {
      if (table_[i].hash == hash && table_[i].at == at) return;
    }
  }
  size_t mask = table_.size() - 1;
  size_t i = hash & mask;
  while (table_[i].hash != kEmpty && table_[i].hash != kRemoved) i = (i + 1) & mask;
  if (table_[i].hash == kEmpty) ++tableFilled_;
  table_[i] = Slot{hash, at};
}

void FolderNames::removeAt(uint32_t at, uint32_t hash) {
  std::string_view name = nameAt(at);
  block_[at] = '\0';
  --count_;
  garbage_ += kEntryHead + name.size() + 1;
  if (!name.empty() && name[0] == '.') {
    auto it = std::find(hidden_.begin(), hidden_.end(), at);
    if (it != hidden_.end()) {
      *it = hidden_.back();
      hidden_.pop_back();
    }
  }
  if (!table_.empty()) {
    size_t mask = table_.size() - 1;
    for (size_t i = hash & mask; table_[i].hash != kEmpty; i = (i + 1) & mask) {
      if (table_[i].hash == hash && table_[i].at == at) {
        table_[i].hash = kRemoved;
        break;
      }
    }
  }
  if (garbage_ > kGarbageFloor && garbage_ * 2 > block_.size()) compact();
}

void FolderNames::compact() {
  std::string old;
  old.swap(block_);
  bool tabled = !table_.empty();
  hidden_.clear();
  table_.clear();
  count_ = garbage_ = tableFilled_ = 0;
  for (size_t at = 0; at < old.size();) {
    std::string_view name = entryName(old, at);
    if (old[at] != '\0') (void)append(name);
    at += kEntryHead + name.size() + 1;
  }
  if (tabled) buildTable();
}

namespace {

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
