// io_floor [--batch [--syncfs]] [--held] [--two LIST] SOURCE DESTINATION [PATTERN...]:
// the file system work that converting the print files of SOURCE cannot
// avoid, and nothing else, so a converter's time can be set against it
// (bench/converters.sh --floor). No parsing, no messages, no DOS path
// resolution: the calls go straight to the host, which is why this program,
// unlike the package's own, calls POSIX itself.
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
// through their descriptors, the least path work there is.
//
// --batch does the same work the batch way, one sync for many case files: a
// batch is up to 256 print files, or what was read in 200 ms, whichever
// comes first. Steps 1 to 3 per print file, and each case file written under
// a temporary name of its own with its write-back started at once
// (sync_file_range); at the end of the batch the fsyncs of its case files
// issued together (one journal commit for them all), or with --syncfs one
// syncfs of DESTINATION's file system instead; then, in order, each earlier
// case file moved aside and each temporary renamed into place without
// replacing; one fsync of DESTINATION; only then the batch's print files
// deleted.
//
// --held adds what a converter does so that runs beside it lose nothing and
// do nothing twice: each print file opened without following a link or
// waiting, checked through its descriptor and locked (flock) until it is
// deleted, its name checked to be that file still; after the read, a read
// lease taken and given back (the test that nobody writes it); and its
// delete a claim: under a lease, renamed to a hidden name of its own, that
// name and the descriptor checked, then unlinked.
//
// Exit status 0, or 1 with a message when a step fails.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <csignal>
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
constexpr size_t kBatchFiles = 256;
constexpr auto kBatchTime = std::chrono::milliseconds(200);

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

bool readAll(int fd, std::vector<char>& buffer) {
  size_t used = 0;
  for (;;) {
    if (buffer.size() - used < 65536) buffer.resize(used + 65536);
    ssize_t n = read(fd, buffer.data() + used, buffer.size() - used);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n == 0;
    used += static_cast<size_t>(n);
  }
}

