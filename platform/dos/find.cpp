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

bool DirectorySearch::findFirst(const char* dosPattern, uint8_t searchAttributes, FindData& found) {
  dir_.reset();
  batch_.clear();
  next_ = 0;
  moreToRead_ = false;
  size_t dirLength = directoryPart(dosPattern).size();
  namePattern_ = dosPattern + dirLength;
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
  if (!readBatch()) {
    errno = ENOENT;
    return false;
  }
  return findNext(found);
}

// The next names in order after the batch that went before: the directory
// is read whole, and only the smallest names after the last one kept.
bool DirectorySearch::readBatch() {
  std::string after = batch_.empty() ? std::string() : batch_.back();
  bool first = batch_.empty();
  batch_.clear();
  next_ = 0;
  bool dropped = false;
  auto keepSmallest = [&] {
    std::nth_element(batch_.begin(), batch_.begin() + kBatch, batch_.end());
    batch_.resize(kBatch);
    dropped = true;
  };
  bool read = host::forEachName(host::HostEntry(dir_, "."), [&](const char* name) {
    if (!first && std::strcmp(name, after.c_str()) <= 0) return;
    bool dots = std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
    if (dots && atRoot_) return;
    if (!possibleDosName(name) || !matchesWildcard(namePattern_.c_str(), name)) return;
    batch_.emplace_back(name);
    if (batch_.size() == 2 * kBatch) keepSmallest();
  });
  if (!read) {
    batch_.clear();
    moreToRead_ = false;
    return false;
  }
  if (batch_.size() > kBatch) keepSmallest();
  std::sort(batch_.begin(), batch_.end());
  moreToRead_ = dropped;
  return !batch_.empty();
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
    if (next_ == batch_.size() && !(moreToRead_ && readBatch())) break;
    if (entryFound(batch_[next_++], found)) return true;
  }
  dir_.reset();
  batch_.clear();
  errno = ENOENT;
  return false;
}

bool fileFound(const char* dosPath) {
  DirectorySearch search;
  FindData found;
  return search.findFirst(dosPath, 0, found);
}

}  // namespace qvx::dos
