// leadbook: calls the prospect manager's machine-level routines by name, as
// its application would, and prints the result of each routine that has one
// on a line of its own. Exit status 0; 1 when a SETDATE was refused or could
// not be kept (the routine itself reports nothing, so the person learns it
// here); 2 (before anything runs) for a call that cannot be made.
//
// Options stand where a routine name would (no routine begins with "-"), so
// a parameter such as a negative number is never taken for one.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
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

int usageError(const char* message) {
  std::fprintf(stderr, "leadbook: %s\n%s", message, kUsage);
  std::fputs("Run leadbook --help for the list of routines.\n", stderr);
  return 2;
}

bool isModemRoutine(Routine r) {
  switch (r) {
    case Routine::clDial:
    case Routine::rsetMod:
    case Routine::clipDial:
    case Routine::resetMod: return true;
    case Routine::setDate:
    case Routine::diskSpace:
    case Routine::handles: return false;
  }
  return false;
}

// A device that QVXCOMn names but that is missing or no device at all leaves
// the port out of the BIOS table, and the modem routines wait out their
// time-outs in silence; say why before they start. (A character device that
// is not a terminal shows when it is opened, below.)
void reportMissingDevices(qvx::prospect::Leadbook& book) {
  for (int com = 0; com < qvx::serial::kPortCount; ++com) {
    const char* value = std::getenv(kPortVariables[com]);
    if (value == nullptr || value[0] == '\0') continue;  // the default, or no device asked for
    std::error_code ec;
    std::filesystem::file_status st = std::filesystem::status(book.ports().devicePath(com), ec);
    if (!ec && std::filesystem::is_character_file(st)) continue;
    std::fprintf(stderr, "leadbook: COM%d (%s=%s): %s\n", com + 1, kPortVariables[com], value,
                 ec ? ec.message().c_str() : "not a terminal device");
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc - 1;
  const char* const* args = argv + 1;
  char message[256];
  if (count == 0) {
    usage(stderr);
    return 2;
  }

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
  for (const RoutineCall& call : calls) {
    if (isModemRoutine(call.info->routine)) {
      reportMissingDevices(book);
      break;
    }
  }
  int status = 0;
  for (const RoutineCall& call : calls) {
    qvx::prospect::CallResult result = qvx::prospect::runCall(book, call);
    if (result.hasResult) std::printf("%u\n", static_cast<unsigned>(result.value));
    std::fflush(stdout);
    if (result.problem != nullptr) {
      std::fprintf(stderr, "leadbook: %s", call.info->name);
      for (int i = 0; i < call.info->parameterCount; ++i) std::fprintf(stderr, " %s", call.parameters[i].text);
      std::fprintf(stderr, ": %s%s%s\n", result.problem, result.error != 0 ? ": " : "",
                   result.error != 0 ? std::strerror(result.error) : "");
      status = 1;
    }
  }
  // The routines report no missing port; the person at the keyboard still
  // learns why the modem stayed silent.
  for (int com = 0; com < qvx::serial::kPortCount; ++com) {
    int error = book.ports().openError(com);
    if (error != 0)
      std::fprintf(stderr, "leadbook: COM%d (%s): %s\n", com + 1, book.ports().devicePath(com).c_str(),
                   error == ENOTTY ? "not a terminal device" : std::strerror(error));
  }
  return status;
}
