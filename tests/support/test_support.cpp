// Test helpers; see test_support.h.
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <ftw.h>
#include <linux/fs.h>
#include <poll.h>
#include <pty.h>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

// ChildVectors copies this process's environment from here as the base of a child's.
extern char** environ;

namespace qvx::test {
namespace {

// Makes the folder before each slash: "/a/b/c" makes /a and /a/b, but not c, while "/a/b/c/" makes
// c too. The search starts at 1 to pass over the root's slash. A failing mkdir is ignored, since
// the folder often exists already; a real failure shows when the path is used.
void makeParents(const std::string& path) {
  for (size_t pos = path.find('/', 1); pos != std::string::npos; pos = path.find('/', pos + 1)) {
    ::mkdir(path.substr(0, pos).c_str(), 0777);
  }
}

int removeEntry(const char* path, const struct stat*, int type, struct FTW*) {
  // Not through a link: that would change the file it points at (a program
  // of the build that other users' tests run).
  if (type != FTW_SL) ::chmod(path, 0700);
  // The result goes back to nftw, which ends its walk at the first value that is not 0.
  return ::remove(path);
}

}  // namespace

// An empty TMPDIR counts as unset. mkdtemp writes the folder's final name over the X's, so it
// needs a writable, terminated copy of the template.
TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string templ = std::string(base != nullptr && base[0] != '\0' ? base : "/tmp") + "/qvx-test-XXXXXX";
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data()) == nullptr) {
    ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
  }
  path_ = buf.data();
}

// FTW_DEPTH visits a folder after its contents, so it is empty when removed. FTW_PHYS does not
// follow links, so files outside the folder that a link points to stay.
TempDir::~TempDir() { nftw(path_.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS); }

void TempDir::write(const std::string& relative, const std::string& bytes) const {
  writeFile(file(relative), bytes);
}

void TempDir::mkdir(const std::string& relative) const {
  std::string p = file(relative);
  // The added slash makes makeParents create the last part as well.
  makeParents(p + "/");
}

bool TempDir::exists(const std::string& relative) const {
  struct stat st;
  // lstat looks at the entry itself, so a link whose target is gone still exists here.
  return ::lstat(file(relative).c_str(), &st) == 0;
}

std::string TempDir::read(const std::string& relative) const { return readFile(file(relative)); }

// An empty name lists the temporary folder itself, and a folder that cannot be opened gives an
// empty list. The names are sorted because readdir promises no order.
std::vector<std::string> TempDir::list(const std::string& relative) const {
  std::vector<std::string> names;
  if (DIR* d = opendir(relative.empty() ? path_.c_str() : file(relative).c_str())) {
    while (struct dirent* e = readdir(d)) {
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A newline ends a line and does not start another: "a\n\nb\n" gives "a", "" and "b". A last line
// without its newline still counts, and empty text gives no lines.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// Starts with one open group and opens another at each empty line: "a\nb\n\nc" gives {a, b} and
// {c}. Two empty lines in a row leave an empty group between them, and empty text gives one empty
// group.
std::vector<std::vector<std::string>> paragraphs(const std::string& text) {
  std::vector<std::vector<std::string>> out(1);
  for (const std::string& line : lines(text)) {
    if (line.empty()) {
      out.emplace_back();
    } else {
      out.back().push_back(line);
    }
  }
  return out;
}

// Tries 20000 times with a pause of 1 ms, so it gives up after 20 seconds at the earliest; the
// time done itself takes comes on top.
bool eventually(const std::function<bool()>& done) {
  for (int i = 0; i < 20000; ++i) {
    if (done()) return true;
    ::usleep(1000);
  }
  return done();
}

// A file that cannot be opened reads as "", so callers that must tell it from an empty file have
// to check for it separately.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeFile(const std::string& path, const std::string& bytes) {
  makeParents(path);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) ADD_FAILURE() << "cannot write " << path;
}

// A null value removes the variable for the scope. The old value is copied before the change,
// because getenv's pointer need not stay valid after it, and had_ tells a variable that was unset
// from one that was empty.
ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
  const char* old = std::getenv(name);
  had_ = old != nullptr;
  if (had_) old_ = old;
  if (value != nullptr) {
    setenv(name, value, 1);
  } else {
    unsetenv(name);
  }
}

