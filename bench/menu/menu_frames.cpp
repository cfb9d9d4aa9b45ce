// menu_frames [-r RUNS] QVXMENU [WHIPTAIL]: what the menu costs a terminal.
// Runs QVXMENU on a 20-item menu, and whiptail --menu on the same 20 items
// in a list of the menu's 12 rows,
// each on an 80x25 pseudo-terminal, and measures the start-up to the first
// finished frame and, for a one-row bar move (Down), a page move (PgDn) and
// a full redraw, the bytes written to the terminal and the time from the key
// to the last byte of the frame. A frame is finished when nothing more comes
// for 40 ms; medians over RUNS starts (default 20).
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kQuietMs = 40;

double nowMs() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
}

struct Burst {
  size_t bytes = 0;
  double lastMs = 0;  // when the last byte came
};

// Reads until nothing comes for kQuietMs (or `limitMs` pass).
Burst collect(int fd, double limitMs = 3000) {
  Burst b;
  double start = nowMs();
  for (;;) {
    struct pollfd p{fd, POLLIN, 0};
    int n = poll(&p, 1, kQuietMs);
    if (n <= 0) {
      if (b.bytes > 0 || nowMs() - start > limitMs) return b;
      continue;
    }
    char buf[65536];
    ssize_t got = read(fd, buf, sizeof buf);
    if (got <= 0) return b;
    b.bytes += static_cast<size_t>(got);
    b.lastMs = nowMs();
  }
}

struct Sample {
  double startMs = 0;
  size_t startBytes = 0;
  std::vector<size_t> bytes;
  std::vector<double> ms;
};

struct Program {
  std::string name;
  std::vector<std::string> argv;
  std::vector<std::string> keys;  // Down, PgDn, redraw
};

bool runOnce(const Program& p, const std::string& cwd, Sample& s) {
  struct winsize ws {};
  ws.ws_row = 25;
  ws.ws_col = 80;
  int master = -1;
  double t0 = nowMs();
  pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
  if (pid < 0) return false;
  if (pid == 0) {
    if (chdir(cwd.c_str()) != 0) _exit(127);
    setenv("TERM", "xterm", 1);
    unsetenv("NO_COLOR");
    std::vector<char*> argv;
    for (const std::string& a : p.argv) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  Burst first = collect(master);
  s.startMs = first.lastMs - t0;
  s.startBytes = first.bytes;
  for (const std::string& key : p.keys) {
    double sent = nowMs();
    if (write(master, key.data(), key.size()) != static_cast<ssize_t>(key.size())) break;
    Burst b = collect(master, 1000);
    s.bytes.push_back(b.bytes);
    s.ms.push_back(b.bytes > 0 ? b.lastMs - sent : 0);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  close(master);
  return s.bytes.size() == p.keys.size();
}

template <typename T>
T median(std::vector<T> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? T{} : v[v.size() / 2];
}

std::string items(int i) {
  char title[64];
  std::snprintf(title, sizeof title, "Illustration program %02d", i + 1);
  return title;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 20;
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-r") == 0 && i + 1 < argc) {
      runs = std::atoi(argv[++i]);
    } else {
      args.push_back(argv[i]);
    }
  }
  if (args.empty() || runs < 1) {
    std::fputs("usage: menu_frames [-r RUNS] QVXMENU [WHIPTAIL]\n", stderr);
    return 2;
  }
  char dirTemplate[] = "/tmp/qvx-menu-bench-XXXXXX";
  if (mkdtemp(dirTemplate) == nullptr) return 1;
  std::string dir = dirTemplate;
  std::string menu = "Corvane Agent Programs\r\n";
  for (int i = 0; i < 19; ++i) menu += items(i) + ",true\r\n";  // and Exit to DOS: 20 items
  if (FILE* f = std::fopen((dir + "/QVXMNU.QVX").c_str(), "w")) {
    std::fputs(menu.c_str(), f);
    std::fclose(f);
  }
  std::vector<Program> programs(1);
  // Ctrl-B switches the scheme: the whole menu is drawn again.
  programs[0].name = "QVXMENU";
  char real[4096];
  programs[0].argv.push_back(realpath(args[0].c_str(), real) != nullptr ? real : args[0]);
  programs[0].keys = {"\x1b[B", "\x1b[6~", "\x02"};
  if (args.size() > 1 && access(args[1].c_str(), X_OK) == 0) {
    Program w;
    w.name = "whiptail";
    // The list as tall as the menu's: 12 rows, so PgDn scrolls a page.
    w.argv = {args[1], "--menu", "Corvane Agent Programs", "25", "80", "12"};
    w.keys = {"\x1b[B", "\x1b[6~", "\x0c"};
    for (int i = 0; i < 19; ++i) {
      w.argv.push_back(std::to_string(i + 1));
      w.argv.push_back(items(i));
    }
    w.argv.push_back("20");
    w.argv.push_back("Exit to DOS");
    programs.push_back(w);
  }
  const char* rowNames[] = {"one row (Down)", "page (PgDn)", "full redraw"};
  std::printf("%-24s", "80x25, median of runs");
  for (const Program& p : programs) std::printf(" %18s", p.name.c_str());
  std::printf("\n%-24s", "");
  for (size_t i = 0; i < programs.size(); ++i) std::printf(" %9s %8s", "bytes", "ms");
  std::printf("\n");
  std::vector<std::vector<Sample>> all(programs.size());
  for (int r = 0; r < runs; ++r) {
    for (size_t i = 0; i < programs.size(); ++i) {  // interleaved
      Sample s;
      if (runOnce(programs[i], dir, s)) all[i].push_back(s);
    }
  }
  auto line = [&](const char* name, auto bytesOf, auto msOf) {
    std::printf("%-24s", name);
    for (const auto& samples : all) {
      std::vector<size_t> b;
      std::vector<double> m;
      for (const Sample& s : samples) {
        b.push_back(bytesOf(s));
        m.push_back(msOf(s));
      }
      std::printf(" %9zu %8.2f", median(b), median(m));
    }
    std::printf("\n");
  };
  line("start-up, first frame", [](const Sample& s) { return s.startBytes; }, [](const Sample& s) { return s.startMs; });
  for (size_t k = 0; k < 3; ++k) {
    line(rowNames[k], [k](const Sample& s) { return s.bytes[k]; }, [k](const Sample& s) { return s.ms[k]; });
  }
  std::remove((dir + "/QVXMNU.QVX").c_str());
  rmdir(dir.c_str());
  return 0;
}
