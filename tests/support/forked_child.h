// Part of a test run in a child process of its own (fork, no exec), for
// what only a process of its own may do: end by a signal, crash, take a
// terminal for its session. The child makes no core file and has the crash
// signals at their default (no sanitizer's report comes first); it tells
// the test what it did with childSays, which is async-signal-safe, so a
// clean-up that runs at a signal may call it.
#pragma once

#include <functional>
#include <string>
#include <sys/types.h>

namespace qvx::test {

// Runs `body` in a child that ends with status 99 should `body` return;
// gives the child's wait status and, in `said`, all it said.
int runForked(const std::function<void()>& body, std::string& said);
// The same child, going on beside the test: its process number, and in
// `saidFd` the end to read what it says from (the test closes it and waits
// for the child).
pid_t startForked(const std::function<void()>& body, int& saidFd);

// In the child: `text` to the test.
void childSays(const char* text);

}  // namespace qvx::test
