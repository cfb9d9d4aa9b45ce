// A program on a pseudo-terminal; see terminal_run.h.
#include "tests/tools/terminal_run.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace qvx::test {

RunResult runOnTerminal(const std::string& program, const std::vector<std::string>& args, OnTerminal which,
                        const RunOptions& options) {
  RunResult result;
  int master = -1, slave = -1, in[2], other[2];
  // Close-on-exec keeps the child from holding the write end of its own input, with which it would
  // never see end of file. The copies dup2 makes do not carry the flag.
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0 || pipe2(in, O_CLOEXEC) != 0 ||
      pipe2(other, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "openpty or pipe";
    return result;
  }
  fcntl(master, F_SETFD, FD_CLOEXEC);
  struct termios raw {};
  tcgetattr(slave, &raw);
  // Without raw mode the terminal would turn each "\n" into "\r\n". It is set before the fork, so
  // it holds from the first byte.
  cfmakeraw(&raw);
  tcsetattr(slave, TCSANOW, &raw);

  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e, name = entry.substr(0, entry.find('='));
    // Inherited entries that options.env sets again are dropped, so no name occurs twice. A name
    // in both env and unsetEnv ends up set.
    bool drop = options.env.count(name) != 0;
    for (const std::string& u : options.unsetEnv) drop = drop || u == name;
    if (!drop) env.push_back(entry);
  }
  for (const auto& [name, value] : options.env) env.push_back(name + "=" + value);
  std::vector<char*> argv{const_cast<char*>(program.c_str())}, envp;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // The pointers are taken only once `env` is complete, because growing the vector could move its
  // strings.
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    dup2(in[0], 0);
    // With `both`, neither stream gets the pipe, so the pipe just reports its end.
    dup2(which == OnTerminal::error ? other[1] : slave, 1);
    dup2(which == OnTerminal::output ? other[1] : slave, 2);
    close(slave);
    if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(127);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  // The parent must give up its copies of the child's ends, or the reads below would never come to
  // an end.
  close(slave);
  close(in[0]);
  close(other[1]);
  // A program that exits without reading its input would otherwise kill the test process; now the
  // write fails and is reported.
  std::signal(SIGPIPE, SIG_IGN);
  if (!options.input.empty() && write(in[1], options.input.data(), options.input.size()) < 0) ADD_FAILURE() << "input";
  close(in[1]);

  std::string& onTerminal = which == OnTerminal::error ? result.err : result.out;
  std::string& onPipe = which == OnTerminal::error ? result.out : result.err;
  // A finished stream becomes -1, which poll skips.
  int fds[2] = {master, other[0]};
  struct timespec start {}, now {};
  clock_gettime(CLOCK_MONOTONIC, &start);
  while (fds[0] >= 0 || fds[1] >= 0) {
    struct pollfd p[2] = {{fds[0], POLLIN, 0}, {fds[1], POLLIN, 0}};
    // The 200 ms limit lets the deadline be checked even while the program is silent.
    poll(p, 2, 200);
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (now.tv_sec - start.tv_sec > options.timeoutSeconds) {
      kill(pid, SIGKILL);
      ADD_FAILURE() << program << " timed out";
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i] < 0 || !(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buf[4096];
      ssize_t n = read(fds[i], buf, sizeof buf);
      if (n > 0) {
        (i == 0 ? onTerminal : onPipe).append(buf, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {  // the terminal's end reads as EIO
        close(fds[i]);
        fds[i] = -1;
      }
    }
  }
  for (int fd : fds)
    if (fd >= 0) close(fd);
  int status = 0;
  // Reached after a timeout too, so the killed child is reaped and its signal recorded.
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

}  // namespace qvx::test
