// The programs' command-line reading; see option_reader.h.
#include "platform/host/option_reader.h"

#include <cstdio>
#include <cstring>

namespace qvx::host {

// Walks argv once from index 1, sorting each argument by its text alone; the first "--" met here
// is swallowed and turns all later arguments into operands.
bool OptionReader::next(Argument& argument) {
  if (!ended_ && at_ < argc_ && std::strcmp(argv_[at_], "--") == 0) {
    ended_ = true;
    ++at_;
  }
  if (at_ >= argc_) return false;
  const char* text = argv_[at_];
  Argument::Kind kind = Argument::Kind::operand;
  if (!ended_) {
    if (std::strcmp(text, "--help") == 0 || std::strcmp(text, "-h") == 0) {
      kind = Argument::Kind::help;
    } else if (std::strcmp(text, "--version") == 0) {
      kind = Argument::Kind::version;
    } else if (text[0] == '-' && (text[1] != '\0' || loneDashIsOption_)) {
      kind = Argument::Kind::option;
    }
  }
  argument = Argument{kind, text, at_, ended_};
  ++at_;
  return true;
}

void OptionReader::skip(int count) {
  if (count <= 0) return;
  // Comparing with what remains keeps the sum from overflowing and at_ within argc_: with argc_ 3,
  // at_ 2 and count 5, 5 > 1 puts at_ at 3, and next() returns false.
  at_ = count > argc_ - at_ ? argc_ : at_ + count;
}

int usageError(const char* program, const std::string& message, FILE* to) {
  std::fprintf(to, "%s: %s\nTry '%s --help' for more information.\n", program, message.c_str(), program);
  return 2;
}

}  // namespace qvx::host
