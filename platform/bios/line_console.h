// The console of a program that talks in lines instead of painting the page:
// for screen readers and braille displays, which read lines, and for
// terminals that cannot place text (TERM=dumb, an editor's shell buffer, a
// serial console).
//
// Nothing is ever drawn: the video page is kept as always but never shown,
// no key is ever waiting, the bell is silent, and a child program gets the
// terminal exactly as it is. Text goes out a line at a time; answers come in
// a line at a time, typed and echoed by the terminal in its normal (cooked)
// mode, which the console never leaves. No escape sequence is ever sent.
//
// Texts are code page 437, as the page's cells are: they go out in the
// locale's encoding (LC_ALL, LC_CTYPE, LANG), each character as the PC shows
// it, so a control code shows as its glyph and never acts on the terminal; a
// character the encoding lacks goes out as "?". Answers come back the same
// way, as code page 437.
#pragma once

#include <clocale>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include "platform/bios/console.h"

namespace qvx::bios {

// Whether the terminal can show no painted page: TERM unset, empty or "dumb".
bool terminalTakesLinesOnly();

class LineConsole : public Console {
 public:
  void present(const VideoPage&) override {}
  bool keyWaiting() override { return false; }
  // Nothing asks for a key in lines; should anything, it gets Esc rather
  // than a wait no one can see.
  Keystroke readKey() override { return kEscKeystroke; }
  void bell() override {}
  void releaseForChild(const VideoPage&) override {}
  void reclaimAfterChild(const VideoPage&) override {}
  void shutdown(const VideoPage&) override {}

  // A line of text and its line end.
  virtual void writeLine(std::string_view text) = 0;
  // A question: the text without a line end, so the answer follows it on
  // the same line.
  virtual void writePrompt(std::string_view text) = 0;
  // The next answer, without its line end. False at the end of input, and
  // from then on: a closed input never answers again.
  virtual bool readAnswer(std::string& answer) = 0;
};

// Lines on a terminal, or on any file: standard input and output under a
// script, too. Answers are read a byte at a time, so what follows an answer
// is left for the program that runs next.
class TerminalLines final : public LineConsole {
 public:
  // Standard input and output unless told otherwise.
  explicit TerminalLines(int inputFd = 0, int outputFd = 1) : in_(inputFd), out_(outputFd) {}
  ~TerminalLines() override;
  TerminalLines(const TerminalLines&) = delete;
  TerminalLines& operator=(const TerminalLines&) = delete;

  // The terminal's mode as it was at the start, whatever the child left
  // (a program that ends in raw mode would hide every answer typed), and
  // nothing typed while it ran.
  void reclaimAfterChild(const VideoPage& page) override;
  void shutdown(const VideoPage& page) override;

  void writeLine(std::string_view text) override;
  void writePrompt(std::string_view text) override;
  bool readAnswer(std::string& answer) override;

 private:
  void start();
  void write(std::string_view text, bool lineEnd);
  std::string toLocale(std::string_view text);
  std::string fromLocale(std::string_view bytes);

  int in_;
  int out_;
  bool started_ = false;
  bool ended_ = false;
  bool utf8_ = true;
  locale_t locale_ = locale_t{};
};

// Lines for tests: answers queued, what was written kept as one text (a
// prompt followed by the answer given to it and a line end, as a terminal
// would echo it). When the answers run out, input has ended.
class ScriptedLines final : public LineConsole {
 public:
  void answer(std::string text) { answers_.push_back(std::move(text)); }
  void writeLine(std::string_view text) override;
  void writePrompt(std::string_view text) override;
  bool readAnswer(std::string& answer) override;

  std::string shown;
  int reads = 0;
  int readsAtEnd = 0;  // reads after the answers ran out
  // Called before each read with its number (from 0): the agent acting
  // while a question waits (a diskette put in, say).
  std::function<void(int read)> beforeRead;

 private:
  std::deque<std::string> answers_;
};

}  // namespace qvx::bios
