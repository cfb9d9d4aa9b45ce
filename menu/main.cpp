// QVXMENU [MENUFILE]: the program menu. Shows the items of its menu file
// ("QVXMNU.QVX" unless named) and runs the chosen ones until an exit item
// ends it with that item's exit code. With --lines, and on a terminal that
// cannot show the painted screen (TERM dumb or unset), the menu is told in
// lines instead. QVXMENU --check [MENUFILE] checks a menu file instead,
// without a screen.
#include <cstdio>
#include <cstring>
#include <string>

#include "menu/check.h"
#include "menu/line_front.h"
#include "menu/main_menu.h"
#include "menu/session.h"
#include "menu/startup.h"
#include "platform/bios/console.h"
#include "platform/bios/line_console.h"
#include "platform/dos/host_paths.h"
#include "platform/host/option_reader.h"
#include "platform/host/visible_text.h"
#include "qvx/version.h"

namespace {

void usage(FILE* to) {
  std::fputs("Usage: QVXMENU [--lines] [MENUFILE]\n"
             "       QVXMENU --check [MENUFILE]\n"
             "Shows the program menu of MENUFILE (default QVXMNU.QVX, looked for in $QVX,\n"
             "beside QVXMENU, in C:\\QUORVEL, in the current directory, in ~/.config/qvx\n"
             "and in /etc/xdg/qvx) and runs the chosen programs.\n"
             "Keys: Up, Down, Home, End, PgUp, PgDn, a first letter, Enter runs, Esc exits;\n"
             "Ctrl-B and Ctrl-F switch between the colour and the monochrome scheme.\n"
             "      --lines    the menu in lines instead of a painted screen, for screen\n"
             "                 readers and plain terminals (the default when TERM is dumb\n"
             "                 or unset): a number and Enter runs that item, q leaves\n"
             "      --check    check the menu file instead: where it is, the file each row\n"
             "                 runs, what will fail, and every line the menu passes over\n"
             "                 or cuts\n"
             "  -h, --help     show this help\n"
             "      --version  show the version\n",
             to);
}

}  // namespace

int main(int argc, char** argv) {
  const char* fileName = nullptr;
  bool check = false;
  bool lines = false;
  qvx::host::OptionReader reader(argc, argv);
  qvx::host::Argument a{};
  while (reader.next(a)) {
    switch (a.kind) {
      case qvx::host::Argument::Kind::help:
        usage(stdout);
        return 0;
      case qvx::host::Argument::Kind::version:
        qvx::printVersion("QVXMENU");
        return 0;
      case qvx::host::Argument::Kind::option:
        if (std::strcmp(a.text, "--check") == 0) {
          check = true;
          continue;
        }
        if (std::strcmp(a.text, "--lines") == 0) {
          lines = true;
          continue;
        }
        return qvx::host::usageError("QVXMENU", std::string("unknown option \"") + a.text + "\"");
      case qvx::host::Argument::Kind::operand:
        break;
    }
    if (fileName != nullptr) {
      return qvx::host::usageError("QVXMENU", std::string("one menu file only (") + fileName + " and " + a.text + ")");
    }
    fileName = a.text;
  }
  if (check) return qvx::menu::checkMenu(fileName, qvx::dos::ownProgramPath(), stdout);
  lines = lines || qvx::bios::terminalTakesLinesOnly();
  // The painted menu needs a keyboard and a screen; from a pipe it would end
  // at once. Lines are read from whatever standard input is (a script's).
  if (!lines && (!qvx::host::isTerminal(stdin) || !qvx::host::isTerminal(stdout))) {
    std::fputs("QVXMENU: standard input and output must be a terminal (or use --lines)\n", stderr);
    return 1;
  }
  // The one session of this run. Static, so the exit routine can still reach
  // it from atexit when the program ends elsewhere than in endProgram.
  static qvx::menu::MenuSession session;
  if (lines) {
    static qvx::bios::TerminalLines terminal;
    static qvx::menu::LineFront front(terminal);
    qvx::bios::setConsole(&terminal);
    session.front = &front;
  }
  // Esc or Ctrl-C at the message of a terminal too small for the menu.
  qvx::bios::setSmallScreenExit([] { qvx::menu::endProgram(session, 0); });
  qvx::menu::startMenu(session, fileName, qvx::dos::ownProgramPath(), [] { qvx::menu::exitRoutine(session); });
  qvx::menu::endProgram(session, qvx::menu::runMenu(session));
}
