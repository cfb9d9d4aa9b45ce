// Directory search: find first / find next with DOS wildcard rules.
//
// Name and pattern each split at their last "." into base and extension; "*"
// matches the rest of its part, "?" one character or the end of its part; a
// pattern without a "." matches only names without an extension ("WPUL*"
// takes WPUL0001, not WPUL0001.TXT); "*.*" takes all; letter case does not
// count. Host names of any length take part and come back as stored; a name
// that DOS could not hold (a "\", a ":" or a control character) is never
// returned.
//
// An entry is returned when its hidden, system and directory bits are all
// asked for in the search attributes (read-only and archive never hide an
// entry), so a search for normal files returns plain files only. An entry
// that is no file (a FIFO, a device, a socket) is returned, with the device
// bit and size 0, only to a search that asks for that bit, so that a
// program can say what it passes over. A symbolic link is returned as what
// it names, marked as a link, so that a program that must not follow one
// can pass it over.
//
// Entries come in the order of their names, each at most once: host
// directories have no stable order, and a search that goes by name is not
// disturbed by the deletions and renames a program makes while it goes on.
// The names are the directory's index (dos/name_index.h): read once, and
// shared with every other search and lookup there while it is known to be
// current, so searching one directory for several patterns reads it once.
// Each entry's status is taken when it is returned: an entry removed before
// its turn is not returned, and one made meanwhile is when its name comes
// after the last one taken. The directory stays open from find first to the
// end of the search, so every name comes from the same directory.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qvx::host {
class OpenDirectory;
}

namespace qvx::dos {

struct FindData {
  std::string name;  // as stored on the host
  // A symbolic link: what the other fields tell is where it points.
  bool link = false;
  uint32_t size = 0;  // capped at 0xFFFFFFFF
  uint8_t attributes = 0;
};

class DirectorySearch {
 public:
  // False with errno ENOENT when nothing matches (or the directory is missing).
  bool findFirst(const char* dosPattern, uint8_t searchAttributes, FindData& found);
  // The same among `names` only (those that the host's news named, say):
  // what a search of the directory would return of them, in the same
  // order, without reading the directory.
  bool findFirstAmong(const char* dosPattern, uint8_t searchAttributes, const std::vector<std::string>& names,
                      FindData& found);
  bool findNext(FindData& found);

 private:
  bool open(const char* dosPattern, uint8_t searchAttributes);
  bool candidate(const char* name) const;
  bool takeNames(const std::string* after);
  bool entryFound(const std::string& name, FindData& found);

  std::shared_ptr<const host::OpenDirectory> dir_;
  std::string namePattern_;
  char firstLetter_ = 0;  // what every name it matches begins with (in capitals), if the pattern says
  uint8_t searchAttributes_ = 0;
  bool atRoot_ = false;
  std::vector<std::string> names_;  // the names to come, in order
  size_t next_ = 0;
  bool indexed_ = false;     // names_ came from the directory's index
  uint64_t generation_ = 0;  // of the index, when they were taken
};

bool matchesWildcard(const char* pattern, const char* name);

// True when a search for normal files finds `dosPath` (the test that a file is
// present, as the programs make it).
bool fileFound(const char* dosPath);

}  // namespace qvx::dos
