// A tmux server for end-to-end tests; see tmux_session.h.
#include "tests/support/tmux_session.h"

#include <cstdlib>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace qvx::test {

// Splits the time because tv_nsec must stay below one second: 1500 ms becomes 1 s and 500,000,000
// ns.
void pauseMs(int ms) {
  struct timespec ts{ms / 1000, static_cast<long>(ms % 1000) * 1000 * 1000};
  nanosleep(&ts, nullptr);
}

std::string TmuxSession::tmuxPath() {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string candidate = dirs.substr(start, end - start) + "/tmux";
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return "";
}

RunResult TmuxSession::tmux(std::vector<std::string> args) {
  // The socket keeps these commands on this object's own server, and /dev/null keeps a user's tmux
  // configuration from changing the results.
  args.insert(args.begin(), {"-S", socket_, "-f", "/dev/null"});
  RunOptions options;
  options.timeoutSeconds = 10;
  return run(tmuxPath(), args, options);
}

bool TmuxSession::start(const std::string& shellScript, int columns, int rows) {
  // Must come before socket_ changes, since kill-server finds the old server through it.
  stop();
  socket_ = dir_ + "/tmux" + std::to_string(++servers_) + ".sock";
  std::string script = dir_ + "/pane" + std::to_string(servers_) + ".sh";
  writeFile(script, shellScript);
  // The pane runs the script by its path, so it needs the execute bit.
  chmod(script.c_str(), 0755);
  // The test has no terminal to attach, hence -d; without it new-session would fail.
  running_ =
      tmux({"new-session", "-d", "-x", std::to_string(columns), "-y", std::to_string(rows), script}).exitCode == 0;
  return running_;
}

void TmuxSession::stop() {
  if (running_) tmux({"kill-server"});
  running_ = false;
}

std::string TmuxSession::capture(bool withEscapes) {
  if (withEscapes) return tmux({"capture-pane", "-p", "-e"}).out;
  return tmux({"capture-pane", "-p"}).out;
}

std::string TmuxSession::display(const char* format) {
  std::string out = tmux({"display-message", "-p", format}).out;
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

bool TmuxSession::waitFor(const std::string& text, int timeoutMs) {
  // Counts only the pauses, not the time each capture takes, so the real wait can exceed
  // timeoutMs. A timeout of 0 returns false without looking at the pane.
  for (int waited = 0; waited < timeoutMs; waited += 20) {
    if (capture().find(text) != std::string::npos) return true;
    pauseMs(20);
  }
  return false;
}

bool TmuxSession::keys(std::vector<std::string> names) {
  std::vector<std::string> args{"send-keys"};
  // Each name stays an argument of its own, so tmux can tell a key name such as Enter from literal
  // text.
  for (std::string& name : names) args.push_back(std::move(name));
  return tmux(args).exitCode == 0;
}

}  // namespace qvx::test
