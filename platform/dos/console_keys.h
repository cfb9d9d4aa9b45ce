// The converters' keyboard: the key that ends the "Press any key" prompt and
// the key that cuts a timed pause short.
//
// On a terminal, keys are read one at a time without echo while a wait runs
// (the terminal is put back afterwards, also at a signal that ends the
// program, Ctrl-\ and a crash included, and while Ctrl-Z has it stopped);
// a key that sends an escape sequence (a cursor or function key) is read as
// one key. When standard input is not a terminal nobody can press a key: a
// wait ends at once without reading (a pipe may stay open for long), so
// batch runs never hang, and nothing counts as waiting there.
#pragma once

namespace qvx::dos {

class KeySource {
 public:
  virtual ~KeySource() = default;
  // Starts and ends a stretch of key reading (raw mode on a terminal).
  virtual void begin() {}
  virtual void end() {}
  virtual void discardWaiting() = 0;
  virtual bool keyWaiting() = 0;
  // Waits for one key and returns its first byte, or -1 at the end of input.
  virtual int readKey() = 0;
};

KeySource& keys();
// Installs a replacement (tests); nullptr puts the console back.
void setKeys(KeySource* replacement);

// Scoped begin()/end().
class KeySession {
 public:
  KeySession() { keys().begin(); }
  ~KeySession() { keys().end(); }
  KeySession(const KeySession&) = delete;
  KeySession& operator=(const KeySession&) = delete;
};

// Keys for tests: `waiting` counts keys already typed; each read takes one.
class FakeKeys : public KeySource {
 public:
  void discardWaiting() override {
    discarded += waiting;
    waiting = 0;
  }
  bool keyWaiting() override { return waiting > 0 || (arriveAfterPolls >= 0 && polls++ >= arriveAfterPolls); }
  int readKey() override {
    ++reads;
    if (waiting > 0) --waiting;
    arriveAfterPolls = -1;
    return 'x';
  }
  int waiting = 0;
  int arriveAfterPolls = -1;  // a key arrives after this many polls
  int polls = 0;
  int discarded = 0;
  int reads = 0;
};

}  // namespace qvx::dos
