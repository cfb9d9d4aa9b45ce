// Starting programs; see process.h.
#include "platform/dos/process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "platform/dos/drives.h"
#include "platform/dos/error_pipe.h"
#include "platform/dos/host_paths.h"
#include "platform/dos/dos_path.h"
#include "platform/host/ascii.h"
#include "platform/host/faults.h"

extern char** environ;

namespace qvx::dos {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

bool isRegularFile(const std::string& hostPath) {
  struct stat st;
  return stat(hostPath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The extension of the file name at the end of `path` (after its last "."),
// "" when it has none.
std::string extensionOf(const std::string& path) {
  std::string_view name = splitPath(path).name;
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return "";
  return std::string(name.substr(dot + 1));
}

}  // namespace

bool findProgramFile(const std::string& dosPath, std::string& hostPath, bool& batch) {
  std::vector<std::string> candidates;
  if (extensionOf(dosPath).empty()) {
    for (const char* ext : {".com", ".exe", ".bat"}) candidates.push_back(dosPath + ext);
  }
  candidates.push_back(dosPath);
  for (const std::string& candidate : candidates) {
    std::string host;
    if (!resolvePath(candidate.c_str(), host) || !isRegularFile(host)) continue;
    hostPath = host;
    batch = host::equalsIgnoringCase(extensionOf(candidate), "bat");
    return true;
  }
  errno = kLoadNotFound;
  return false;
}

namespace {

// The loader's error number for what posix_spawn reported.
int loaderError(int error) {
  switch (error) {
    case ENOEXEC:
    case EACCES:  // no execute permission: not a program that can be run
    case EISDIR:
    case ELIBBAD:
      return kLoadNotExecutable;
    case ENOMEM:
    case EAGAIN:  // out of processes
    case E2BIG:
      return kLoadNoMemory;
    default:
      return error;
  }
}

// While the child runs the terminal is in its normal mode, so Ctrl-C and
// Ctrl-\ reach every process on it: they are the child's to act on.
class IgnoreKeyboardSignals {
 public:
  IgnoreKeyboardSignals() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &savedInt_);
    sigaction(SIGQUIT, &ignore, &savedQuit_);
  }
  ~IgnoreKeyboardSignals() {
    sigaction(SIGINT, &savedInt_, nullptr);
    sigaction(SIGQUIT, &savedQuit_, nullptr);
  }
  IgnoreKeyboardSignals(const IgnoreKeyboardSignals&) = delete;
  IgnoreKeyboardSignals& operator=(const IgnoreKeyboardSignals&) = delete;

 private:
  struct sigaction savedInt_ {};
  struct sigaction savedQuit_ {};
};

int64_t monotonicMs() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

bool spawnAndWait(const std::vector<std::string>& args, int& exitStatus, ChildRecord* record) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawnattr_t attr;
  if (posix_spawnattr_init(&attr) != 0) {
    errno = kLoadNoMemory;
    return false;
  }
  sigset_t defaults, none;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGQUIT);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  // With a record, standard error goes to the record; where no pipe can be
  // had, to the null device as without one.
  ErrorPipe errors;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (record != nullptr && errors.open()) {
    posix_spawn_file_actions_adddup2(&actions, errors.programEnd(), STDERR_FILENO);
  }

  IgnoreKeyboardSignals quiet;
  pid_t pid = -1;
  const int64_t start = monotonicMs();
  int error = host::faultNow(host::FaultOp::spawn)
                  ? errno
                  : posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  errors.started();
  if (error != 0) {
    errno = loaderError(error);
    return false;
  }
  int status = 0;
  const bool known = errors.waitFor(pid, status);
  exitStatus = !known ? 0 : WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (record != nullptr) {
    record->endKnown = known;
    record->exitStatus = known && WIFEXITED(status) ? WEXITSTATUS(status) : 0;
    record->signal = known && WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    record->milliseconds = monotonicMs() - start;
    record->standardError = errors.text();
    record->standardErrorCut = errors.cut();
    record->standardErrorHeld = errors.heldOpen();
  }
  return true;
}

}  // namespace

std::vector<std::string> splitCommandTail(const std::string& tail) {
  std::vector<std::string> args;
  size_t i = 0;
  while (i < tail.size()) {
    while (i < tail.size() && isBlank(tail[i])) ++i;
    if (i == tail.size()) break;
    std::string arg;
    bool quoted = false;
    for (; i < tail.size() && (quoted || !isBlank(tail[i])); ++i) {
      if (tail[i] == '"') {
        quoted = !quoted;
      } else {
        arg += tail[i];
      }
    }
    args.push_back(arg);
  }
  return args;
}

bool runProgram(const std::string& dosPath, const std::string& commandTail, int& exitStatus, ChildRecord* record) {
  std::string program;
  bool batch = false;
  if (!findProgramFile(dosPath, program, batch)) return false;
  std::vector<std::string> args;
  if (batch) {
    // A batch file is the command interpreter's to run. It is a Linux
    // program here, so it is given the batch file's host path.
    const char* comspec = std::getenv("COMSPEC");
    std::string interpreter;
    if (comspec == nullptr || comspec[0] == '\0' || !valueAsHostPath(comspec, interpreter)) {
      errno = kLoadNotExecutable;
      return false;
    }
    args = {interpreter, "/C", program};
  } else {
    args = {program};
  }
  for (std::string& a : splitCommandTail(commandTail)) args.push_back(std::move(a));
  if (record != nullptr) {
    record->program = args[0];
    record->arguments.assign(args.begin() + 1, args.end());
  }
  if (spawnAndWait(args, exitStatus, record)) return true;
  // The file is there, so what the system did not find is what runs it: the
  // interpreter of a script ("#!"), or the command interpreter.
  if (errno == kLoadNotFound && isRegularFile(program)) errno = kLoadNotExecutable;
  return false;
}

bool pointStandardErrorAtNul() {
  int fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = dup2(fd, STDERR_FILENO) == STDERR_FILENO;  // dup2 clears close-on-exec
  close(fd);
  return ok;
}

void ignoreInterruptKey() { signal(SIGINT, SIG_IGN); }

}  // namespace qvx::dos
