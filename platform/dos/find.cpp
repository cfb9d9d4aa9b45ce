// Directory search; see find.h.
#include "platform/dos/find.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

#include "platform/dos/attributes.h"
#include "platform/dos/drives.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/name_index.h"
#include "platform/host/ascii.h"
#include "platform/host/host_entry.h"

namespace qvx::dos {
namespace {

struct Part {
  const char* begin;
  const char* end;
};

// Splits at the last "."; "." and ".." are all base.
void splitName(const char* name, Part& base, Part& ext) {
  const char* end = name + std::strlen(name);
  const char* dot = std::strrchr(name, '.');
  if (dot == nullptr || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) {
    base = {name, end};
    ext = {end, end};
    return;
  }
  base = {name, dot};
  ext = {dot + 1, end};
}

bool matchPart(Part pattern, Part name) {
  const char* p = pattern.begin;
  const char* n = name.begin;
  for (; p < pattern.end; ++p) {
    if (*p == '*') return true;
    if (*p == '?') {
      if (n < name.end) ++n;
      continue;
    }
    if (n == name.end) return false;
    if (host::asciiUpper(*p) != host::asciiUpper(*n)) return false;
    ++n;
  }
  return n == name.end;
}

// A host name that DOS could not hold: a "\" or ":" would split it into
// path parts (or a drive) once a program puts it behind a directory, and a
// control character would reach the console. Such an entry is never
// returned, so nothing outside the searched directory can be reached.
bool possibleDosName(const char* name) {
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p != 0; ++p) {
    if (*p < 0x20 || *p == 0x7F || *p == '\\' || *p == ':') return false;
  }
  return true;
}

}  // namespace

bool matchesWildcard(const char* pattern, const char* name) {
  Part pb, pe, nb, ne;
  splitName(pattern, pb, pe);
  splitName(name, nb, ne);
  return matchPart(pb, nb) && matchPart(pe, ne);
}

// The directory of the pattern, opened for the search.
bool DirectorySearch::open(const char* dosPattern, uint8_t searchAttributes) {
  dir_.reset();
  names_.clear();
  next_ = 0;
  indexed_ = false;
  size_t dirLength = directoryPart(dosPattern).size();
  namePattern_ = dosPattern + dirLength;
  char first = namePattern_.empty() ? '*' : namePattern_[0];
  firstLetter_ = first == '*' || first == '?' ? 0 : host::asciiUpper(first);
  searchAttributes_ = searchAttributes;
  std::string dir(dosPattern, dirLength);
  host::HostEntry at;
  if (!locateDirectory(dir.c_str(), at)) return false;
  dir_ = host::OpenDirectory::open(at);
  if (dir_ == nullptr) {
    errno = ENOENT;
    return false;
  }
  // A DOS root directory has no "." and ".." entries.
  atRoot_ = dir_->hostPath() == driveRoot(driveOfPath(dir.c_str()));
  return true;
}

// A pattern that begins with a given character rules out most names of a
// big directory at their first.
bool DirectorySearch::candidate(const char* name) const {
  if (firstLetter_ != 0 && host::asciiUpper(name[0]) != firstLetter_) return false;
  bool dots = std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
  if (dots && atRoot_) return false;
  return possibleDosName(name) && matchesWildcard(namePattern_.c_str(), name);
}

bool DirectorySearch::findFirst(const char* dosPattern, uint8_t searchAttributes, FindData& found) {
  if (!open(dosPattern, searchAttributes)) return false;
  indexed_ = true;
  if (!takeNames(nullptr)) {
    dir_.reset();
    errno = ENOENT;
    return false;
  }
  return findNext(found);
}

bool DirectorySearch::findFirstAmong(const char* dosPattern, uint8_t searchAttributes,
                                     const std::vector<std::string>& names, FindData& found) {
  if (!open(dosPattern, searchAttributes)) return false;
  for (const std::string& name : names) {
    if (candidate(name.c_str())) names_.push_back(name);
  }
  std::sort(names_.begin(), names_.end());
  names_.erase(std::unique(names_.begin(), names_.end()), names_.end());
  return findNext(found);
}

// The matching names of the directory's index in order (those after
// `after`, when given); false when there are none or it cannot be read.
bool DirectorySearch::takeNames(const std::string* after) {
  names_.clear();
  next_ = 0;
  const FolderNames* names = indexedNames(host::HostEntry(dir_, "."), &generation_);
  if (names == nullptr) return false;
  names->forEach([&](const char* name) {
    if ((after == nullptr || std::strcmp(name, after->c_str()) > 0) && candidate(name)) names_.emplace_back(name);
  });
  // A listing made while others changed the directory may hold a name twice.
  std::sort(names_.begin(), names_.end());
  names_.erase(std::unique(names_.begin(), names_.end()), names_.end());
  return !names_.empty();
}

// The entry as it is now, when the search takes it.
bool DirectorySearch::entryFound(const std::string& name, FindData& found) {
  struct stat st;
  if (fstatat(dir_->fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;  // gone
  bool link = S_ISLNK(st.st_mode);
  if (link && fstatat(dir_->fd(), name.c_str(), &st, 0) != 0) return false;  // a link to nothing
  bool device = !S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode);
  if (device && !(searchAttributes_ & kAttrDevice)) return false;
  // A device's attributes are never read: there is no file to ask.
  uint8_t attr = device ? static_cast<uint8_t>(kAttrDevice | (name[0] == '.' ? kAttrHidden : 0))
                        : hostAttributes(host::HostEntry(dir_, name), st);
  uint8_t hiding = attr & (kAttrHidden | kAttrSystem | kAttrDirectory);
  if ((hiding & ~searchAttributes_) != 0) return false;
  found.name = name;
  found.link = link;
  found.size = device ? 0 : st.st_size > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<uint32_t>(st.st_size);
  found.attributes = attr;
  return true;
}

bool DirectorySearch::findNext(FindData& found) {
  while (dir_ != nullptr) {
    if (next_ == names_.size()) {
      // Names the index gained meanwhile, after the last one taken.
      uint64_t generation = 0;
      if (!indexed_ || names_.empty() || !indexedNames(host::HostEntry(dir_, "."), &generation) ||
          generation == generation_) {
        break;
      }
      std::string after = names_.back();
      if (!takeNames(&after)) break;
    }
    if (entryFound(names_[next_++], found)) return true;
  }
  dir_.reset();
  names_.clear();
  errno = ENOENT;
  return false;
}

bool fileFound(const char* dosPath) {
  DirectorySearch search;
  FindData found;
  return search.findFirst(dosPath, 0, found);
}

}  // namespace qvx::dos
