// Starting programs; see process.h.
#include "platform/dos/process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/dos/drives.h"
#include "platform/dos/error_pipe.h"
#include "platform/dos/host_paths.h"
#include "platform/dos/dos_path.h"
#include "platform/host/ascii.h"
#include "platform/host/clock.h"
#include "platform/host/faults.h"
#include "platform/host/signal_cleanups.h"
#include "platform/host/terminal_mode.h"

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

// The host file the loader takes for `dosPath`, with its extension tries.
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
  return false;
}

// The interpreter a script's "#!" line names ("" when the line names none);
// false for a file that is no script, or that cannot be read to tell.
bool scriptInterpreter(const std::string& hostPath, std::string& interpreter) {
  char head[256];
  const int fd = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  const ssize_t got = read(fd, head, sizeof head);
  close(fd);
  if (got < 2 || head[0] != '#' || head[1] != '!') return false;
  std::string_view line(head + 2, static_cast<size_t>(got) - 2);
  line = line.substr(0, line.find_first_of(std::string_view("\n\0", 2)));
  const size_t begin = line.find_first_not_of(" \t");
  line = begin == std::string_view::npos ? std::string_view() : line.substr(begin);
  interpreter = std::string(line.substr(0, line.find_first_of(" \t")));
  return true;
}

// Why the system would refuse to execute `hostPath` (called `subject`), as
// far as can be told before it is asked: "" when it would not. A script's
// interpreter is followed as deep as Linux follows interpreters that are
// scripts themselves.
std::string refusal(const std::string& hostPath, const std::string& subject) {
  std::string path = hostPath;
  std::string who = subject;
  for (int depth = 0; depth < 5; ++depth) {
    if (access(path.c_str(), F_OK) != 0) return who + " is missing";
    if (!isRegularFile(path)) return who + " is no program file";
    if (access(path.c_str(), X_OK) != 0) {
      if (errno == EACCES) return who + " has no execute permission";
      return who + " cannot be run: " + std::strerror(errno);
    }
    std::string interpreter;
    if (!scriptInterpreter(path, interpreter)) return "";
    if (interpreter.empty()) return who + " has a \"#!\" line that names no interpreter";
    path = interpreter;
    who = "its interpreter " + path;
  }
  return "";
}

}  // namespace

