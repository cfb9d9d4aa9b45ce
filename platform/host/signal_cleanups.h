// The clean-ups at a fatal signal: one owner for the whole program, so no
// service chains its own handlers of the fatal signals.
//
// What must not outlive a program that a signal ends (the terminal in raw
// mode, the menu's mailbox file) is undone by a clean-up registered here for
// the signals it is about. At such a signal the clean-ups registered for it
// run, the last registered first (what was taken last is given back first);
// then the signal goes on to the disposition it had before the first
// clean-up took it (the default, in practice, so the program ends by that
// signal): raised again when it was sent, or left to come back by itself
// when it is a fault, as the faulting instruction runs again. A signal that
// is ignored when a clean-up first asks for it stays ignored. The table has
// a fixed size and the handler allocates nothing; the clean-ups themselves
// must be async-signal-safe (write, tcsetattr, unlink) and harmless when run
// again.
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
#pragma once

#include <cstdint>
#include <csignal>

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

}  // namespace qvx::host
