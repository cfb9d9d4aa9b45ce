// Calling the routines by name: the table of routines with their numbered
// parameters and results, reading a call from the command line, and running
// it. leadbook's own application is not part of the package; its command
// line is the calling mechanism:
//
//   leadbook ROUTINE [PARAMETER...] [ROUTINE [PARAMETER...]]...
//
// Calls run in order in one run, so the modem sets keep their port and the
// handle table its size from one call to the next. Every routine takes a
// fixed number of parameters, so the next routine's name is found by count.
// Names match without regard to letter case, as the DOS-era application
// languages matched them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "prospect/leadbook.h"

namespace qvx::prospect {

enum class Routine { clDial, rsetMod, clipDial, resetMod, setDate, diskSpace, handles };
enum class ParameterKind { text, number };

constexpr int kMaxParameters = 3;

struct RoutineInfo {
  Routine routine;
  const char* name;
  int parameterCount;
  ParameterKind kinds[kMaxParameters];
  const char* parameterNames[kMaxParameters];
  bool hasResult;
  const char* help;
};

extern const RoutineInfo kRoutines[7];

// The routine of that name, or nullptr.
const RoutineInfo* findRoutine(const char* name);

struct Parameter {
  const char* text;  // as given
  int32_t number;    // for number parameters
};

struct RoutineCall {
  const RoutineInfo* info = nullptr;
  Parameter parameters[kMaxParameters] = {};
};

// Reads the call that starts at args[at]: on success `used` is the number of
// arguments it took. False with a message (no "leadbook: " prefix) for an
// unknown routine, a missing parameter, or a number parameter that is not a
// decimal number from -2147483648 to 2147483647.
bool readCall(int count, const char* const* args, int at, RoutineCall& call, int& used, char* message,
              size_t messageSize);

struct CallResult {
  bool hasResult;
  uint32_t value;
  // What failed that the routine itself does not report (SETDATE), with the
  // error number when the host gave one; nullptr when nothing failed.
  const char* problem = nullptr;
  int error = 0;
};
CallResult runCall(Leadbook& book, const RoutineCall& call);

}  // namespace qvx::prospect