bool readWhole(int dir, const std::string& name, std::vector<char>& buffer) {
  int fd = openat(dir, name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = readAll(fd, buffer);
  int error = errno;
  close(fd);
  errno = error;
  return ok;
}

// A print file held as a converter holds it (--held): open, locked, its
// name still its own. The descriptor, or -1 (errno set).
int takeHeld(int dir, const std::string& name) {
  int fd = openat(dir, name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW);
  if (fd < 0) return -1;
  struct stat st, now;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            fstatat(dir, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_ino == st.st_ino;
  if (!ok) {
    close(fd);
    errno = EIO;
    return -1;
  }
  return fd;
}

// The test that nobody writes the file: a read lease, given back.
bool nobodyWrites(int fd) {
  struct stat st;
  if (fcntl(fd, F_SETLEASE, F_RDLCK) != 0) return false;
  bool ok = fstat(fd, &st) == 0;
  return fcntl(fd, F_SETLEASE, F_UNLCK) == 0 && ok;
}

// A held print file's delete, claimed first.
bool deleteHeld(int dir, const std::string& name, int fd) {
  static const std::string mark = "~qvxdel" + std::to_string(getpid());
  std::string hidden = "." + name + mark;
  struct stat st, own;
  bool ok = fcntl(fd, F_SETLEASE, F_RDLCK) == 0 &&
            renameat2(dir, name.c_str(), dir, hidden.c_str(), RENAME_NOREPLACE) == 0 &&
            fstatat(dir, hidden.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && fstat(fd, &own) == 0 &&
            st.st_ino == own.st_ino && fcntl(fd, F_GETLEASE) == F_RDLCK && unlinkat(dir, hidden.c_str(), 0) == 0 &&
            fcntl(fd, F_SETLEASE, F_UNLCK) == 0;
  int error = errno;
  close(fd);
  errno = error;
  return ok;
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

// A case file under its temporary name: open, written, not yet on disk.
struct Unplaced {
  std::string name;       // C_AUTO_C.ADV or C_AUTO_C.SPD
  const char* extension;  // for the name taken aside
  std::string temporary;
  int fd;
};

// Creates and writes a temporary of its own (a batch holds many); in a
// batch its write-back starts at once, so the syncs at the end of the batch
// find the data on its way.
bool writeUnplaced(int dir, const char* base, const char* extension, bool batch, Unplaced& out) {
  static char caseBytes[kCaseBytes];
  static unsigned serial = 0;
  out.name = std::string(base) + extension;
  out.extension = extension;
  static const std::string mark = "~qvx" + std::to_string(getpid());
  out.temporary = "." + out.name + "." + std::to_string(serial++) + mark;
  out.fd = openat(dir, out.temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (out.fd < 0) return false;
  if (write(out.fd, caseBytes, kCaseBytes) != static_cast<ssize_t>(kCaseBytes)) return false;
  return !batch || sync_file_range(out.fd, 0, 0, SYNC_FILE_RANGE_WRITE) == 0;
}

bool place(int dir, const Unplaced& c, uint64_t& nextAside) {
  return moveAside(dir, c.name, c.extension, nextAside) &&
         renameat2(dir, c.temporary.c_str(), dir, c.name.c_str(), RENAME_NOREPLACE) == 0;
}

struct Run {
  const char* sourcePath;
  int source, destination;
  std::set<std::string> twoCases;  // print files with a second illustration
  uint64_t nextAside = 0;
  bool batch = false;
  bool syncfsForBatch = false;
  bool held = false;
  // The batch so far: its case files in the order written, and its print
  // files (with their descriptors when held).
  std::vector<Unplaced> unplaced;
  std::vector<std::pair<std::string, int>> printFiles;
  std::chrono::steady_clock::time_point batchStart;
};

// One case file, the per-file way: on disk and in place before the next.
bool placeOne(Run& run, const char* extension) {
  Unplaced c;
  if (!moveAside(run.destination, std::string("C_AUTO_C") + extension, extension, run.nextAside)) return false;
  bool ok = writeUnplaced(run.destination, "C_AUTO_C", extension, false, c) && fsync(c.fd) == 0;
  ok = close(c.fd) == 0 && ok;
  ok = ok && renameat2(run.destination, c.temporary.c_str(), run.destination, c.name.c_str(), RENAME_NOREPLACE) == 0;
  if (!ok) unlinkat(run.destination, c.temporary.c_str(), 0);
  return ok && fsync(run.destination) == 0;
}

bool deleteOne(const Run& run, const std::string& name, int fd) {
  return fd >= 0 ? deleteHeld(run.source, name, fd) : unlinkat(run.source, name.c_str(), 0) == 0;
}

// The end of a batch: its case files on disk, then in place, then its print
// files gone.
bool commitBatch(Run& run) {
  bool ok = true;
  if (run.syncfsForBatch) {
    ok = run.unplaced.empty() || syncfs(run.destination) == 0;
  } else {
    for (const Unplaced& c : run.unplaced) ok = ok && fsync(c.fd) == 0;
  }
  for (const Unplaced& c : run.unplaced) ok = close(c.fd) == 0 && ok;
  if (!ok) return false;
  for (const Unplaced& c : run.unplaced) {
    if (!place(run.destination, c, run.nextAside)) return false;
  }
  if (!run.unplaced.empty() && fsync(run.destination) != 0) return false;
  for (const auto& [name, fd] : run.printFiles) {
    if (!deleteOne(run, name, fd)) return false;
  }
  run.unplaced.clear();
  run.printFiles.clear();
  return true;
}

// Writes the case files of one print file, and deletes it or keeps it for
// the end of the batch.
int convertOne(Run& run, const std::string& name, int heldFd) {
  bool two = run.twoCases.count(name) != 0;
  if (!run.batch) {
    if (!placeOne(run, ".ADV")) return failed("write", "C_AUTO_C.ADV");
    if (two && !placeOne(run, ".SPD")) return failed("write", "C_AUTO_C.SPD");
    if (!deleteOne(run, name, heldFd)) return failed("delete", name);
    return 0;
  }
  if (run.printFiles.empty()) run.batchStart = std::chrono::steady_clock::now();
  for (const char* extension : {".ADV", ".SPD"}) {
    if (extension[1] == 'S' && !two) break;
    run.unplaced.push_back(Unplaced{});
    if (!writeUnplaced(run.destination, "C_AUTO_C", extension, true, run.unplaced.back()))
      return failed("write", run.unplaced.back().temporary);
  }
  run.printFiles.emplace_back(name, heldFd);
  if (run.printFiles.size() == kBatchFiles || std::chrono::steady_clock::now() - run.batchStart >= kBatchTime) {
    if (!commitBatch(run)) return failed("commit the batch in", run.sourcePath);
  }
  return 0;
}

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
    int heldFd = -1;
    if (run.held) {
      heldFd = takeHeld(run.source, name);
      if (heldFd < 0) return failed("hold", name);
      if (!readAll(heldFd, buffer) || !nobodyWrites(heldFd)) return failed("read", name);
    } else if (!readWhole(run.source, name, buffer)) {
      return failed("read", name);
    }
    if (int status = convertOne(run, name, heldFd)) return status;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Run run;
  int first = 1;
  for (; first < argc; ++first) {
    if (std::strcmp(argv[first], "--batch") == 0) {
      run.batch = true;
    } else if (std::strcmp(argv[first], "--syncfs") == 0) {
      run.syncfsForBatch = true;
    } else if (std::strcmp(argv[first], "--held") == 0) {
      run.held = true;
      signal(SIGIO, SIG_IGN);  // a broken lease would end the program
    } else if (std::strcmp(argv[first], "--two") == 0 && first + 1 < argc) {
      std::ifstream list(argv[++first]);
      if (!list) return failed("open", argv[first]);
      for (std::string line; std::getline(list, line);) {
        if (!line.empty()) run.twoCases.insert(line);
      }
    } else {
      break;
    }
  }
  if (argc - first < 2 || (run.syncfsForBatch && !run.batch)) {
    std::fputs("usage: io_floor [--batch [--syncfs]] [--held] [--two LIST] SOURCE DESTINATION [PATTERN...]\n", stderr);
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
  if (!commitBatch(run)) return failed("commit the batch in", run.sourcePath);
  return 0;
}