ScopedEnv::~ScopedEnv() {
  if (had_) {
    setenv(name_.c_str(), old_.c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
}

ScopedCwd::ScopedCwd(const std::string& dir) {
  char buf[4096];
  if (getcwd(buf, sizeof buf) != nullptr) old_ = buf;
  if (chdir(dir.c_str()) != 0) ADD_FAILURE() << "chdir " << dir;
}

ScopedCwd::~ScopedCwd() {
  // old_ is empty when getcwd failed; then there is no folder to go back to and the current one
  // stays.
  if (!old_.empty() && chdir(old_.c_str()) != 0) ADD_FAILURE() << "chdir back";
}

namespace {

// The environment and argument vectors of a child: the strings, and the
// pointers into them that execve takes.
struct ChildVectors {
  std::vector<std::string> envText, argText;
  std::vector<char*> envp, argv;

  // Each list of strings is finished before pointers into it are taken, since a later push_back
  // could move the strings and leave the pointers dangling. Variables of options.env replace
  // inherited ones of the same name; unsetEnv filters just the inherited ones, so a name in both
  // is still set.
  ChildVectors(const std::string& program, const std::vector<std::string>& args, const RunOptions& options) {
    for (char** e = environ; *e != nullptr; ++e) {
      std::string entry = *e;
      std::string key = entry.substr(0, entry.find('='));
      if (options.env.count(key) != 0) continue;
      if (std::find(options.unsetEnv.begin(), options.unsetEnv.end(), key) != options.unsetEnv.end()) continue;
      envText.push_back(entry);
    }
    for (const auto& [k, v] : options.env) envText.push_back(k + "=" + v);
    for (std::string& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);
    argText.push_back(program);
    argText.insert(argText.end(), args.begin(), args.end());
    for (std::string& a : argText) argv.push_back(a.data());
    argv.push_back(nullptr);
  }
};

// In the child after fork: the working directory and limits, then the program.
[[noreturn]] void execChild(const std::string& program, ChildVectors& v, const RunOptions& options) {
  // 126 marks a working directory that could not be entered and 127 a program that could not be
  // executed. _exit skips the clean-up of the test process, of which this child is a copy.
  if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
  // A negative limit means none; 0 is a real limit under which the program cannot put a byte into
  // a regular file.
  if (options.fileSizeLimit >= 0) {
    struct rlimit r{static_cast<rlim_t>(options.fileSizeLimit), static_cast<rlim_t>(options.fileSizeLimit)};
    setrlimit(RLIMIT_FSIZE, &r);
  }
  execve(program.c_str(), v.argv.data(), v.envp.data());
  _exit(127);
}

void noteStatus(int status, RunResult& result) {
  if (WIFEXITED(status)) {
    result.exitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
}

// Where a child's standard output and error go: a pipe each, or a raw
// pseudo-terminal for the one that `which` names. `read` holds the parent's
// ends, `write` the child's.
struct OutputEnds {
  int read[2] = {-1, -1};
  int write[2] = {-1, -1};

  // Index 0 is standard output and 1 standard error. With OnTerminal::none neither matches, so
  // both become pipes.
  bool open(OnTerminal which) {
    for (int i = 0; i < 2; ++i) {
      const bool onTerminal = which == (i == 0 ? OnTerminal::output : OnTerminal::error);
      if (!(onTerminal ? openRawTerminal(read[i], write[i]) : openPipe(read[i], write[i]))) return false;
    }
    return true;
  }

  // In the parent once the child has them, so the ends read end-of-file (a
  // terminal: EIO) when the child is gone.
  void closeChildEnds() {
    for (int& fd : write) {
      if (fd >= 0) close(fd);
      fd = -1;
    }
  }

 private:
  static bool openPipe(int& parent, int& child) {
    int p[2];
    // Close-on-exec keeps these ends out of the executed program, which holds just its dup2
    // copies; a stray write end would keep the reader from seeing end-of-file.
    if (pipe2(p, O_CLOEXEC) != 0) return false;
    parent = p[0];
    child = p[1];
    return true;
  }
  // openpty takes no close-on-exec flag, so it is set on each end afterwards. Raw mode passes
  // output through unchanged; otherwise the terminal would turn "\n" into "\r\n".
  static bool openRawTerminal(int& parent, int& child) {
    if (openpty(&parent, &child, nullptr, nullptr, nullptr) != 0) return false;
    fcntl(parent, F_SETFD, FD_CLOEXEC);
    fcntl(child, F_SETFD, FD_CLOEXEC);
    struct termios raw {};
    tcgetattr(child, &raw);
    cfmakeraw(&raw);
    tcsetattr(child, TCSANOW, &raw);
    return true;
  }
};

}  // namespace

// Collects output until both ends are closed or the time is up, then reaps the child. A failure to
// set up or a timeout is recorded as a test failure, and a result is returned either way.
RunResult run(const std::string& program, const std::vector<std::string>& args, const RunOptions& options) {
  RunResult result;
  int in[2];
  OutputEnds outputs;
  if (pipe2(in, O_CLOEXEC) != 0 || !outputs.open(options.terminal)) {
    ADD_FAILURE() << "pipe or pseudo-terminal";
    return result;
  }
  ChildVectors vectors(program, args, options);

  pid_t pid = fork();
  if (pid == 0) {
    // A new session has no controlling terminal, so the program cannot reach the one the tests
    // were started from through /dev/tty.
    if (options.terminal != OnTerminal::none) setsid();
    // The copies made by dup2 do not carry the close-on-exec flag, so descriptors 0 to 2 stay open
    // in the program.
    dup2(in[0], 0);
    dup2(outputs.write[0], 1);
    dup2(outputs.write[1], 2);
    execChild(program, vectors, options);
  }
  close(in[0]);
  outputs.closeChildEnds();
  // Feed the input and drain both outputs together so no pipe fills up.
  size_t fed = 0;
  // With nothing to feed, the program sees end-of-file on its input at once, unless the test asked
  // to hold it open.
  if (options.input.empty() && !options.holdInputOpen) {
    close(in[1]);
    in[1] = -1;
  }
  // Without this, writing to a program that has already closed its input would end the test
  // process; now write fails and the feeding stops.
  std::signal(SIGPIPE, SIG_IGN);
  struct timespec start;
  clock_gettime(CLOCK_MONOTONIC, &start);
  // A reference, so that setting an end to -1 below also marks it closed in outputs.
  int (&fds)[2] = outputs.read;
  while (fds[0] >= 0 || fds[1] >= 0) {
    // An input held open with nothing left to feed is not polled.
    int feeding = fed < options.input.size() ? in[1] : -1;
    // poll skips negative descriptors and reports no events for them, so each stream keeps its
    // place in the array after it is closed.
    struct pollfd p[3] = {{fds[0], POLLIN, 0}, {fds[1], POLLIN, 0}, {feeding, POLLOUT, 0}};
    // Waits at most a second at a time, so the time limit is checked even when the program is
    // silent.
    int n = poll(p, 3, 1000);
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Compares whole seconds: with a limit of 10, a start at 5.9 and now at 16.0 give 11, which is
    // over after 10.1 seconds.
    if (now.tv_sec - start.tv_sec > options.timeoutSeconds) {
      kill(pid, SIGKILL);
      ADD_FAILURE() << program << " timed out";
      break;
    }
    if (n <= 0) continue;
    char buf[65536];
    for (int i = 0; i < 2; ++i) {
      // A hang-up is handled like data: read still delivers what is left, and its end or error
      // then closes this side.
      if (fds[i] < 0 || !(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t r = read(fds[i], buf, sizeof buf);
      if (r > 0) {
        (i == 0 ? result.out : result.err).append(buf, static_cast<size_t>(r));
      } else if (r == 0 || errno != EINTR) {  // a terminal's end reads as EIO
        close(fds[i]);
        fds[i] = -1;
      }
    }
    if (in[1] >= 0 && fed < options.input.size() && (p[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t w = write(in[1], options.input.data() + fed, options.input.size() - fed);
      if (w > 0) fed += static_cast<size_t>(w);
      // Closing after the last byte is what gives the program its end-of-file; with holdInputOpen
      // the end stays open until the loop is over.
      if (w <= 0 || (fed == options.input.size() && !options.holdInputOpen)) {
        close(in[1]);
        in[1] = -1;
      }
    }
  }
  if (in[1] >= 0) close(in[1]);
  for (int fd : fds) {
    if (fd >= 0) close(fd);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  noteStatus(status, result);
  return result;
}

// Both outputs go to temporary files, so the program cannot block on a full pipe while the test
// does other work, and outputSoFar can read them at any moment.
Background::Background(const std::string& program, const std::vector<std::string>& args, const RunOptions& options)
    : timeoutSeconds_(options.timeoutSeconds) {
  const char* base = std::getenv("TMPDIR");
  std::string templ = std::string(base != nullptr && base[0] != '\0' ? base : "/tmp") + "/qvx-output-XXXXXX";
  std::string paths[2];
  int fds[2];
  for (int i = 0; i < 2; ++i) {
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    fds[i] = mkostemp(buf.data(), O_CLOEXEC);
    if (fds[i] < 0) ADD_FAILURE() << "mkostemp: " << std::strerror(errno);
    paths[i] = buf.data();
  }
  outPath_ = paths[0];
  errPath_ = paths[1];
  ChildVectors vectors(program, args, options);
  pid_ = fork();
  if (pid_ == 0) {
    // The program reads end-of-file from its standard input at once and cannot take input meant
    // for the test.
    int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    dup2(fds[0], 1);
    dup2(fds[1], 2);
    execChild(program, vectors, options);
  }
  for (int fd : fds) close(fd);
  if (pid_ < 0) {
    ADD_FAILURE() << "fork: " << std::strerror(errno);
    // Nothing was started, and pid_ is -1, which kill takes as every process it may signal; done_
    // keeps the destructor and kill() from using it.
    done_ = true;
  }
}

Background::~Background() {
  if (!done_) {
    ::kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  ::unlink(outPath_.c_str());
  ::unlink(errPath_.c_str());
}

std::string Background::outputSoFar() const { return readFile(outPath_); }

// The first call that finds the program ended also reaps it and stores its status. From then on
// the process number may be reused, so done_ stops further waits and signals.
bool Background::running() {
  if (done_) return false;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
  noteStatus(status, result_);
  done_ = true;
  return false;
}

void Background::kill(int sig) {
  if (!done_) ::kill(pid_, sig);
}

// On a timeout the program is killed but the loop goes on until running() has reaped it, so the
// result then carries SIGKILL as its signal. The output files are read after the end, when they
// are complete.
RunResult Background::wait() {
  struct timespec start, now;
  clock_gettime(CLOCK_MONOTONIC, &start);
  while (running()) {
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (now.tv_sec - start.tv_sec > timeoutSeconds_) {
      ADD_FAILURE() << "a background program timed out";
      kill(SIGKILL);
    }
    struct timespec pause{0, 2000000};
    nanosleep(&pause, nullptr);
  }
  result_.out = readFile(outPath_);
  result_.err = readFile(errPath_);
  return result_;
}

// Each step that fails leaves its reason in why_ and mounted_ false, so the destructor has nothing
// to unmount.
ScratchFileSystem::ScratchFileSystem(int kilobytes) {
  mountPoint_ = dir_.file("mnt");
  dir_.mkdir("mnt");
  std::string image = dir_.file("image");
  // truncate does not create a file, so its failure on the missing image leads to writeFile making
  // it.
  if (truncate(image.c_str(), 0) != 0) writeFile(image, "");
  // The size comes from extending the empty file: 2048 kilobytes give 2097152 bytes, or 2048
  // blocks of the 1024 bytes asked of mkfs.
  if (truncate(image.c_str(), off_t{kilobytes} * 1024) != 0) {
    why_ = "cannot size the image";
    return;
  }
  // Small blocks, no journal: the file system fills at once and its
  // directory blocks fill with few names.
  RunResult made = run("/usr/sbin/mkfs.ext4", {"-q", "-F", "-b", "1024", "-N", "512", "-O", "^has_journal", image});
  if (made.exitCode != 0) {
    why_ = "mkfs.ext4: " + made.err;
    return;
  }
  RunResult m = run("/usr/bin/mount", {"-o", "loop", image, mountPoint_});
  if (m.exitCode != 0) {
    why_ = "mount -o loop (needs root and a loop device): " + m.err;
    return;
  }
  mounted_ = true;
}

ScratchFileSystem::~ScratchFileSystem() {
  // The destructor's body runs before dir_ is destroyed, so the file system is unmounted before
  // the folder holding its mount point is removed.
  if (mounted_) run("/usr/bin/umount", {mountPoint_});
}

void ScratchFileSystem::fill(const std::string& relative) const {
  int fd = open((mountPoint_ + "/" + relative).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    ADD_FAILURE() << "cannot create " << relative;
    return;
  }
  std::string block(65536, 'x');
  // Writes blocks of the same size while they succeed and halves the size at each failure: 65536,
  // 32768, and so on to 1. When a single byte fails, 1 / 2 is 0 and the loop ends with the space
  // used up.
  for (size_t size = block.size(); size > 0;) {
    if (write(fd, block.data(), size) <= 0) size /= 2;  // what is left, down to the last byte
  }
  fsync(fd);
  close(fd);
}

// Removing an entry needs write permission on its folder, so mode 0555 is enough for an ordinary
// user. Root passes over permission bits, so there the folder gets the append-only attribute,
// which allows new entries but no removal. active_ stays false when neither could be set, for
// example on a file system without such attributes.
UndeletableEntries::UndeletableEntries(const std::string& dir) : dir_(dir), asRoot_(geteuid() == 0) {
  if (!asRoot_) {
    active_ = chmod(dir.c_str(), 0555) == 0;
    return;
  }
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  int flags = 0;
  if (ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
    flags |= FS_APPEND_FL;
    active_ = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  close(fd);
}

// Must run before the folder is cleaned up, or its entries could not be removed.
UndeletableEntries::~UndeletableEntries() {
  if (!active_) return;
  if (!asRoot_) {
    chmod(dir_.c_str(), 0755);
    return;
  }
  int fd = open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  int flags = 0;
  // The flags are read again, so that just the append-only one is cleared and others keep their
  // state.
  if (ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
    flags &= ~FS_APPEND_FL;
    ioctl(fd, FS_IOC_SETFLAGS, &flags);
  }
  close(fd);
}

long inotifyQueueLimit(std::string& why) {
  long limit = 0;
  if (FILE* f = std::fopen("/proc/sys/fs/inotify/max_queued_events", "r")) {
    if (std::fscanf(f, "%ld", &limit) != 1) limit = 0;
    std::fclose(f);
  }
  // Overflowing the queue takes more events than the limit, so a very large one is turned down:
  // 16384 is returned, while 200000 gives 0 and the reason in why. An unreadable limit counts as 0
  // and is turned down too.
  if (limit > 0 && limit <= 100000) return limit;
  why = "the host's event queue limit is " + std::to_string(limit);
  return 0;
}

// Names are numbered from 0: stem "f" and count 3 make f0, f1 and f2. The first failure ends the
// run, so a full disk gives one message and not thousands.
void makeEmptyFiles(const std::string& dir, const std::string& stem, long count) {
  for (long i = 0; i < count; ++i) {
    int fd = ::open((dir + "/" + stem + std::to_string(i)).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
      ADD_FAILURE() << "cannot make " << dir << "/" << stem << i;
      return;
    }
    ::close(fd);
  }
}

// An empty answer means that it can be done; otherwise the text is the reason a test can give for
// skipping.
std::string whyNoOtherUsers() {
  if (geteuid() != 0) return "acting as other local users needs root";
  if (access(kSetpriv, X_OK) != 0) return std::string("acting as other local users needs ") + kSetpriv;
  return "";
}

// Builds the arguments for kSetpriv, which the caller runs as the program. The user number serves
// as group number too: uid 7 with groups {8, 9} gives --reuid=7 --regid=7 --groups=8,9 and then
// the command. Without groups the supplementary ones are cleared, so none of root's remain.
std::vector<std::string> asUser(unsigned uid, const std::vector<std::string>& command,
                                const std::vector<unsigned>& groups) {
  std::vector<std::string> args = {"--reuid=" + std::to_string(uid), "--regid=" + std::to_string(uid)};
  if (groups.empty()) {
    args.push_back("--clear-groups");
  } else {
    std::string list;
    for (unsigned g : groups) list += (list.empty() ? "" : ",") + std::to_string(g);
    args.push_back("--groups=" + list);
  }
  args.insert(args.end(), command.begin(), command.end());
  return args;
}

void ownHome(RunOptions& options, const std::string& dir, unsigned owner) {
  const std::pair<const char*, const char*> places[] = {
      {"HOME", "home"}, {"XDG_STATE_HOME", "state"}, {"XDG_CONFIG_HOME", "config"}, {"XDG_RUNTIME_DIR", "runtime"}};
  for (const auto& [variable, name] : places) {
    const std::string path = dir + "/" + name;
    makeParents(path + "/");
    // A refused chown is accepted when the owner is the user running the test, to whom the new
    // folder belongs anyway.
    if (chown(path.c_str(), owner, owner) != 0 && owner != geteuid()) {
      ADD_FAILURE() << "cannot give " << path << " away";
    }
    options.env[variable] = path;
  }
  // The XDG rules want the runtime folder open to its owner alone, and makeParents made it with
  // the wider default mode.
  chmod((dir + "/runtime").c_str(), 0700);
}

// An empty QVX_BIN counts as unset, so the built-in folder is used and not the root directory.
std::string binPath(const std::string& name) {
  const char* bin = std::getenv("QVX_BIN");
  return std::string(bin != nullptr && bin[0] != '\0' ? bin : QVX_DEFAULT_BIN) + "/" + name;
}

// The test programs' folder lies beside the binaries' one, so setting QVX_BIN moves both: /b/bin
// leads to /b/bin/../test-bin/.
std::string testBinPath(const std::string& name) { return binPath("../test-bin/" + name); }

std::string sourcePath(const std::string& relative) {
  const char* src = std::getenv("QVX_SOURCE");
  return std::string(src != nullptr && src[0] != '\0' ? src : QVX_DEFAULT_SOURCE) + "/" + relative;
}

}  // namespace qvx::test
