// The names of one directory, kept in memory: added and removed one by one
// as the directory changes, and looked up exactly or letter case aside (as
// DOS compares names), with the hidden ones (where temporaries and claims
// are) at hand apart. The directory index (name_index.h) keeps one for
// each directory it knows.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qvx::dos {

// The names of one directory, each spelled as stored, kept together in one
// block of memory so that a directory of tens of thousands of names stays
// small. Two spellings of one name (letter case aside) are two names.
// Lookups go through the whole block until enough of them have come to pay
// for a table of their hashes, which is then kept up with every change.
class FolderNames {
 public:
  void clear();
  // Room for about this many bytes of names, taken at once.
  void reserve(size_t bytes);
  // A name of the directory as the host listed it (each once): no check.
  void listed(std::string_view name);
  // Adds a name, unless one spelled exactly so is there (false then).
  bool add(std::string_view name);
  // Adds a name known not to be there (one just made, by a call that never
  // replaces).
  void addNew(std::string_view name);
  void remove(std::string_view name);
  bool holds(std::string_view name) const;
  // Whether a name that folds as `name` does is there; `stored`, when
  // given, gets the spelling that sorts first of those (so the choice does
  // not depend on the order the host listed them in).
  bool holdsFolded(std::string_view name, std::string* stored = nullptr) const;
  template <typename Visit>
  void forEach(const Visit& visit) const {
    for (size_t at = 0; at < block_.size();) {
      std::string_view name = nameAt(at);
      if (block_[at] != '\0') visit(name.data());
      at += kEntryHead + name.size() + 1;
    }
  }
  // The hidden names (a leading "."), where temporaries and claims are.
  void forEachHidden(const std::function<void(const char* name)>& visit) const;
  size_t size() const { return count_; }
  // The table of hashes, at once: for names that many lookups will follow.
  void buildTable() const;

 private:
  struct Slot {
    uint32_t hash;  // kEmpty, kRemoved or the folded name's
    uint32_t at;    // its entry in the block
  };
  // An entry's head: its mark (live or removed) and its length in two bytes.
  static constexpr size_t kEntryHead = 3;
  static uint32_t hashOf(std::string_view name);
  static std::string_view entryName(const std::string& block, size_t at) {
    size_t length = static_cast<unsigned char>(block[at + 1]) | size_t{static_cast<unsigned char>(block[at + 2])} << 8;
    return std::string_view(block.data() + at + kEntryHead, length);
  }
  std::string_view nameAt(size_t at) const { return entryName(block_, at); }
  uint32_t append(std::string_view name);
  void removeAt(uint32_t at, uint32_t hash);
  // The entry of `name` (exactly, or letter case aside), or kNone.
  uint32_t find(std::string_view name, bool folded, std::string* stored) const;
  void scanned() const;
  void insert(uint32_t at, uint32_t hash) const;
  void compact();

  // Entries: a live mark, the length (two bytes) and the name with a zero.
  std::string block_;
  size_t count_ = 0;
  size_t garbage_ = 0;             // bytes of removed entries
  std::vector<uint32_t> hidden_;   // entries of hidden names
  mutable std::vector<Slot> table_;  // empty until built
  mutable size_t tableFilled_ = 0;   // hashes and removed marks
  mutable int scans_ = 0;            // lookups through the block so far
};

}  // namespace qvx::dos
