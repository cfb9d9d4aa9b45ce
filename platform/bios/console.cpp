// Console selection, the BIOS keyboard services and the headless console;
// see console.h.
#include "platform/bios/console.h"

#include <cstdlib>
#include <cstring>

#include "platform/bios/terminal.h"

namespace qvx::bios {
namespace {

// The services below act on the console that console() picks at each call: the installed
// replacement, or the terminal while this is null. The pointer is only borrowed, so a replacement
// must outlive its use or be taken out with setConsole(nullptr).
Console* current = nullptr;
void (*smallScreenExit)() = nullptr;

}  // namespace

Console& console() { return current != nullptr ? *current : terminalConsole(); }
void setConsole(Console* replacement) { current = replacement; }

Keystroke readKey() {
  Console& c = console();
  c.present(videoPage());
  return c.readKey();
}

bool keyStatus() { return console().keyWaiting(); }

void presentScreen() { console().present(videoPage()); }

void releaseScreenForChild() {
  Console& c = console();
  c.present(videoPage());
  c.releaseForChild(videoPage());
}

void reclaimScreenAfterChild() { console().reclaimAfterChild(videoPage()); }

void endScreen() { console().shutdown(videoPage()); }

void setSmallScreenExit(void (*leave)()) { smallScreenExit = leave; }

// A leave routine that returns falls through to std::exit(0), so this function never comes back to
// its caller.
void leaveSmallScreen() {
  if (smallScreenExit != nullptr) smallScreenExit();
  std::exit(0);
}

void HeadlessConsole::type(const char* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    parser_.feed(static_cast<uint8_t>(bytes[i]), nowMs_);
    // Emptied after each byte, because the parser's own queue drops keys once it is full.
    for (Keystroke key; parser_.next(key);) press(key);
  }
  // The typed text ends here: what the parser holds is decided as a terminal
  // decides it when nothing more comes.
  nowMs_ += KeyParser::kEscapeWaitMs;
  // The clock has moved by exactly kEscapeWaitMs since the last byte, which is enough: idle()
  // holds on only while less time has passed.
  parser_.idle(nowMs_);
  for (Keystroke key; parser_.next(key);) press(key);
  nowMs_ += 1;
}

void HeadlessConsole::type(const char* text) { type(text, std::strlen(text)); }

void HeadlessConsole::press(Keystroke key) {
  // A full ring drops the new key and keeps the older ones. The write slot wraps: head_ 250 with
  // 10 keys waiting gives slot 4.
  if (count_ == kCapacity) return;
  keys_[(head_ + count_) % kCapacity] = key;
  ++count_;
}

void HeadlessConsole::present(const VideoPage&) { ++presents; }

Keystroke HeadlessConsole::readKey() {
  ++reads;
  if (count_ == 0) {
    ++exhaustedReads;
    return kEscKeystroke;
  }
  Keystroke key = keys_[head_];
  head_ = (head_ + 1) % kCapacity;
  --count_;
  return key;
}

void HeadlessConsole::releaseForChild(const VideoPage&) {
  ++releases;
  released = true;
}

void HeadlessConsole::shutdown(const VideoPage&) {
  ++presents;
  shutDown = true;
}

void HeadlessConsole::reclaimAfterChild(const VideoPage&) {
  ++reclaims;
  released = false;
}

}  // namespace qvx::bios
