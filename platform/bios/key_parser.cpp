// Terminal bytes to PC keystrokes; see key_parser.h.
#include "platform/bios/key_parser.h"

#include <cstring>

#include "platform/bios/cp437.h"

namespace qvx::bios {
namespace {

struct Sequence {
  const char* text;  // the bytes after Esc, with any modifier parameter removed
  uint8_t scan;
};

// xterm and VT220 forms first, then rxvt's and the Linux console's.
const Sequence kSequences[] = {
    {"[A", kScanUp},      {"[B", kScanDown},     {"[C", kScanRight},    {"[D", kScanLeft},
    {"[H", kScanHome},    {"[F", kScanEnd},      {"OA", kScanUp},       {"OB", kScanDown},
    {"OC", kScanRight},   {"OD", kScanLeft},     {"OH", kScanHome},     {"OF", kScanEnd},
    {"[1~", kScanHome},   {"[2~", kScanInsert},  {"[3~", kScanDelete},  {"[4~", kScanEnd},
    {"[5~", kScanPgUp},   {"[6~", kScanPgDn},    {"OP", kScanF1},       {"OQ", kScanF1 + 1},
    {"OR", kScanF1 + 2},  {"OS", kScanF1 + 3},   {"[P", kScanF1},       {"[Q", kScanF1 + 1},
    {"[R", kScanF1 + 2},  {"[S", kScanF1 + 3},   {"[11~", kScanF1},     {"[12~", kScanF1 + 1},
    {"[13~", kScanF1 + 2}, {"[14~", kScanF1 + 3}, {"[15~", kScanF1 + 4}, {"[17~", kScanF1 + 5},
    {"[18~", kScanF1 + 6}, {"[19~", kScanF1 + 7}, {"[20~", kScanF1 + 8}, {"[21~", kScanF1 + 9},
    {"[7~", kScanHome},   {"[8~", kScanEnd},     {"[[A", kScanF1},      {"[[B", kScanF1 + 1},
    {"[[C", kScanF1 + 2}, {"[[D", kScanF1 + 3},  {"[[E", kScanF1 + 4},
};

constexpr uint8_t kEsc = 0x1B;

bool isControl(uint8_t b) { return b < 0x20 || b == 0x7F; }
bool isCsiParameter(uint8_t b) { return b >= 0x20 && b <= 0x3F; }
bool isCsiFinal(uint8_t b) { return b >= 0x40 && b <= 0x7E; }

int utf8Length(uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

}  // namespace

void KeyParser::clear() {
  held_ = 0;
  skipping_ = false;
  count_ = 0;
}

void KeyParser::push(Keystroke key) {
  if (count_ == kQueueSize) return;  // a full buffer drops the key, as the PC's does
  queue_[(head_ + count_) % kQueueSize] = key;
  ++count_;
}

bool KeyParser::next(Keystroke& key) {
  if (count_ == 0) return false;
  key = queue_[head_];
  head_ = (head_ + 1) % kQueueSize;
  --count_;
  return true;
}

void KeyParser::feed(uint8_t byte, int64_t nowMs) {
  idle(nowMs);
  lastMs_ = nowMs;
  if (skipping_) {
    if (isCsiParameter(byte)) return;
    skipping_ = false;
    if (isCsiFinal(byte)) return;
  }
  if (held_ == 0) {
    plainByte(byte);
  } else if (heldBytes_[0] == kEsc) {
    escapeByte(byte);
  } else {
    utf8Byte(byte);
  }
}

void KeyParser::idle(int64_t nowMs) {
  if (!holding()) return;
  // Monotonic time; a reading that went back counts as no time passed.
  if (nowMs < lastMs_ || static_cast<uint64_t>(nowMs) - static_cast<uint64_t>(lastMs_) < kEscapeWaitMs) return;
  // A lone Esc, or an Esc and "[" or "O" typed by hand, are keys; a longer
  // sequence cut short is dropped.
  if (held_ > 0 && held_ <= 2 && heldBytes_[0] == kEsc) {
    push(kEscKeystroke);
    if (held_ == 2) push(heldBytes_[1]);
  }
  held_ = 0;
  skipping_ = false;
}

void KeyParser::plainByte(uint8_t byte) {
  if (byte == kEsc || utf8Length(byte) > 0) {
    heldBytes_[0] = byte;
    held_ = 1;
  } else if (byte == 0x00) {
    push(extendedKey(0x03));
  } else if (byte == 0x7F) {
    push(0x0E08);
  } else if (byte < 0x80) {
    push(byte);
  }
  // Other bytes from 0x80 up cannot begin UTF-8: dropped.
}

void KeyParser::escapeByte(uint8_t byte) {
  if (held_ == 1) {
    if (byte == '[' || byte == 'O') {
      heldBytes_[held_++] = byte;
      return;
    }
    push(kEscKeystroke);
    held_ = 0;
    plainByte(byte);
    return;
  }
  bool ss3 = heldBytes_[1] == 'O';
  bool linuxFunction = held_ == 3 && heldBytes_[2] == '[';
  if (isControl(byte) || byte >= 0x80) {
    // Not part of a sequence: a hand-typed Esc and letter, or a broken one.
    if (held_ == 2) {
      push(kEscKeystroke);
      push(heldBytes_[1]);
    }
    held_ = 0;
    plainByte(byte);
    return;
  }
  if (ss3 || linuxFunction) {
    char text[4] = {static_cast<char>(heldBytes_[1]), static_cast<char>(byte), 0, 0};
    if (linuxFunction) {
      text[1] = '[';
      text[2] = static_cast<char>(byte);
    }
    held_ = 0;
    lookUp(text);
    return;
  }
  if (held_ == 2 && byte == '[') {
    heldBytes_[held_++] = byte;
    return;
  }
  if (isCsiParameter(byte)) {
    if (held_ >= kMaxHeld - 1) {  // the final byte needs the last place
      held_ = 0;
      skipping_ = true;  // longer than any key sends: ignore it to its end
      return;
    }
    heldBytes_[held_++] = byte;
    return;
  }
  heldBytes_[held_] = byte;  // a final byte; room is kept for it
  finishCsi();
}

void KeyParser::finishCsi() {
  // heldBytes_: Esc "[" parameters, and the final byte at index held_.
  uint8_t final = heldBytes_[held_];
  int paramEnd = 2;
  while (paramEnd < held_ && heldBytes_[paramEnd] >= '0' && heldBytes_[paramEnd] <= '9') ++paramEnd;
  bool onlyModifiers = paramEnd == held_ || heldBytes_[paramEnd] == ';';
  char text[kMaxHeld + 2];
  size_t n = 0;
  text[n++] = '[';
  size_t digits = static_cast<size_t>(paramEnd - 2);
  bool keepNumber = final == '~' || !(digits == 0 || (digits == 1 && heldBytes_[2] == '1'));
  if (keepNumber) {
    std::memcpy(text + n, heldBytes_ + 2, digits);
    n += digits;
  }
  text[n++] = static_cast<char>(final);
  text[n] = '\0';
  held_ = 0;
  if (onlyModifiers) lookUp(text);
}

void KeyParser::lookUp(const char* sequence) {
  for (const Sequence& s : kSequences) {
    if (std::strcmp(s.text, sequence) == 0) {
      push(extendedKey(s.scan));
      return;
    }
  }
}

void KeyParser::utf8Byte(uint8_t byte) {
  if ((byte & 0xC0) != 0x80) {
    held_ = 0;  // a truncated character: dropped
    plainByte(byte);
    return;
  }
  heldBytes_[held_++] = byte;
  int length = utf8Length(heldBytes_[0]);
  if (held_ < length) return;
  uint32_t cp = heldBytes_[0] & (0x7Fu >> length);
  for (int i = 1; i < length; ++i) cp = (cp << 6) | (heldBytes_[i] & 0x3Fu);
  held_ = 0;
  bool overlong = (length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000);
  int code = overlong ? -1 : cp437FromCodePoint(cp);
  if (code >= 0) push(static_cast<Keystroke>(code));
}

}  // namespace qvx::bios