ProgramStart planStart(const std::string& dosPath) {
  ProgramStart start;
  if (!findProgramFile(dosPath, start.file, start.batch)) {
    start.error = kLoadNotFound;
    start.why = "not found";
    return start;
  }
  if (start.batch) {
    // A batch file is the command interpreter's to run. It is a Linux
    // program here, so it is given the batch file's host path.
    const char* comspec = std::getenv("COMSPEC");
    std::string interpreter;
    const bool set = comspec != nullptr && comspec[0] != '\0';
    if (!set || !valueAsHostPath(comspec, interpreter)) {
      start.error = kLoadNotExecutable;
      start.why = set ? "a batch file, and COMSPEC (" + std::string(comspec) + ") lies on no drive"
                      : "a batch file, and COMSPEC is not set";
      return start;
    }
    start.command = {interpreter, "/C", start.file};
  } else {
    start.command = {start.file};
  }
  start.why = refusal(start.command[0], start.batch ? "COMSPEC " + start.command[0] : "the file");
  if (!start.why.empty()) start.error = kLoadNotExecutable;
  return start;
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

// The child program while it runs, for the signal clean-ups: plain data
// only.
struct Running {
  volatile sig_atomic_t pid = 0;
  volatile sig_atomic_t group = 0;  // its own process group, or 0 in ours
  int terminal = -1;                // the terminal it was given, or -1
};
Running running;

// How long the menu, ending by a signal, waits for the program it passed the
// signal on to.
constexpr int kPassOnWaitMs = 1000;

void signalChild(int sig) {
  if (running.group > 0) {
    killpg(static_cast<pid_t>(running.group), sig);
  } else if (running.pid > 0) {
    kill(static_cast<pid_t>(running.pid), sig);
  }
}

// The program lets the terminal go because the menu ends: the signal goes on
// to the program (a hang-up as a hang-up, any other end as SIGTERM), which
// is waited for briefly, and the terminal's foreground comes back to the
// menu's group, so nothing left of it holds the terminal. At SIGTSTP the
// program stops with the menu.
void passOnAtSignal(int sig) {
  if (running.pid <= 0) return;
  if (sig == SIGTSTP) {
    // The menu takes the foreground back before it stops, as a shell does
    // when its job stops: the shell it came from takes it from there, or,
    // with no shell's job control about (the menu does not stop then), the
    // menu still has it to give back when it goes on.
    signalChild(SIGTSTP);
    if (running.terminal >= 0) host::setForegroundGroup(running.terminal, getpgrp());
    return;
  }
  signalChild(sig == SIGHUP ? SIGHUP : SIGTERM);
  signalChild(SIGCONT);  // a stopped program must run to end
  for (int waited = 0; waited < kPassOnWaitMs; waited += 10) {
    int status;
    if (waitpid(static_cast<pid_t>(running.pid), &status, WNOHANG) != 0) break;
    poll(nullptr, 0, 10);
  }
  if (running.terminal >= 0) host::setForegroundGroup(running.terminal, getpgrp());
  running.pid = 0;
}

// The program goes on with the menu: with the terminal again when the menu
// (or the program itself) has its foreground; while the shell has it (the
// menu was sent on with "bg") it waits, stopped, until the menu has it.
void resumeChild(int) {
  if (running.pid <= 0) return;
  if (running.group > 0) {
    int savedErrno = errno;
    pid_t foreground = tcgetpgrp(running.terminal);
    errno = savedErrno;
    if (foreground != getpgrp() && foreground != running.group) return;
    host::setForegroundGroup(running.terminal, static_cast<pid_t>(running.group));
  }
  signalChild(SIGCONT);
}

// While the child runs in the menu's own process group (the menu is not in
// its terminal's foreground), Ctrl-C and Ctrl-\ reach both: they are the
// child's to act on.
class IgnoreKeyboardSignals {
 public:
  explicit IgnoreKeyboardSignals(bool active) : active_(active) {
    if (!active_) return;
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &savedInt_);
    sigaction(SIGQUIT, &ignore, &savedQuit_);
  }
  ~IgnoreKeyboardSignals() {
    if (!active_) return;
    sigaction(SIGINT, &savedInt_, nullptr);
    sigaction(SIGQUIT, &savedQuit_, nullptr);
  }
  IgnoreKeyboardSignals(const IgnoreKeyboardSignals&) = delete;
  IgnoreKeyboardSignals& operator=(const IgnoreKeyboardSignals&) = delete;

 private:
  bool active_;
  struct sigaction savedInt_ {};
  struct sigaction savedQuit_ {};
};

// The child stopped. Asking for the terminal (SIGTTIN, SIGTTOU) it gets it,
// when the menu has it to give. Stopped from its keyboard (Ctrl-Z) or by
// SIGSTOP, the menu stops too, as a job of the shell it came from, and both
// go on together.
void childStopped(int sig) {
  if (sig != SIGTTIN && sig != SIGTTOU) raise(SIGTSTP);
  resumeChild(SIGCONT);
}

bool spawnAndWait(const std::vector<std::string>& args, int& exitStatus, ChildRecord* record) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  // A program started from a terminal the menu has in the foreground gets a
  // process group of its own and the terminal's foreground, as a shell runs
  // a job: the keyboard's signals are its alone, what it does with the
  // terminal's foreground (an interactive shell makes groups of its own)
  // ends with it, and the menu can pass a signal on to all of it.
  const int terminal = isatty(STDIN_FILENO) && host::inForeground(STDIN_FILENO) ? STDIN_FILENO : -1;
  posix_spawnattr_t attr;
  if (posix_spawnattr_init(&attr) != 0) {
    errno = kLoadNoMemory;
    return false;
  }
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) {
    posix_spawnattr_destroy(&attr);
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
  short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
  if (terminal >= 0) {
    flags |= POSIX_SPAWN_SETPGROUP;
    posix_spawnattr_setpgroup(&attr, 0);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 35))
    // The child takes the foreground itself before it runs, so it never
    // finds the terminal another group's (the menu gives it too, below).
    posix_spawn_file_actions_addtcsetpgrp_np(&actions, terminal);
