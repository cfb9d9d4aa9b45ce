// folder_bench: the clock of bench/folders.sh, which sets a converter's cost
// against the size of the folders it works in. Like io_floor it calls POSIX
// itself: it measures the package, it is not part of it.
//
//   folder_bench list [-r RUNS] [-b BYTES] DIRECTORY
//     One listing of DIRECTORY as `ls -f` takes it: opened, getdents64 until
//     the end (BYTES a read, default 32 KiB as the C library's readdir
//     reads), closed. Prints "SECONDS ENTRIES" for each of RUNS listings.
//
//   folder_bench attributes [-r RUNS] DIRECTORY
//     What a search must read of each file to know its archive attribute,
//     after one listing: for every name, its status and the two extended
//     attributes that keep the bit (user.DOSATTRIB, user.QVXSTAMP), read
//     through the directory's descriptor (getxattrat, Linux 6.13 on) or
//     else by the directory's path. Prints "SECONDS ENTRIES" for each of
//     RUNS.
//
//   folder_bench once [-r RUNS] [-w WARMUPS] CONVERTER PRINT SOURCE DESTINATION
//     A one-file run, as the menu makes one after an illustration: a copy of
//     PRINT is renamed into SOURCE, then `CONVERTER SOURCE DESTINATION/` runs
//     to its end. Prints "SECONDS PROCESSOR" (wall time from the start to the
//     end of the process, and its user + system time) for each of RUNS runs,
//     after WARMUPS (default 1) untimed ones.
//
//   folder_bench watch [-r RUNS] [-w WARMUPS] CONVERTER PRINT SOURCE DESTINATION
//     `CONVERTER --watch SOURCE DESTINATION/` started once; for each arrival
//     a copy of PRINT renamed into SOURCE, timed from just before the rename
//     until inotify on DESTINATION tells that a C_AUTO_C.* case file is in
//     place (moved or written there). Prints "SECONDS PROCESSOR BUSY" per
//     arrival: the latency; the processor time the watch spent on it from
//     the rename until it was idle again (the clean-up's events included);
//     and how long after the rename its processor clock was last seen
//     moving (looked at every millisecond), the time until it could take
//     the next. Between arrivals it waits until the watch is idle: all its
//     threads asleep and its processor clock still for 5 ms. Ends it with
//     SIGTERM.
//
// The copies are made in a directory of their own beside SOURCE (the same
// file system, so the rename is one event), never in SOURCE, so SOURCE only
// ever holds its own files and the one print file. After each run the names
// the converter moved aside into DESTINATION (every name other than the
// case files and hidden ones that was renamed there) are deleted, so both
// folders keep their size from run to run; the helper checks that they
// did, that the print file is gone and the case file came, and fails
// (status 1, with the converter's messages) when not.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kGiveUp = std::chrono::seconds(30);  // a converter that never answers
constexpr auto kQuiet = std::chrono::milliseconds(5);

// A stop signal (Ctrl-C, SIGTERM) that came: the waits end on it and leave
// the folders as they were.
volatile sig_atomic_t stopSignal = 0;

// What a failure must undo first (the measurement under way), or nothing.
void (*undo)() = nullptr;

[[noreturn]] void fail(const std::string& what) {
  if (undo != nullptr) std::exchange(undo, nullptr)();
  std::fprintf(stderr, "folder_bench: %s\n", what.c_str());
  std::exit(1);
}

[[noreturn]] void failErrno(const std::string& what) { fail(what + ": " + std::strerror(errno)); }

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The names in a directory, "." and ".." left out, read with `bytes` a read;
// `each` is given the directory's descriptor and each name.
template <typename Each>
long listing(const char* path, size_t bytes, std::vector<char>& buffer, const Each& each) {
  buffer.resize(bytes);
  int fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) failErrno(std::string("open ") + path);
  long entries = 0;
  for (;;) {
    ssize_t n = getdents64(fd, buffer.data(), buffer.size());
    if (n < 0) failErrno(std::string("read ") + path);
    if (n == 0) break;
    for (ssize_t at = 0; at < n;) {
      const auto* e = reinterpret_cast<const struct dirent64*>(buffer.data() + at);
      at += e->d_reclen;
      if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
      each(fd, e->d_name);
      ++entries;
    }
  }
  close(fd);
  return entries;
}

