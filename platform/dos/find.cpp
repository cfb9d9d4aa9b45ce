// Directory search; see find.h.
#include "platform/dos/find.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

#include "platform/dos/attributes.h"
#include "platform/dos/drives.h"
#include "platform/dos/path_text.h"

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
    if (std::toupper(static_cast<unsigned char>(*p)) != std::toupper(static_cast<unsigned char>(*n))) return false;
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
  entries_.clear();
  next_ = 0;
  long sep = lastSeparator(dosPattern);
  const char* namePattern = dosPattern + sep + 1;
  std::string dir(dosPattern, static_cast<size_t>(sep + 1));
  if (sep < 0 && std::isalpha(static_cast<unsigned char>(dosPattern[0])) && dosPattern[1] == ':') {
    dir.assign(dosPattern, 2);  // "A:WPUL*": the drive's current directory
    namePattern = dosPattern + 2;
  }
  std::string host;
  if (!resolvePath(dir.c_str(), host)) return false;

  bool atRoot = false;
  {
    int drive = driveOfPath(dir.c_str());
    atRoot = host == driveRoot(drive);
  }
  if (DIR* d = opendir(host.c_str())) {
    while (struct dirent* e = readdir(d)) {
      // A DOS root directory has no "." and ".." entries.
      bool dots = std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0;
      if (dots && atRoot) continue;
      if (!possibleDosName(e->d_name) || !matchesWildcard(namePattern, e->d_name)) continue;
      std::string path = host == "/" ? "/" + std::string(e->d_name) : host + "/" + e->d_name;
      struct stat st;
      if (stat(path.c_str(), &st) != 0) continue;  // dangling link
      if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) continue;
      uint8_t attr = hostAttributes(path, e->d_name, st);
      uint8_t hiding = attr & (kAttrHidden | kAttrSystem | kAttrDirectory);
      if ((hiding & ~searchAttributes) != 0) continue;
      FindData f;
      f.name = e->d_name;
      f.size = st.st_size > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<uint32_t>(st.st_size);
      f.attributes = attr;
      f.hostSize = static_cast<uint64_t>(st.st_size);
      f.modifiedSeconds = st.st_mtim.tv_sec;
      f.modifiedNanoseconds = st.st_mtim.tv_nsec;
      f.device = st.st_dev;
      f.inode = st.st_ino;
      entries_.push_back(std::move(f));
    }
    closedir(d);
  }
  std::sort(entries_.begin(), entries_.end(),
            [](const FindData& a, const FindData& b) { return a.name < b.name; });
  return findNext(found);
}

bool DirectorySearch::findNext(FindData& found) {
  if (next_ >= entries_.size()) {
    errno = ENOENT;
    return false;
  }
  found = entries_[next_++];
  return true;
}

bool unchangedSinceFound(const char* dosPath, const FindData& found) {
  std::string host;
  struct stat st;
  if (!resolvePath(dosPath, host) || stat(host.c_str(), &st) != 0) return false;
  return static_cast<uint64_t>(st.st_size) == found.hostSize && st.st_mtim.tv_sec == found.modifiedSeconds &&
         st.st_mtim.tv_nsec == found.modifiedNanoseconds && st.st_dev == found.device && st.st_ino == found.inode;
}

bool fileFound(const char* dosPath) {
  DirectorySearch search;
  FindData found;
  return search.findFirst(dosPath, 0, found);
}

}  // namespace qvx::dos
