// leadbook: calls the prospect manager's machine-level routines by name, as
// its application would, and prints the result of each routine that has one
// on a line of its own. Exit status 0; 1 when a SETDATE was refused or could
// not be kept (the routine itself reports nothing, so the person learns it
// here), or (before anything runs) when a modem routine's serial port cannot
// be opened; 2 (before anything runs) for a call that cannot be made.
//
// Options stand where a routine name would (no routine begins with "-"), so
// a parameter such as a negative number is never taken for one.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/option_reader.h"
#include "prospect/routine_calls.h"
#include "qvx/version.h"

namespace {

using qvx::prospect::kRoutines;
using qvx::prospect::Routine;
using qvx::prospect::RoutineCall;
using qvx::prospect::RoutineInfo;

constexpr const char* kUsage = "Usage: leadbook ROUTINE [PARAMETER...] [ROUTINE [PARAMETER...]]...\n";
constexpr const char* kPortVariables[qvx::serial::kPortCount] = {"QVXCOM1", "QVXCOM2", "QVXCOM3", "QVXCOM4"};

// The routines in two columns, each text wrapped at its blanks so that the
// help fits 80 columns.
void usage(FILE* to) {
  constexpr size_t kTextColumn = 32, kWidth = 80;  // a text ends by column 80
  std::fputs(kUsage, to);
  std::fputs("Runs the routines in order in one run; each routine with a result prints it\n"
             "on a line of its own.\n",
             to);
  for (const RoutineInfo& r : kRoutines) {
    std::string call = std::string("  ") + r.name;
    for (int i = 0; i < r.parameterCount; ++i) call += std::string(" <") + r.parameterNames[i] + ">";
    std::string line = call + std::string(call.size() < kTextColumn ? kTextColumn - call.size() : 1, ' ');
    std::string word;
    for (const char* c = r.help;; ++c) {
      if (*c != ' ' && *c != '\0') {
        word += *c;
        continue;
      }
      if (line.size() + word.size() > kWidth) {
        std::fprintf(to, "%s\n", line.substr(0, line.find_last_not_of(' ') + 1).c_str());
        line = std::string(kTextColumn, ' ');
      }
      line += word + " ";
      word.clear();
      if (*c == '\0') break;
    }
    std::fprintf(to, "%s\n", line.substr(0, line.find_last_not_of(' ') + 1).c_str());
  }
  std::fputs("Routine names match in any letter case. QVXCOM1 to QVXCOM4 name the serial\n"
             "devices (default /dev/ttyS0 to /dev/ttyS3). Options: --help, --version.\n",
             to);
}

int usageError(const char* message) { return qvx::host::usageError("leadbook", message); }

// A call as it was given: the routine and its parameters.
std::string callText(const RoutineCall& call) {
  std::string text = call.info->name;
  for (int i = 0; i < call.info->parameterCount; ++i) text += std::string(" ") + call.parameters[i].text;
  return text;
}

// COMn and the device it stands for, as the person named it.
std::string portText(qvx::prospect::Leadbook& book, int com) {
  const char* value = std::getenv(kPortVariables[com]);
  const std::string device = value != nullptr ? std::string(kPortVariables[com]) + "=" + value
                                              : book.ports().devicePath(com);
  return "COM" + std::to_string(com + 1) + " (" + device + ")";
}

// The port number of the modem set that `call` uses when it runs (the reset
// calls before it, and this one, set it; 0 before any); none for a routine
// that uses no modem.
std::optional<int32_t> portOfCall(const RoutineCall& call, int32_t& registerPort, int32_t& biosPort) {
  switch (call.info->routine) {
    case Routine::rsetMod: return registerPort = call.parameters[0].number;
    case Routine::clDial: return registerPort;
    case Routine::resetMod: return biosPort = call.parameters[0].number;
    case Routine::clipDial: return biosPort;
    case Routine::setDate:
    case Routine::diskSpace:
    case Routine::handles: return std::nullopt;
  }
  return std::nullopt;
}

// The routines report no missing port: every wait on one runs to its
// time-out, and a dial takes half a minute in silence. So the port of each
// modem call is opened before the first call runs; false, with why said,
// when one cannot be.
bool portsOpen(qvx::prospect::Leadbook& book, const std::vector<RoutineCall>& calls) {
  int32_t registerPort = 0, biosPort = 0;
  for (const RoutineCall& call : calls) {
    const std::optional<int32_t> port = portOfCall(call, registerPort, biosPort);
    if (!port) continue;
    std::string why;
    if (*port < 0 || *port >= qvx::serial::kPortCount) {
      why = "there is no serial port " + std::to_string(*port) + " (0 to 3 are COM1 to COM4)";
    } else if (const int error = book.ports().open(*port); error != 0) {
      why = portText(book, *port) + ": " +
            (error == ENOTTY ? "not a terminal device" : error == ENODEV ? "no device named" : std::strerror(error));
    }
    if (why.empty()) continue;
    std::fprintf(stderr, "leadbook: %s: %s\n", callText(call).c_str(), why.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc - 1;
  const char* const* args = argv + 1;
  char message[256];
  if (count == 0) return usageError("no routine given");

  // Every call is checked before the first one runs, so a slip in the last
  // one does not leave a modem half set up.
  std::vector<RoutineCall> calls;
  qvx::host::OptionReader reader(argc, argv, qvx::host::OptionReader::LoneDash::option);
  qvx::host::Argument arg{};
  while (reader.next(arg)) {
    switch (arg.kind) {
      case qvx::host::Argument::Kind::help:
        usage(stdout);
        return 0;
      case qvx::host::Argument::Kind::version:
        qvx::printVersion("leadbook");
        return 0;
      case qvx::host::Argument::Kind::option:
        std::snprintf(message, sizeof message, "unknown option \"%s\"", arg.text);
        return usageError(message);
      case qvx::host::Argument::Kind::operand:
        break;
    }
    RoutineCall call;
    int used = 0;
    if (!qvx::prospect::readCall(count, args, arg.index - 1, call, used, message, sizeof message))
      return usageError(message);
    reader.skip(used - 1);  // the parameters, which are never options
    calls.push_back(call);
  }
  if (calls.empty()) return usageError("no routine given");

  qvx::prospect::startWithStandardHandleTable();
  qvx::prospect::Leadbook book;
  if (!portsOpen(book, calls)) return 1;
  int status = 0;
  for (const RoutineCall& call : calls) {
    qvx::prospect::CallResult result = qvx::prospect::runCall(book, call);
    if (result.hasResult) std::printf("%u\n", static_cast<unsigned>(result.value));
    std::fflush(stdout);
    if (result.problem != nullptr) {
      std::fprintf(stderr, "leadbook: %s: %s%s%s\n", callText(call).c_str(), result.problem,
                   result.error != 0 ? ": " : "", result.error != 0 ? std::strerror(result.error) : "");
      status = 1;
    }
  }
  return status;
}
