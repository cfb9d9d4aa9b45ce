// leadbook: calls the prospect manager's machine-level routines by name, as
// its application would, and prints the result of each routine that has one
// on a line of its own. Exit status 0, or 2 (before anything runs) for a
// call that cannot be made.
#include <cstdio>
#include <cstring>

#include "prospect/routine_calls.h"

namespace {

using qvx::prospect::kRoutines;
using qvx::prospect::RoutineCall;
using qvx::prospect::RoutineInfo;

void usage() {
  std::fputs("usage: leadbook ROUTINE [PARAMETER...] [ROUTINE [PARAMETER...]]...\n"
             "Runs the routines in order in one run; each routine with a result prints it on a line.\n",
             stderr);
  for (const RoutineInfo& r : kRoutines) {
    char line[160];
    int n = std::snprintf(line, sizeof line, "  %s", r.name);
    for (int i = 0; i < r.parameterCount && n > 0 && static_cast<size_t>(n) < sizeof line; ++i)
      n += std::snprintf(line + n, sizeof line - static_cast<size_t>(n), " <%s>", r.parameterNames[i]);
    std::fprintf(stderr, "%-40s %s\n", line, r.help);
  }
  std::fputs("Routine names match without regard to letter case. QVXCOM1 to QVXCOM4 name the serial devices.\n",
             stderr);
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc - 1;
  const char* const* args = argv + 1;
  char message[256];
  if (count == 0) {
    usage();
    return 2;
  }
  // Every call is checked before the first one runs, so a slip in the last
  // one does not leave a modem half set up.
  RoutineCall call;
  for (int at = 0, used = 0; at < count; at += used) {
    if (!qvx::prospect::readCall(count, args, at, call, used, message, sizeof message)) {
      std::fprintf(stderr, "leadbook: %s\n", message);
      std::fputs("Run leadbook without arguments for the list of routines.\n", stderr);
      return 2;
    }
  }

  qvx::prospect::startWithStandardHandleTable();
  qvx::prospect::Leadbook book;
  for (int at = 0, used = 0; at < count; at += used) {
    qvx::prospect::readCall(count, args, at, call, used, message, sizeof message);
    qvx::prospect::CallResult result = qvx::prospect::runCall(book, call);
    if (result.hasResult) std::printf("%u\n", static_cast<unsigned>(result.value));
    std::fflush(stdout);
  }
  // The routines report no missing port; the person at the keyboard still
  // learns why the modem stayed silent.
  for (int com = 0; com < qvx::serial::kPortCount; ++com) {
    int error = book.ports().openError(com);
    if (error != 0)
      std::fprintf(stderr, "leadbook: COM%d (%s): %s\n", com + 1, book.ports().devicePath(com).c_str(),
                   std::strerror(error));
  }
  return 0;
}
