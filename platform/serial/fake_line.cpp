// The test line; see line.h.
#include "platform/host/clock.h"
#include "platform/serial/line.h"

namespace qvx::serial {

// Received bytes are read from a queue by a moving index, and sent bytes are logged with their
// time.
int FakeLine::receive() {
  if (nextIn >= input.size()) return -1;
  // The cast keeps 0xB0 at 176, so no byte looks like -1.
  return static_cast<unsigned char>(input[nextIn++]);
}

bool FakeLine::transmit(uint8_t byte) {
  if (!room) return false;
  int64_t ms = 0;
  host::clock().monotonicMs(ms);
  sent.push_back(Sent{ms, byte});
  return true;
}

std::string FakeLine::sentText() const {
  std::string text;
  for (const Sent& s : sent) text += static_cast<char>(s.byte);
  return text;
}

}  // namespace qvx::serial