long listing(const char* path, size_t bytes, std::vector<char>& buffer) {
  return listing(path, bytes, buffer, [](int, const char*) {});
}

long countNames(const std::string& path) {
  static std::vector<char> buffer;
  return listing(path.c_str(), 32768, buffer);
}

int list(int runs, size_t bytes, const char* path) {
  std::vector<char> buffer;
  for (int r = 0; r < runs; ++r) {
    auto start = Clock::now();
    long entries = listing(path, bytes, buffer);
    std::printf("%.9f %ld\n", seconds(Clock::now() - start), entries);
  }
  return 0;
}

// getxattrat, which C libraries of before Linux 6.13 do not name: the number
// is the same on the architectures that share the newer table.
#if !defined(SYS_getxattrat) && (defined(__x86_64__) || defined(__aarch64__))
#define SYS_getxattrat 464
#endif

// One extended attribute of NAME in the open directory DIR (at PATH).
void readAttribute(int dir, const std::string& path, const char* name, const char* key) {
  char value[256];
#ifdef SYS_getxattrat
  static bool missing = false;
  if (!missing) {
    struct {
      uint64_t value;
      uint32_t size;
      uint32_t flags;
    } args{reinterpret_cast<uintptr_t>(value), sizeof value, 0};
    if (syscall(SYS_getxattrat, dir, name, 0, key, &args, sizeof args) >= 0 || errno != ENOSYS) return;
    missing = true;
  }
#endif
  (void)getxattr((path + "/" + name).c_str(), key, value, sizeof value);
}

int attributes(int runs, const char* path) {
  std::vector<char> buffer;
  for (int r = 0; r < runs; ++r) {
    auto start = Clock::now();
    long entries = listing(path, 32768, buffer, [&](int dir, const char* name) {
      struct stat st;
      if (fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) return;
      readAttribute(dir, path, name, "user.DOSATTRIB");
      readAttribute(dir, path, name, "user.QVXSTAMP");
    });
    std::printf("%.9f %ld\n", seconds(Clock::now() - start), entries);
  }
  return 0;
}

// A small file whole (a print file, the converter's messages, a task's
// status); empty when it cannot be read.
std::string readWhole(const char* path) {
  std::string text;
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buffer[65536];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
  close(fd);
  return text;
}

std::string baseName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string parentOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool isCaseFile(const char* name) { return std::strncmp(name, "C_AUTO_C.", 9) == 0; }

// What happened in DESTINATION: case files placed, names moved aside there.
struct DestinationNews {
  int placed = 0;
  std::vector<std::string> aside;
};

class Bench;
Bench* running = nullptr;

