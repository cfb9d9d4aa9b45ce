// menureq PROGRAM [ARGUMENT TEXT...]: for a program that the menu started,
// or a script it runs: leaves the request "PROGRAM,ARGUMENT TEXT" in the
// menu's mailbox, so that when the program ends the menu runs the row whose
// program contains PROGRAM, with the argument text after the row's own.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/dos/mailbox.h"
#include "qvx/version.h"

namespace {

void usage(FILE* to) {
  std::fputs("usage: menureq PROGRAM [ARGUMENT TEXT...]\n"
             "Asks the menu that started this program to run the menu row whose program contains\n"
             "PROGRAM next, with the argument text (the words joined by blanks) after the row's own.\n"
             "The request (PROGRAM, a comma, the text) holds at most 64 characters.\n"
             "  -h, --help     show this help\n"
             "      --version  show the version\n",
             to);
}

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  if (first < argc && (std::strcmp(argv[first], "--help") == 0 || std::strcmp(argv[first], "-h") == 0)) {
    usage(stdout);
    return 0;
  }
  if (first < argc && std::strcmp(argv[first], "--version") == 0) {
    qvx::printVersion("menureq");
    return 0;
  }
  if (first < argc && std::strcmp(argv[first], "--") == 0) {
    ++first;
  } else if (first < argc && argv[first][0] == '-' && argv[first][1] != '\0') {
    std::fprintf(stderr, "menureq: unknown option %s\n", argv[first]);
    usage(stderr);
    return 2;
  }
  if (first >= argc || argv[first][0] == '\0') {
    usage(stderr);
    return 2;
  }
  std::string request = argv[first];
  for (int i = first + 1; i < argc; ++i) request += (i == first + 1 ? "," : " ") + std::string(argv[i]);
  std::string error;
  if (!qvx::dos::leaveRequest(request, error)) {
    std::fprintf(stderr, "menureq: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