#endif
  }
  posix_spawnattr_setflags(&attr, flags);
  // With a record, standard error goes to the record; where no pipe can be
  // had, to the null device as without one.
  ErrorPipe errors;
  if (record != nullptr && errors.open()) {
    posix_spawn_file_actions_adddup2(&actions, errors.programEnd(), STDERR_FILENO);
  }

  IgnoreKeyboardSignals quiet(terminal < 0);
  running.terminal = terminal;
  host::addSignalCleanup(passOnAtSignal, host::kEndSignals | host::kCrashSignals | host::kStopSignal, resumeChild);
  // Signals wait until the clean-up knows the child (the child's own mask
  // is set apart, above).
  sigset_t all, saved;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &saved);
  pid_t pid = -1;
  const int64_t start = host::hostMonotonicMs();
  int error = host::faultNow(host::FaultOp::spawn)
                  ? errno
                  : posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), environ);
  if (error == 0) {
    running.group = terminal >= 0 ? pid : 0;
    running.pid = pid;
  }
  sigprocmask(SIG_SETMASK, &saved, nullptr);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  errors.started();
  if (error != 0) {
    host::removeSignalCleanup(passOnAtSignal);
    // A child whose exec failed had already taken the terminal's foreground
    // for its group, which is gone now: the menu takes it back before it
    // touches the terminal, or the shell's job control stops it there.
    if (terminal >= 0) host::setForegroundGroup(terminal, getpgrp());
    running.terminal = -1;
    errno = loaderError(error);
    return false;
  }
  if (terminal >= 0) {
    setpgid(pid, pid);  // as the child did; either may come first
    host::setForegroundGroup(terminal, pid);
  }
  int status = 0;
  const bool ended = errors.waitFor(pid, status, childStopped);
  host::removeSignalCleanup(passOnAtSignal);
  running.pid = 0;
  running.group = 0;
  // Whoever has the terminal's foreground now (the child, or a group it
  // made), the menu takes it back before it reads keys again.
  if (terminal >= 0) host::setForegroundGroup(terminal, getpgrp());
  running.terminal = -1;
  exitStatus = !ended ? 0 : WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (record != nullptr) {
    record->endKnown = ended;
    record->exitStatus = ended && WIFEXITED(status) ? WEXITSTATUS(status) : 0;
    record->signal = ended && WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    record->milliseconds = host::hostMonotonicMs() - start;
    errors.finish();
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
  const ProgramStart start = planStart(dosPath);
  if (start.error != 0) {
    errno = start.error;
    return false;
  }
  std::vector<std::string> args = start.command;
  for (std::string& a : splitCommandTail(commandTail)) args.push_back(std::move(a));
  if (record != nullptr) {
    record->program = args[0];
    record->arguments.assign(args.begin() + 1, args.end());
  }
  if (spawnAndWait(args, exitStatus, record)) return true;
  // The file is there, so what the system did not find is what runs it: the
  // interpreter of a script ("#!"), or the command interpreter.
  if (errno == kLoadNotFound && isRegularFile(start.file)) errno = kLoadNotExecutable;
  return false;
}

namespace {
// The standard error the program was started with, once handle 2 is the null
// device; -1 before.
int formerStandardError = -1;
}  // namespace

bool pointStandardErrorAtNul() {
  if (formerStandardError < 0) formerStandardError = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  int fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = dup2(fd, STDERR_FILENO) == STDERR_FILENO;  // dup2 clears close-on-exec
  close(fd);
  return ok;
}

void writeFormerStandardError(const std::string& text) {
  const int fd = formerStandardError >= 0 ? formerStandardError : STDERR_FILENO;
  for (size_t done = 0; done < text.size();) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // nobody to tell
    done += static_cast<size_t>(n);
  }
}

void ignoreInterruptKey() { signal(SIGINT, SIG_IGN); }

}  // namespace qvx::dos
