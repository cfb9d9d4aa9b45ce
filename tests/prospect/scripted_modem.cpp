// The scripted modem; see scripted_modem.h.
#include "tests/prospect/scripted_modem.h"

#include <chrono>

namespace qvx::test {
namespace {

// Plays the far end of a serial line for tests. Bytes come in through serveAt, which reads them at
// a clock time the caller gives, or through the thread that start runs on the real clock. Both
// pass each byte to take, which logs it, gathers the command line and collects echo and answers
// into one string, written back after the whole batch. The log and the half-built line have no
// lock, so a test reads them once stop has joined the thread.
int64_t realMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

ScriptedModem::ScriptedModem() { open_ = pty_.open(); }

std::string ScriptedModem::heardText() const {
  std::string text;
  for (const Heard& h : heard) text += h.byte;
  return text;
}

// Echo goes out before the answer: with both on and no scripted reply, "ATZ\r" sends back
// "ATZ\r0\r".
void ScriptedModem::take(uint8_t byte, int64_t ms, std::string& out) {
  heard.push_back(Heard{ms, static_cast<char>(byte)});
  if (echo) out += static_cast<char>(byte);
  if (byte != '\r') {
    line_ += static_cast<char>(byte);
    return;
  }
  commands.push_back(line_);
  if (answers) {
    auto scripted = replies.find(line_);
    out += scripted != replies.end() ? scripted->second : "0\r";
  }
  line_.clear();
}

void ScriptedModem::serveAt(int64_t nowMs, uint64_t sentTotal) {
  // Both counts run from the start: 10 sent and 7 heard means three bytes are still to come.
  if (!open_ || heard.size() >= sentTotal) return;
  std::string out;
  uint8_t buffer[256];
  // The bytes are on their way through the pseudo-terminal; they cross in
  // microseconds, the bound only keeps a broken test from hanging.
  int64_t giveUp = realMs() + 2000;
  while (heard.size() < sentTotal && realMs() < giveUp) {
    int n = pty_.read(buffer, sizeof buffer, 10);
    if (n < 0) break;
    for (int i = 0; i < n; ++i) take(buffer[i], nowMs, out);
  }
  if (out.empty()) return;
  // Unread earlier answers count too, so the wait below is for growth by out.size().
  int before = pty_.waitingAtSlave();
  pty_.write(out);
  while (pty_.waitingAtSlave() < before + static_cast<int>(out.size()) && realMs() < giveUp) {
    std::this_thread::yield();
  }
}

void ScriptedModem::start() {
  running_ = true;
  thread_ = std::thread([this] {
    uint8_t buffer[256];
    while (running_) {
      int n = pty_.read(buffer, sizeof buffer, 20);
      if (n < 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      if (n <= 0) continue;
      std::string out;
      int64_t now = realMs();
      for (int i = 0; i < n; ++i) take(buffer[i], now, out);
      if (!out.empty()) pty_.write(out);
    }
  });
}

void ScriptedModem::stop() {
  running_ = false;
  if (thread_.joinable()) thread_.join();
}

}  // namespace qvx::test
