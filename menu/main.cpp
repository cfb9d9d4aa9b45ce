// QVXMENU [MENUFILE]: the program menu. Shows the items of its menu file
// ("QVXMNU.QVX" unless named) and runs the chosen ones until an exit item
// ends it with that item's exit code.
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "menu/main_menu.h"
#include "menu/session.h"
#include "menu/startup.h"
#include "platform/dos/host_paths.h"
#include "qvx/version.h"

namespace {

void usage(FILE* to) {
  std::fputs("usage: QVXMENU [MENUFILE]\n"
             "Shows the program menu of MENUFILE (default QVXMNU.QVX, looked for in $QVX, beside the\n"
             "program, in C:\\QUORVEL and in the current directory) and runs the chosen programs.\n"
             "Keys: Up, Down, Home, End, PgUp, PgDn, a first letter, Enter runs, Esc exits;\n"
             "Ctrl-B and Ctrl-F switch between the colour and the monochrome scheme.\n"
             "  -h, --help     show this help\n"
             "      --version  show the version\n",
             to);
}

}  // namespace

int main(int argc, char** argv) {
  const char* fileName = nullptr;
  bool optionsDone = false;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (!optionsDone && (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0)) {
      usage(stdout);
      return 0;
    }
    if (!optionsDone && std::strcmp(a, "--version") == 0) {
      qvx::printVersion("QVXMENU");
      return 0;
    }
    if (!optionsDone && std::strcmp(a, "--") == 0) {
      optionsDone = true;
      continue;
    }
    if (!optionsDone && a[0] == '-' && a[1] != '\0') {
      std::fprintf(stderr, "QVXMENU: unknown option %s\n", a);
      usage(stderr);
      return 2;
    }
    if (fileName != nullptr) {
      std::fprintf(stderr, "QVXMENU: one menu file only (%s and %s)\n", fileName, a);
      return 2;
    }
    fileName = a;
  }
  // The menu needs a keyboard and a screen; from a pipe it would end at once.
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fputs("QVXMENU: standard input and output must be a terminal\n", stderr);
    return 1;
  }
  // The one session of this run. Static, so the exit routine can still reach
  // it from atexit when the program ends elsewhere than in endProgram.
  static qvx::menu::MenuSession session;
  qvx::menu::startMenu(session, fileName, qvx::dos::ownProgramPath(), [] { qvx::menu::exitRoutine(session); });
  qvx::menu::endProgram(session, qvx::menu::runMenu(session));
}
