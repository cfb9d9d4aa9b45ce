// Turns the bytes a terminal sends into PC keystrokes. Pure: bytes and the
// time they arrived go in, keystrokes come out, so every rule is testable
// without a terminal.
//
// A keystroke is the word the BIOS keyboard service returns: the scan code in
// the high byte, the character code in the low byte, 0 there for keys without
// a character (cursor keys, Insert, function keys).
//
// - The xterm, VT220, rxvt and Linux console forms of the cursor keys, Home,
//   End, PgUp, PgDn, Insert, Delete and F1 to F10 come from one table; a
//   modifier parameter (Shift, Ctrl, Alt as xterm reports them) is dropped,
//   so Ctrl-Up is Up. Other escape sequences give nothing.
// - An Esc that nothing follows within 50 ms is the Esc key; an Esc followed
//   by a byte that starts no sequence is the Esc key and then that byte.
// - Enter (CR) is 13. DEL, which terminals send for Backspace, is the PC's
//   Backspace (8). A NUL byte (Ctrl-Space, Ctrl-@) is the PC's Ctrl-@: no
//   character, scan code 3.
// - UTF-8 becomes the code page 437 character; one the code page lacks, and
//   malformed UTF-8, give nothing.
#pragma once

#include <cstdint>

namespace qvx::bios {

using Keystroke = uint16_t;

// Scan codes of the keys without a character.
enum : uint8_t {
  kScanF1 = 0x3B,  // F1 to F10 are 0x3B to 0x44
  kScanHome = 0x47,
  kScanUp = 0x48,
  kScanPgUp = 0x49,
  kScanLeft = 0x4B,
  kScanRight = 0x4D,
  kScanEnd = 0x4F,
  kScanDown = 0x50,
  kScanPgDn = 0x51,
  kScanInsert = 0x52,
  kScanDelete = 0x53,
};

constexpr Keystroke extendedKey(uint8_t scan) { return static_cast<Keystroke>(scan << 8); }
constexpr Keystroke kEscKeystroke = 0x011B;

class KeyParser {
 public:
  static constexpr int64_t kEscapeWaitMs = 50;

  // Takes one byte that arrived at `nowMs`.
  void feed(uint8_t byte, int64_t nowMs);
  // No byte came until `nowMs`: bytes held since 50 ms or more are decided
  // (a lone Esc becomes the Esc key; a broken sequence is dropped).
  void idle(int64_t nowMs);
  // The oldest keystroke not yet taken.
  bool next(Keystroke& key);
  bool empty() const { return count_ == 0; }
  // Bytes are held for a sequence; idle() at deadline() decides them.
  bool holding() const { return held_ > 0 || skipping_; }
  int64_t deadline() const {
    return lastMs_ > INT64_MAX - kEscapeWaitMs ? INT64_MAX : lastMs_ + kEscapeWaitMs;
  }
  // Drops held bytes and waiting keystrokes.
  void clear();

 private:
  static constexpr int kMaxHeld = 16;
  static constexpr int kQueueSize = 16;  // the PC's buffer holds 15 keys

  void push(Keystroke key);
  void plainByte(uint8_t byte);
  void escapeByte(uint8_t byte);
  void utf8Byte(uint8_t byte);
  void finishCsi();
  void lookUp(const char* sequence);

  uint8_t heldBytes_[kMaxHeld] = {};
  int held_ = 0;
  bool skipping_ = false;  // inside an over-long sequence, until its final byte
  int64_t lastMs_ = 0;
  Keystroke queue_[kQueueSize] = {};
  int head_ = 0;
  int count_ = 0;
};

}  // namespace qvx::bios
