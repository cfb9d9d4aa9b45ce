// Test helpers: temporary directory trees, scoped environment variables, and
// running a program of the package with its output captured, through pipes
// or on a pseudo-terminal.
#pragma once

#include <csignal>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace qvx::test {

// A fresh directory under $TMPDIR (or /tmp), removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // `relative` may hold "/"; missing directories are made.
  std::string file(const std::string& relative) const { return path_ + "/" + relative; }
  void write(const std::string& relative, const std::string& bytes) const;
  void mkdir(const std::string& relative) const;
  bool exists(const std::string& relative) const;
  std::string read(const std::string& relative) const;
  // Names in a directory, sorted.
  std::vector<std::string> list(const std::string& relative = "") const;

 private:
  std::string path_;
};

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);
// The lines of a text, without their "\n"; a last line without one counts.
std::vector<std::string> lines(const std::string& text);
// Its first line, without the "\n".
std::string firstLine(const std::string& text);
// Its lines in runs between empty lines (a chart, a paragraph).
std::vector<std::vector<std::string>> paragraphs(const std::string& text);
// The bytes of a record as a file holds them (a case file's header or row).
template <typename T>
std::string bytesOf(const T& value) {
  return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

// Until `done` holds, asked every millisecond for at most 20 s; false when it
// never did.
bool eventually(const std::function<bool()>& done);

// Sets (or, with nullptr, unsets) a variable for the scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::string old_;
  bool had_;
};

// Changes the working directory for the scope.
class ScopedCwd {
 public:
  explicit ScopedCwd(const std::string& dir);
  ~ScopedCwd();
  ScopedCwd(const ScopedCwd&) = delete;
  ScopedCwd& operator=(const ScopedCwd&) = delete;

 private:
  std::string old_;
};

// Which of a program's output streams goes to a pseudo-terminal, as when a
// person runs it, instead of a pipe.
enum class OnTerminal { none, output, error };

struct RunOptions {
  std::string input;                       // bytes on standard input
  std::string cwd;                         // empty: the test's own
  std::map<std::string, std::string> env;  // added to (or replacing) the test's environment
  std::vector<std::string> unsetEnv;
  bool holdInputOpen = false;              // standard input stays open (a pipe) until the child ends
  int64_t fileSizeLimit = -1;              // RLIMIT_FSIZE for the child, in bytes
  int timeoutSeconds = 60;
  // The terminal is raw, so the bytes come exactly as written (no line end
  // changed), and the program runs in a session of its own. run() only.
  OnTerminal terminal = OnTerminal::none;
};

struct RunResult {
  int exitCode = -1;  // -1 when killed by a signal
  int signal = 0;
  std::string out;
  std::string err;
};

// Runs `program` (a path) with `args`; never through a shell.
RunResult run(const std::string& program, const std::vector<std::string>& args, const RunOptions& options = {});

// A program started in the background with standard input at its end and
// its output kept in files, so tests can run several at once, look at its
// output while it runs, and kill it. The destructor kills what still runs.
class Background {
 public:
  Background(const std::string& program, const std::vector<std::string>& args, const RunOptions& options = {});
  ~Background();
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;

  // What it has written to standard output so far.
  std::string outputSoFar() const;
  bool running();
  void kill(int sig = SIGKILL);
  // Waits for the end (at most options.timeoutSeconds, then kills it).
  RunResult wait();

 private:
  int pid_ = -1;
  bool done_ = false;
  int timeoutSeconds_;
  RunResult result_;
  std::string outPath_, errPath_;
};

// A file system of its own for the scope, mounted at path(): a loop-back
// ext4 image of the given size, which a test can fill. Mounting needs root
// and a loop device; where it cannot be had, mounted() is false and why()
// says what failed, for the skip message.
class ScratchFileSystem {
 public:
  explicit ScratchFileSystem(int kilobytes);
  ~ScratchFileSystem();
  ScratchFileSystem(const ScratchFileSystem&) = delete;
  ScratchFileSystem& operator=(const ScratchFileSystem&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& why() const { return why_; }
  const std::string& path() const { return mountPoint_; }
  // Writes into `relative` until the file system is full.
  void fill(const std::string& relative) const;

 private:
  TempDir dir_;
  std::string mountPoint_;
  bool mounted_ = false;
  std::string why_;
};

// Makes a directory refuse to give up its entries, so a file in it cannot be
// deleted: read-only for a normal user, append-only for root (whom
// permissions do not stop). Undone at the end of the scope.
class UndeletableEntries {
 public:
  explicit UndeletableEntries(const std::string& dir);
  ~UndeletableEntries();
  UndeletableEntries(const UndeletableEntries&) = delete;
  UndeletableEntries& operator=(const UndeletableEntries&) = delete;
  bool active() const { return active_; }

 private:
  std::string dir_;
  bool active_ = false;
  bool asRoot_ = false;
};

// Another local user, for a test run as root that acts as users other than
// itself: the command line (for setpriv, kSetpriv) that runs `command` with
// user and group `uid` and only the supplementary groups `groups`.
inline constexpr const char* kSetpriv = "/usr/bin/setpriv";
// Why a test cannot act as other users here ("" when it can): it needs root
// and setpriv.
std::string whyNoOtherUsers();
std::vector<std::string> asUser(unsigned uid, const std::vector<std::string>& command,
                                const std::vector<unsigned>& groups = {});

// A home and XDG places of a test's own in `dir` (home, state, config and a
// private runtime), owned by `owner`, for the programs it runs with
// `options`: a program run as another user, or one whose state the test
// reads. Otherwise every test has those of the suite (the CTest
// environment).
void ownHome(RunOptions& options, const std::string& dir, unsigned owner);

// The host's limit of queued inotify events, for a test that makes the
// queue overflow on purpose: 0, with why in `why`, when it cannot be read
// or is too large to overflow in a test's time.
long inotifyQueueLimit(std::string& why);
// `count` empty files in `dir`, named `stem` and a number (0 on), each one
// event for a watch of it.
void makeEmptyFiles(const std::string& dir, const std::string& stem, long count);

// A program of the package, from the build's bin directory (QVX_BIN).
std::string binPath(const std::string& name);
// A helper program of the test suite (built into the build's test-bin).
std::string testBinPath(const std::string& name);
// A file of the source tree (QVX_SOURCE), such as "examples/...".
std::string sourcePath(const std::string& relative);

}  // namespace qvx::test
