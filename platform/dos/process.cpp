// Starting programs; see process.h.
#include "platform/dos/process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/dos/drives.h"
#include "platform/dos/host_paths.h"
#include "platform/dos/dos_path.h"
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

// The host file that a program path names, with the loader's extension
// tries; `batch` tells whether it is a batch file. False (ENOENT) when none
// exists.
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
    batch = strcasecmp(extensionOf(candidate).c_str(), "bat") == 0;
    return true;
  }
  errno = kLoadNotFound;
  return false;
}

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

bool spawnAndWait(const std::vector<std::string>& args, int& exitStatus) {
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

  IgnoreKeyboardSignals quiet;
  pid_t pid = -1;
  int error = host::faultNow(host::FaultOp::spawn) ? errno
                                                   : posix_spawn(&pid, argv[0], nullptr, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  if (error != 0) {
    errno = loaderError(error);
    return false;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      exitStatus = 0;
      return true;  // it ran; its end cannot be read
    }
  }
  exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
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

bool runProgram(const std::string& dosPath, const std::string& commandTail, int& exitStatus) {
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
  return spawnAndWait(args, exitStatus);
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
