// Fuzzing the terminal key parser: bytes with the milliseconds between them.
// Whatever comes, every keystroke is a character or a key the table knows,
// the buffer never holds more than the PC's, and once input stops long
// enough nothing stays held.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/bios/key_parser.h"

using namespace qvx::bios;

namespace {

bool knownKey(Keystroke k) {
  if ((k & 0xFF) != 0) return (k >> 8) == 0 || k == 0x0E08 || k == kEscKeystroke;
  uint8_t scan = static_cast<uint8_t>(k >> 8);
  return scan == 0x03 || (scan >= kScanF1 && scan <= kScanF1 + 9) || scan == kScanHome || scan == kScanUp ||
         scan == kScanPgUp || scan == kScanLeft || scan == kScanRight || scan == kScanEnd || scan == kScanDown ||
         scan == kScanPgDn || scan == kScanInsert || scan == kScanDelete;
}

void drain(KeyParser& p) {
  int count = 0;
  for (Keystroke k; p.next(k); ++count) {
    if (!knownKey(k)) std::abort();
  }
  if (count > 16) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  KeyParser p;
  int64_t now = 0;
  // Pairs: a byte, then how long until it came (0 to 63 ms: both sides of
  // the 50 ms Esc wait); an odd last byte comes at once.
  for (size_t i = 0; i < size; i += 2) {
    if (i + 1 < size) now += data[i + 1] & 0x3F;
    p.feed(data[i], now);
    if (i + 1 < size && (data[i + 1] & 0x80)) drain(p);  // now and then the program reads
  }
  drain(p);
  p.idle(now + KeyParser::kEscapeWaitMs);
  drain(p);
  if (p.holding() || !p.empty()) std::abort();
  return 0;
}
