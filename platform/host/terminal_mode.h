// The terminal's mode and the clean-ups at a fatal signal: one owner of each
// for the whole program, so no service chains its own handlers of the fatal
// signals or keeps its own copy of the terminal's mode.
//
// Clean-ups. What must not outlive a program that a signal ends (the
// terminal in raw mode, the menu's mailbox file) is undone by a clean-up
// registered here for the signals it is about. At such a signal the
// clean-ups registered for it run, the last registered first (what was
// taken last is given back first); then the signal goes on to the
// disposition it had before the first clean-up took it (the default, in
// practice, so the program ends by that signal): raised again when it was
// sent, or left to come back by itself when it is a fault, as the faulting
// instruction runs again. A signal that is ignored when a clean-up first
// asks for it stays ignored. The table has a fixed size and the handler
// allocates nothing; the clean-ups themselves must be async-signal-safe
// (write, tcsetattr, unlink) and harmless when run again.
//
// Job control. SIGTSTP (Ctrl-Z at a shell, kill -TSTP) may be among a
// clean-up's signals too: its clean-ups run as at a fatal signal, then the
// program stops as SIGTSTP stops it by default. When it goes on (SIGCONT),
// the resume of each clean-up for SIGTSTP runs, the first registered first
// (what was given back last is taken again last). A process group that no
// shell's job control looks after does not stop at SIGTSTP (the system drops
// the signal): the resumes then run at once. They run as well at a SIGCONT
// after a stop that no clean-up saw (SIGSTOP), so a resume must be right
// when nothing was given back, and must take nothing while the program is
// not in the terminal's foreground (sent on with "bg"): a later SIGCONT
// brings it back.
//
// The terminal's mode. Saving it takes the terminal: its mode is put back at
// the signals named, until it is released. Every raw mode is made from a
// copy of the saved mode, so whatever a child program left in between is not
// carried into ours.
#pragma once

#include <cstdint>
#include <csignal>
#include <sys/types.h>

namespace qvx::host {

// A set of signal numbers (1 to 63), one bit each.
using SignalSet = uint64_t;
constexpr SignalSet signalBit(int sig) { return SignalSet{1} << sig; }

// Signals that end a program when they are sent to it.
constexpr SignalSet kEndSignals = signalBit(SIGTERM) | signalBit(SIGHUP) | signalBit(SIGINT) | signalBit(SIGQUIT);
// Signals of a crash (a fault, or an abort).
constexpr SignalSet kCrashSignals =
    signalBit(SIGSEGV) | signalBit(SIGBUS) | signalBit(SIGFPE) | signalBit(SIGILL) | signalBit(SIGABRT);
// The stop asked for from the keyboard or with kill -TSTP.
constexpr SignalSet kStopSignal = signalBit(SIGTSTP);

// A clean-up, told which signal came.
using SignalCleanup = void (*)(int sig);

constexpr int kMaxSignalCleanups = 8;

// Runs `cleanup` at each signal of `signals` from now on, and `resume`
// (when given) when the program goes on after SIGTSTP. Once in the table:
// adding it again only changes its signals and its resume. False when the
// table is full.
bool addSignalCleanup(SignalCleanup cleanup, SignalSet signals, SignalCleanup resume = nullptr);
// Takes `cleanup` out; a signal that no clean-up is about any more gets the
// disposition it had before back.
void removeSignalCleanup(SignalCleanup cleanup);

// How raw a raw mode is.
enum class RawMode {
  // Keys one at a time, without echo; signal keys and output as they were
  // (the converters' key waits).
  keys,
  // Also no signal keys, flow control or output processing, and 8-bit
  // characters: the terminal as the PC's keyboard and screen (the menu).
  screen,
};

// Saves the mode of the terminal on `fd` and has it put back at `restoreOn`
// (with SIGTSTP among them: put back at the stop and the raw mode set again
// when the program goes on in the foreground). False when `fd` is no
// terminal or its mode cannot be read, and while another mode is saved (one
// owner at a time).
bool saveTerminalMode(int fd, SignalSet restoreOn);
bool terminalModeSaved();
// Sets `mode`, made from the saved mode. False when none is saved or the
// terminal refuses it.
bool enterRawMode(RawMode mode);
// Whether enterRawMode set a raw mode that is in force.
bool inRawMode();
// Puts the saved mode back, keeping it saved for enterRawMode (a child
// program runs in it). Async-signal-safe.
void restoreTerminalMode();
// Puts the saved mode back and lets the terminal go.
void releaseTerminalMode();

// The terminal's foreground process group, the one that reads its keys and
// gets its keyboard signals. Both are async-signal-safe.
// Whether the caller's process group is the foreground group of the
// terminal on `fd` (false when `fd` is not the caller's controlling
// terminal).
bool inForeground(int fd);
// Whether another process group is the foreground group of the caller's
// controlling terminal on `fd` (the caller was sent on with "bg"). A
// terminal that is not the caller's controlling terminal has no job control:
// false.
bool inBackground(int fd);
// Makes `group` the foreground group, with SIGTTOU blocked meanwhile: a
// caller whose own group is not in the foreground (a child program took the
// terminal) is not stopped for asking.
bool setForegroundGroup(int fd, pid_t group);

}  // namespace qvx::host
