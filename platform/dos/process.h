// Starting programs and the process settings they inherit: the DOS "load and
// execute a program and wait for it", standard error on the null device, and
// the interrupt key.
//
// A program is started with posix_spawn, never through a shell. Its argument
// text is split as a DOS C start-up splits a command tail. A program file
// name without an extension is tried with ".com", ".exe" and ".bat"
// appended, then as it stands (Linux programs have none); a ".bat" runs as
// COMSPEC /C path arguments. The child inherits the environment, the open
// handles and the current directory; the interrupt and quit signals are
// back to their defaults in it.
//
// Started from a terminal whose foreground the caller has, the child runs as
// a shell runs a job: in a process group of its own that has the terminal's
// foreground, so the keyboard's signals go to it alone. When it stops
// (Ctrl-Z), the caller stops with it and both go on together; when it ends,
// the caller takes the foreground back, whatever the child did with it. A
// signal that ends the caller while the child runs goes on to the child's
// group (SIGHUP as SIGHUP, the others as SIGTERM), and the caller waits a
// moment for it, so no orphan holds the terminal. Otherwise the child runs
// in the caller's group, which ignores the interrupt and quit signals while
// it waits.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qvx::dos {

// Blanks (space, tab) separate arguments; double quotes group, and are
// dropped. A quoted empty text ("") is an argument of its own. A backslash is
// an ordinary character, since DOS paths end in one ("C:\CASES\").
std::vector<std::string> splitCommandTail(const std::string& tail);

// Error numbers of the program loader, as the C library of the time gave
// them (the Linux numbers agree).
enum : int {
  kLoadNotFound = 2,
  kLoadNotExecutable = 8,
  kLoadNoMemory = 12,
};

// How the loader starts the program path `dosPath`, worked out before
// anything is started: runProgram goes by it, and a check of a menu file asks
// it what the menu will do.
struct ProgramStart {
  std::string file;                  // the host file found, with its extension tries
  bool batch = false;                // a ".bat", which COMSPEC runs
  std::vector<std::string> command;  // what is executed, before the arguments: the file, or COMSPEC /C file
  int error = 0;                     // 0, or the loader's error number the start ends with
  std::string why;                   // with an error: its cause, in words
};
// What is executed must be runnable: execute permission, and for a script
// ("#!") an interpreter that is there and runnable itself. Which binary
// formats the system takes is its own to judge, at the start.
ProgramStart planStart(const std::string& dosPath);

// What became of a program that was started, for a log.
struct ChildRecord {
  std::string program;                 // the host file started (COMSPEC for a ".bat")
  std::vector<std::string> arguments;  // those after the program's own name
  bool endKnown = true;                // false: its end could not be read
  int exitStatus = 0;                  // when it exited
  int signal = 0;                      // the signal that ended it, or 0
  int64_t milliseconds = 0;            // from its start to its end
  std::string standardError;           // the first ErrorPipe::kKept bytes it wrote there
  bool standardErrorCut = false;       // it wrote more
  bool standardErrorHeld = false;      // a program it started still held standard error
};

// Starts the program at `dosPath` with the command tail and waits for it to
// end. True when it ran (`exitStatus` gets its exit code, or 128 plus the
// signal that ended it). False with errno set when it could not be started:
// kLoadNotFound (no such file), kLoadNotExecutable (not a program this system
// can run, a script whose interpreter is missing, or a ".bat" without
// COMSPEC), kLoadNoMemory (no room for a new process), or another error
// number of the system. With a `record`, the program's standard error goes
// into it through a pipe (instead of the menu's, the null device), and
// `record` tells what was started and how it ended.
bool runProgram(const std::string& dosPath, const std::string& commandTail, int& exitStatus,
                ChildRecord* record = nullptr);

// Points handle 2 at the null device for the rest of the run, so every
// program started later inherits a standard error whose output is discarded.
// The standard error it had is kept, out of the children's reach.
bool pointStandardErrorAtNul();
// Writes `text` to the standard error the program was started with (handle 2
// while it was never pointed at the null device): a last word for the shell
// once the screen is given back.
void writeFormerStandardError(const std::string& text);

// Ignores the interrupt key (Ctrl-C, SIGINT) for the rest of the run.
void ignoreInterruptKey();

}  // namespace qvx::dos