class Bench {
 public:
  Bench(const char* converter, const char* print, const char* source, const char* destination)
      : converter_(converter),
        source_(source),
        destination_(destination),
        printName_(baseName(print)),
        printText_(readWhole(print)) {
    if (printText_.empty()) fail(std::string("no print text in ") + print);
    if (destination_.empty() || destination_.back() != '/') destination_ += '/';
    // "src/" has its parent where "src" has: the copies go beside it.
    while (source_.size() > 1 && source_.back() == '/') source_.pop_back();
    running = this;
    undo = [] { running->cleanUp(true); };
    std::string stage = parentOf(source_) + "/.folder_bench-XXXXXX";
    if (mkdtemp(stage.data()) == nullptr) failErrno("make a directory beside " + source_);
    stage_ = stage;
    stageFd_ = open(stage_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    sourceFd_ = open(source_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    destinationFd_ = open(destination_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (stageFd_ < 0 || sourceFd_ < 0 || destinationFd_ < 0) failErrno("open " + source_ + " or " + destination_);
    notify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (notify_ < 0 || inotify_add_watch(notify_, destination_.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE | IN_ONLYDIR) < 0)
      failErrno("watch " + destination_);
    messages_ = stage_ + "/messages";
    sourceNames_ = countNames(source_);
    destinationNames_ = -1;  // known after the first run, which may write the first case file
  }

  ~Bench() {
    undo = nullptr;
    cleanUp(false);
  }

  // Leaves the folders as they were: the watch ended, the copy and the
  // directory beside SOURCE gone, and the print file too if it is still in
  // SOURCE; after a failure the converter's messages shown first.
  void cleanUp(bool failed) {
    if (watcher_ > 0) {
      kill(watcher_, SIGTERM);
      waitpid(watcher_, nullptr, 0);
      watcher_ = -1;
    }
    if (failed && !messages_.empty()) {
      std::string text = readWhole(messages_.c_str());
      if (!text.empty()) std::fprintf(stderr, "%s's messages:\n%s\n", converter_.c_str(), text.c_str());
    }
    if (inSource_) unlinkat(sourceFd_, printName_.c_str(), 0);
    if (stage_.empty()) return;
    unlinkat(stageFd_, printName_.c_str(), 0);
    unlink(messages_.c_str());
    rmdir(stage_.c_str());
  }

  int once(int runs, int warmups) {
    for (int r = -warmups; r < runs; ++r) {
      stagePrintFile();
      arrive();
      drain();
      auto begin = Clock::now();
      pid_t pid = start({converter_, source_, destination_});
      int status = 0;
      struct rusage usage;
      waitEnd(pid);
      auto end = Clock::now();
      if (wait4(pid, &status, 0, &usage) != pid) failErrno("wait for " + converter_);
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) fail(converter_ + " ended with status " + std::to_string(status));
      DestinationNews news = drain();
      if (news.placed == 0) fail("no case file came in " + destination_);
      if (!taken()) fail("the print file " + printName_ + " is still in " + source_);
      clearAside(news);
      checkSteady();
      if (r < 0) continue;
      double processor = seconds(std::chrono::seconds(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                                 std::chrono::microseconds(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec));
      std::printf("%.9f %.9f\n", seconds(end - begin), processor);
      std::fflush(stdout);
    }
    return 0;
  }

  int watch(int runs, int warmups) {
    watcher_ = start({converter_, "--watch", source_, destination_});
    clockid_t clock;
    if (clock_getcpuclockid(watcher_, &clock) != 0) fail("no processor clock for " + converter_);
    for (int r = -warmups; r < runs; ++r) {
      stagePrintFile();
      waitIdle(clock);
      drain();
      double before = processorTime(clock);
      auto begin = Clock::now();
      arrive();
      DestinationNews news;
      auto latency = waitPlaced(begin, news);
      auto deadline = Clock::now() + kGiveUp;
      while (!taken()) {
        if (Clock::now() > deadline) fail("the print file " + printName_ + " stays in " + source_);
        alive();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
      DestinationNews later = drain();
      news.aside.insert(news.aside.end(), later.aside.begin(), later.aside.end());
      clearAside(news);
      auto busy = waitIdle(clock) - begin;
      double processor = processorTime(clock) - before;
      checkSteady();
      if (r < 0) continue;
      std::printf("%.9f %.9f %.9f\n", seconds(latency), processor, seconds(busy));
      std::fflush(stdout);
    }
    kill(watcher_, SIGTERM);
    int status = 0;
    if (waitpid(watcher_, &status, 0) != watcher_) failErrno("wait for " + converter_);
    watcher_ = -1;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) fail(converter_ + " --watch ended with status " + std::to_string(status));
    return 0;
  }

 private:
  pid_t start(std::vector<std::string> args) {
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, messages_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    int error = posix_spawn(&pid, converter_.c_str(), &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    if (error != 0) {
      errno = error;
      failErrno("start " + converter_);
    }
    return pid;
  }

  // Until the process has ended (not yet reaped, so its usage can be
  // taken); one that never ends is ended.
  void waitEnd(pid_t pid) {
    int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0) failErrno("watch " + converter_);
    struct pollfd p = {fd, POLLIN, 0};
    auto deadline = Clock::now() + kGiveUp;
    int n;
    while ((n = poll(&p, 1, 100)) <= 0 && Clock::now() < deadline) {
      if (n < 0 && errno != EINTR) failErrno("wait for " + converter_);
      if (stopSignal != 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        fail("stopped by signal " + std::to_string(stopSignal));
      }
    }
    close(fd);
    if (n <= 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      fail(converter_ + " did not end within 30 s");
    }
  }

  // The next copy, complete and closed, waiting beside SOURCE.
  void stagePrintFile() {
    int fd = openat(stageFd_, printName_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) failErrno("make " + stage_ + "/" + printName_);
    if (write(fd, printText_.data(), printText_.size()) != static_cast<ssize_t>(printText_.size())) failErrno("write " + printName_);
    if (close(fd) != 0) failErrno("write " + printName_);
  }

  void arrive() {
    if (renameat2(stageFd_, printName_.c_str(), sourceFd_, printName_.c_str(), RENAME_NOREPLACE) != 0)
      failErrno("move " + printName_ + " into " + source_);
    inSource_ = true;
  }

  // Whatever DESTINATION's watch holds, taken without waiting.
  DestinationNews drain() {
    DestinationNews news;
    while (readNews(news)) {
    }
    return news;
  }

  // One read of the events there are; false when there were none.
  bool readNews(DestinationNews& news) {
    alignas(struct inotify_event) char buffer[16384];
    ssize_t n = read(notify_, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EAGAIN || errno == EINTR) return false;
      failErrno("read the events of " + destination_);
    }
    for (ssize_t at = 0; at < n;) {
      const auto* e = reinterpret_cast<const struct inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(struct inotify_event) + e->len);
      if (e->mask & IN_Q_OVERFLOW) fail("events of " + destination_ + " were lost");
      if (e->len == 0 || e->name[0] == '.') continue;
      if (isCaseFile(e->name)) {
        ++news.placed;
      } else if (e->mask & IN_MOVED_TO) {
        news.aside.emplace_back(e->name);
      }
    }
    return n > 0;
  }

  // From `begin` until a case file is in place.
  Clock::duration waitPlaced(Clock::time_point begin, DestinationNews& news) {
    for (;;) {
      struct pollfd p = {notify_, POLLIN, 0};
      int n = poll(&p, 1, 100);
      if (n < 0 && errno != EINTR) failErrno("wait for the events of " + destination_);
      if (n > 0) {
        auto now = Clock::now();
        readNews(news);
        if (news.placed > 0) return now - begin;
      }
      if (Clock::now() - begin > kGiveUp) fail("no case file came in " + destination_);
      alive();
    }
  }

  // Whether the converter has taken the print file (and deleted it).
  bool taken() {
    struct stat st;
    if (fstatat(sourceFd_, printName_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT) return false;
    inSource_ = false;
    return true;
  }

  void clearAside(const DestinationNews& news) {
    for (const std::string& name : news.aside) {
      if (unlinkat(destinationFd_, name.c_str(), 0) != 0 && errno != ENOENT) failErrno("delete " + destination_ + name);
    }
  }

  // Both folders as large as they were: the measure is only fair if they do
  // not grow from run to run.
  void checkSteady() {
    long source = countNames(source_);
    long destination = countNames(destination_);
    if (destinationNames_ < 0) destinationNames_ = destination;
    if (source != sourceNames_ || destination != destinationNames_)
      fail("the folders changed size: " + source_ + " " + std::to_string(sourceNames_) + " -> " +
                       std::to_string(source) + ", " + destination_ + " " + std::to_string(destinationNames_) + " -> " +
                       std::to_string(destination));
  }

  double processorTime(clockid_t clock) {
    struct timespec t;
    if (clock_gettime(clock, &t) != 0) failErrno("read the processor clock of " + converter_);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
  }

  // Every thread of the watch asleep ('S': not running, not waiting for the
  // disk).
  bool asleep() {
    std::string tasks = "/proc/" + std::to_string(watcher_) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (dir == nullptr) return false;
    bool all = true;
    while (struct dirent* e = readdir(dir)) {
      if (e->d_name[0] == '.') continue;
      std::string line = readWhole((tasks + "/" + e->d_name + "/stat").c_str());
      size_t close = line.rfind(')');
      if (close == std::string::npos || close + 2 >= line.size() || line[close + 2] != 'S') all = false;
    }
    closedir(dir);
    return all;
  }

  // Until the watch is idle; when its processor clock was last seen moving.
  Clock::time_point waitIdle(clockid_t clock) {
    auto deadline = Clock::now() + kGiveUp;
    double last = processorTime(clock);
    auto still = Clock::now();
    for (;;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      alive();
      double now = processorTime(clock);
      if (now != last) {
        last = now;
        still = Clock::now();
      } else if (Clock::now() - still >= kQuiet && asleep()) {
        return still;
      }
      if (Clock::now() > deadline) fail(converter_ + " --watch never came to rest");
    }
  }

  // Fails when the watch has ended, or a stop signal came.
  void alive() {
    if (stopSignal != 0) fail("stopped by signal " + std::to_string(stopSignal));
    if (watcher_ < 0) return;
    int status = 0;
    if (waitpid(watcher_, &status, WNOHANG) == watcher_) {
      watcher_ = -1;
      fail(converter_ + " --watch ended early with status " + std::to_string(status));
    }
  }

  std::string converter_, source_, destination_, printName_, printText_, stage_, messages_;
  int stageFd_ = -1, sourceFd_ = -1, destinationFd_ = -1, notify_ = -1;
  long sourceNames_ = 0, destinationNames_ = -1;
  pid_t watcher_ = -1;
  bool inSource_ = false;  // our print file, put in SOURCE and not yet taken
};

[[noreturn]] void usage() {
  std::fputs(
      "usage: folder_bench list [-r RUNS] [-b BYTES] DIRECTORY\n"
      "       folder_bench attributes [-r RUNS] DIRECTORY\n"
      "       folder_bench once|watch [-r RUNS] [-w WARMUPS] CONVERTER PRINT SOURCE DESTINATION\n",
      stderr);
  std::exit(2);
}

int number(const char* text) {
  char* end;
  long v = std::strtol(text, &end, 10);
  if (*end != '\0' || v < 0 || v > 1 << 24) usage();
  return static_cast<int>(v);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) usage();
  std::string mode = argv[1];
  int runs = 1, warmups = 1, bytes = 32768;
  int at = 2;
  for (; at + 1 < argc && argv[at][0] == '-'; at += 2) {
    std::string option = argv[at];
    if (option == "-r") {
      runs = number(argv[at + 1]);
    } else if (option == "-w") {
      warmups = number(argv[at + 1]);
    } else if (option == "-b" && mode == "list") {
      bytes = number(argv[at + 1]);
    } else {
      usage();
    }
  }
  signal(SIGPIPE, SIG_IGN);
  struct sigaction stop = {};
  stop.sa_handler = [](int sig) { stopSignal = sig; };
  sigaction(SIGINT, &stop, nullptr);
  sigaction(SIGTERM, &stop, nullptr);
  if (mode == "list" && argc - at == 1) return list(runs, static_cast<size_t>(std::max(bytes, 1024)), argv[at]);
  if (mode == "attributes" && argc - at == 1) return attributes(runs, argv[at]);
  if ((mode == "once" || mode == "watch") && argc - at == 4) {
    Bench bench(argv[at], argv[at + 1], argv[at + 2], argv[at + 3]);
    return mode == "once" ? bench.once(runs, warmups) : bench.watch(runs, warmups);
  }
  usage();
}
