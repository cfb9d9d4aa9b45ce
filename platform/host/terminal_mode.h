// The terminal's mode: one owner for the whole program, so no service keeps
// its own copy of it. Saving it takes the terminal: its mode is put back at
// the signals named (a clean-up of signal_cleanups.h), until it is
// released. Every raw mode is made from a copy of the saved mode, so
// whatever a child program left in between is not carried into ours.
#pragma once

#include <sys/types.h>

#include "platform/host/signal_cleanups.h"

namespace qvx::host {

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
