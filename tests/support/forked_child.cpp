// A child process for part of a test; see forked_child.h.
#include "tests/support/forked_child.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qvx::test {
namespace {

int reportFd = -1;  // the child's end of the pipe

}  // namespace

pid_t startForked(const std::function<void()>& body, int& saidFd) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    reportFd = fds[1];
    struct rlimit noCore {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    signal(SIGSEGV, SIG_DFL);
    signal(SIGABRT, SIG_DFL);
    body();
    _exit(99);
  }
  close(fds[1]);
  saidFd = fds[0];
  return pid;
}

int runForked(const std::function<void()>& body, std::string& said) {
  said.clear();
  int fd = -1;
  pid_t pid = startForked(body, fd);
  char buf[64];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) said.append(buf, static_cast<size_t>(n));
  close(fd);
  int status = 0;
  EXPECT_EQ(waitpid(pid, &status, 0), pid);
  return status;
}

void childSays(const char* text) {
  if (write(reportFd, text, std::strlen(text)) < 0) {
    // The test sees what is missing.
  }
}

}  // namespace qvx::test
