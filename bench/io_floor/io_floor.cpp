// io_floor [--two LIST] SOURCE DESTINATION [PATTERN...]: the file system work
// that converting the print files of SOURCE cannot avoid, and nothing else,
// so a converter's time can be set against it (bench/converters.sh --floor).
// No parsing, no messages, no DOS path resolution: the calls go straight to
// the host, which is why this program, unlike the package's own, calls POSIX
// itself.
//
// Once per run: an advisory lock on DESTINATION (flock), as a converter holds
// it so that one run at a time writes there. Then per print file, in the
// order a converter does it:
//   1. directory search: for each PATTERN in turn (default "*"; letter case
//      does not count), the names of SOURCE that match it, read once and
//      sorted, then one stat each;
//   2. read the attributes: the archive bit from user.DOSATTRIB (a file
//      without it has the bit; one without the bit is passed over);
//   3. read the file whole;
//   4. move an earlier C_AUTO_C.ADV aside to the time in hexadecimal, counting
//      on from the last name taken in the run, never replacing a file;
//   5. write the case file the safe way a converter must: 2,360 bytes under
//      a hidden temporary name in DESTINATION (created exclusively), fsync,
//      rename to C_AUTO_C.ADV without replacing, fsync the directory;
//   6. delete the print file.
// A print file named in LIST (one name a line) holds a second illustration,
// as a converter finds a split-dollar part: steps 4 and 5 are done again for
// C_AUTO_C.SPD. The directories stay open for the run and are reached
// through their descriptors, the least path work there is. Exit status 0, or
// 1 with a message when a step fails.
#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <fstream>
#include <set>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t kCaseBytes = 2360;  // a case record: the header and 100 rows

int failed(const char* what, const std::string& name) {
  std::fprintf(stderr, "io_floor: %s %s: %s\n", what, name.c_str(), std::strerror(errno));
  return 1;
}

// Extended attributes have no *at call, so this one takes the path.
bool archived(const std::string& path) {
  char value[64];
  ssize_t n = getxattr(path.c_str(), "user.DOSATTRIB", value, sizeof value - 1);
  if (n < 3) return true;
  value[n] = '\0';
  return (std::strtoul(value + 2, nullptr, 16) & 0x20) != 0;
}

bool readWhole(int dir, const std::string& name, std::vector<char>& buffer) {
  int fd = openat(dir, name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  size_t used = 0;
  for (;;) {
    if (buffer.size() - used < 65536) buffer.resize(used + 65536);
    ssize_t n = read(fd, buffer.data() + used, buffer.size() - used);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      int error = errno;
      close(fd);
      errno = error;
      return n == 0;
    }
    used += static_cast<size_t>(n);
  }
}

// Renames an earlier case file to the next free name; false only on a
// failure other than "no earlier file".
bool moveAside(int dir, const std::string& name, const char* extension, uint64_t& next) {
  uint64_t count = std::max(static_cast<uint64_t>(std::time(nullptr)), next);
  for (;;) {
    char aside[32];
    std::snprintf(aside, sizeof aside, "%" PRIx64 "%s", count, extension);
    if (renameat2(dir, name.c_str(), dir, aside, RENAME_NOREPLACE) == 0) {
      next = count + 1;
      return true;
    }
    if (errno == ENOENT) return true;
    if (errno != EEXIST) return false;
    ++count;
  }
}

bool writeCase(int dir, const std::string& name, const char* bytes) {
  std::string temp = "." + name + "~qvx" + std::to_string(getpid());
  int fd = openat(dir, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  bool ok = write(fd, bytes, kCaseBytes) == static_cast<ssize_t>(kCaseBytes) && fsync(fd) == 0;
  int error = errno;
  ok = close(fd) == 0 && ok;
  ok = ok && renameat2(dir, temp.c_str(), dir, name.c_str(), RENAME_NOREPLACE) == 0;
  if (!ok) {
    error = errno;
    unlinkat(dir, temp.c_str(), 0);
  }
  errno = error;
  return ok && fsync(dir) == 0;
}

bool placeCase(int dir, const char* base, const char* extension, uint64_t& nextAside) {
  static char caseBytes[kCaseBytes];
  std::string name = std::string(base) + extension;
  return moveAside(dir, name, extension, nextAside) && writeCase(dir, name, caseBytes);
}

struct Run {
  const char* sourcePath;
  int source, destination;
  std::set<std::string> twoCases;  // print files with a second illustration
  uint64_t nextAside = 0;
};

// The print files of one pattern, as a converter takes them.
int convertAll(Run& run, const char* pattern) {
  std::vector<std::string> names;
  DIR* listing = fdopendir(dup(run.source));
  if (listing == nullptr) return failed("read", run.sourcePath);
  rewinddir(listing);  // the descriptor shares its offset with the last pass's
  while (struct dirent* e = readdir(listing)) {
    if (e->d_name[0] != '.' && fnmatch(pattern, e->d_name, FNM_CASEFOLD) == 0) names.push_back(e->d_name);
  }
  closedir(listing);
  std::sort(names.begin(), names.end());

  static std::vector<char> buffer;
  for (const std::string& name : names) {
    struct stat st;
    if (fstatat(run.source, name.c_str(), &st, 0) != 0) return failed("stat", name);
    if (!S_ISREG(st.st_mode)) continue;
    if (st.st_size == 0) {
      if (unlinkat(run.source, name.c_str(), 0) != 0) return failed("delete", name);
      continue;
    }
    if (!archived(std::string(run.sourcePath) + "/" + name)) continue;
    if (!readWhole(run.source, name, buffer)) return failed("read", name);
    if (!placeCase(run.destination, "C_AUTO_C", ".ADV", run.nextAside)) return failed("write", "C_AUTO_C.ADV");
    if (run.twoCases.count(name) != 0 && !placeCase(run.destination, "C_AUTO_C", ".SPD", run.nextAside))
      return failed("write", "C_AUTO_C.SPD");
    if (unlinkat(run.source, name.c_str(), 0) != 0) return failed("delete", name);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Run run;
  int first = 1;
  if (argc > 2 && std::strcmp(argv[1], "--two") == 0) {
    std::ifstream list(argv[2]);
    if (!list) return failed("open", argv[2]);
    for (std::string line; std::getline(list, line);) {
      if (!line.empty()) run.twoCases.insert(line);
    }
    first = 3;
  }
  if (argc - first < 2) {
    std::fputs("usage: io_floor [--two LIST] SOURCE DESTINATION [PATTERN...]\n", stderr);
    return 2;
  }
  run.sourcePath = argv[first];
  run.source = open(argv[first], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (run.source < 0) return failed("open", argv[first]);
  run.destination = open(argv[first + 1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (run.destination < 0) return failed("open", argv[first + 1]);
  if (flock(run.destination, LOCK_EX) != 0) return failed("lock", argv[first + 1]);
  int patterns = argc - first - 2;
  for (int i = 0; i < std::max(patterns, 1); ++i) {
    if (int status = convertAll(run, patterns > 0 ? argv[first + 2 + i] : "*")) return status;
  }
  return 0;
}
