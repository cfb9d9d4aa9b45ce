// menureq PROGRAM [ARGUMENT TEXT...]: for a program that the menu started,
// or a script it runs: leaves the request "PROGRAM,ARGUMENT TEXT" in the
// menu's mailbox, so that when the program ends the menu runs the row whose
// program contains PROGRAM, with the argument text after the row's own.
#include <cstdio>
#include <string>

#include "platform/dos/mailbox.h"
#include "platform/host/option_reader.h"
#include "qvx/version.h"

namespace {

void usage(FILE* to) {
  std::fputs("Usage: menureq PROGRAM [ARGUMENT TEXT...]\n"
             "Asks the menu that started this program to run the menu row whose program\n"
             "contains PROGRAM next, with the argument text (the words joined by blanks)\n"
             "after the row's own. The request (PROGRAM, a comma, the text) holds at most 64\n"
             "characters.\n"
             "  -h, --help     show this help\n"
             "      --version  show the version\n",
             to);
}

}  // namespace

int main(int argc, char** argv) {
  // Only the first argument may be an option: the argument text that follows
  // the program is passed on as it stands.
  qvx::host::OptionReader reader(argc, argv);
  qvx::host::Argument program{};
  bool given = reader.next(program);
  if (given) {
    switch (program.kind) {
      case qvx::host::Argument::Kind::help:
        usage(stdout);
        return 0;
      case qvx::host::Argument::Kind::version:
        qvx::printVersion("menureq");
        return 0;
      case qvx::host::Argument::Kind::option:
        return qvx::host::usageError("menureq", std::string("unknown option \"") + program.text + "\"");
      case qvx::host::Argument::Kind::operand:
        break;
    }
  }
  if (!given) return qvx::host::usageError("menureq", "no program given");
  if (program.text[0] == '\0') return qvx::host::usageError("menureq", "the program name is empty");
  std::string request = program.text;
  for (int i = program.index + 1; i < argc; ++i)
    request += (i == program.index + 1 ? "," : " ") + std::string(argv[i]);
  std::string error;
  if (!qvx::dos::leaveRequest(request, error)) {
    std::fprintf(stderr, "menureq: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
