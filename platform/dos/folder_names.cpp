// The names of one directory; see folder_names.h.
#include "platform/dos/folder_names.h"

#include <algorithm>
#include <cstring>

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

}  // namespace qvx::dos
