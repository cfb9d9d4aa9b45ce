// A program of the test suite for the menu to start. It appends one line to
// the file named by QVX_CHILD_LOG: its own file name, its working directory
// and its arguments, separated by "|". Arguments beginning with "+" also make
// it act, in order:
//   +say:TEXT      prints TEXT on standard output
//   +stderr        writes to standard error
//   +stderr:TEXT   writes TEXT and a line end to standard error
//   +flood:N       writes N bytes to standard error
//   +linger        leaves a program behind that holds standard error: a
//                  second on, it writes 200000 bytes there, then logs
//                  "lingered|PID" (so it neither blocked nor died) and
//                  holds standard error for a minute more
//   +env:NAME      logs "env|NAME|" and the variable's value
//   +truncatebox   cuts the file QVXINT60 names to nothing
//   +exit:N        ends with exit status N
//   +request:TEXT  leaves TEXT in the menu's mailbox
//   +msgfile:TEXT  writes TEXT as the first line of MENUMSG.QVX here
// In TEXT a "~" stands for a comma, which a menu row cannot hold.
//   +key           waits for one byte on standard input
//   +kill          ends by SIGKILL
//   +mailbox       logs "mailbox|" and the file QVXINT60 names
//   +size          logs "size|ROWS|COLUMNS", its terminal's size
//   +family        starts a program of its own group that sleeps, and logs
//                  "family|PID|ITS PID"
//   +modes         leaves the terminal with a scroll region, origin mode,
//                  mouse reporting, bracketed paste, the application keypad
//                  and application cursor keys set
//   +raw           leaves the terminal in raw mode (no echo, no lines)
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/dos/mailbox.h"

namespace {

std::string commas(std::string text) {
  for (char& c : text) {
    if (c == '~') c = ',';
  }
  return text;
}

void logLine(const std::string& line) {
  if (const char* log = std::getenv("QVX_CHILD_LOG")) {
    if (FILE* f = std::fopen(log, "a")) {
      std::fprintf(f, "%s\n", line.c_str());
      std::fclose(f);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const char* own = std::strrchr(argv[0], '/');
  own = own != nullptr ? own + 1 : argv[0];
  char cwd[4096];
  if (getcwd(cwd, sizeof cwd) == nullptr) std::strcpy(cwd, "?");
  std::string line = std::string(own) + "|" + cwd;
  for (int i = 1; i < argc; ++i) line += std::string("|") + argv[i];
  logLine(line);
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a.rfind("+say:", 0) == 0) {
      std::printf("%s\n", a.c_str() + 5);
      std::fflush(stdout);
    } else if (a == "+stderr") {
      std::fputs("NOISE ON STANDARD ERROR\n", stderr);
    } else if (a.rfind("+stderr:", 0) == 0) {
      std::fprintf(stderr, "%s\n", commas(a.substr(8)).c_str());
    } else if (a.rfind("+flood:", 0) == 0) {
      std::string bytes(std::strtoul(a.c_str() + 7, nullptr, 10), 'f');
      std::fwrite(bytes.data(), 1, bytes.size(), stderr);
    } else if (a == "+linger") {
      if (fork() == 0) {
        sleep(1);
        std::string bytes(200000, 'l');
        bool wrote = std::fwrite(bytes.data(), 1, bytes.size(), stderr) == bytes.size() && std::fflush(stderr) == 0;
        logLine((wrote ? "lingered|" : "lingered but could not write|") + std::to_string(getpid()));
        sleep(60);
        _exit(0);
      }
    } else if (a.rfind("+env:", 0) == 0) {
      const char* value = std::getenv(a.c_str() + 5);
      logLine("env|" + a.substr(5) + "|" + (value != nullptr ? value : "(unset)"));
    } else if (a == "+truncatebox") {
      if (const char* box = std::getenv("QVXINT60")) {
        if (FILE* f = std::fopen(box, "w")) std::fclose(f);
      }
    } else if (a.rfind("+exit:", 0) == 0) {
      return std::atoi(a.c_str() + 6);
    } else if (a.rfind("+request:", 0) == 0) {
      std::string error;
      if (!qvx::dos::leaveRequest(commas(a.substr(9)), error)) std::printf("no request: %s\n", error.c_str());
    } else if (a.rfind("+msgfile:", 0) == 0) {
      if (FILE* f = std::fopen("MENUMSG.QVX", "w")) {
        std::fprintf(f, "%s\r\n", commas(a.substr(9)).c_str());
        std::fclose(f);
      }
    } else if (a == "+key") {
      char c;
      if (read(STDIN_FILENO, &c, 1) < 0) return 1;
    } else if (a == "+mailbox") {
      const char* box = std::getenv("QVXINT60");
      logLine(std::string("mailbox|") + (box != nullptr ? box : ""));
    } else if (a == "+kill") {
      raise(SIGKILL);
    } else if (a == "+size") {
      struct winsize ws {};
      ioctl(STDIN_FILENO, TIOCGWINSZ, &ws);
      logLine("size|" + std::to_string(ws.ws_row) + "|" + std::to_string(ws.ws_col));
    } else if (a == "+family") {
      pid_t sleeper = fork();
      if (sleeper == 0) {
        execl("/bin/sleep", "sleep", "60", static_cast<char*>(nullptr));
        _exit(127);
      }
      logLine("family|" + std::to_string(getpid()) + "|" + std::to_string(sleeper));
    } else if (a == "+modes") {
      std::fputs("\x1b[5;20r\x1b[?6h\x1b[?1000h\x1b[?1006h\x1b[?2004h\x1b=\x1b[?1h", stdout);
      std::fflush(stdout);
    } else if (a == "+raw") {
      struct termios mode {};
      if (tcgetattr(STDIN_FILENO, &mode) == 0) {
        cfmakeraw(&mode);
        tcsetattr(STDIN_FILENO, TCSANOW, &mode);
      }
    }
  }
  return 0;
}
