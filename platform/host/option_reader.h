// The Linux side of the programs' command lines, one reading for all of
// them: "--help" and "-h" ask for the help, "--version" for the version,
// and "--" ends the options (it is not itself handed out; what follows is an
// operand whatever it looks like). Any other argument that begins with "-"
// is an option for the program to know or refuse. A program's DOS options
// ("/VER") and its own letters ("+A") are operands here, which the program
// tells apart while the options have not ended.
#pragma once

#include <cstdio>
#include <string>

namespace qvx::host {

struct Argument {
  enum class Kind { help, version, option, operand };
  Kind kind;
  const char* text;
  int index;          // its place in argv
  bool optionsEnded;  // it came after "--"
};

class OptionReader {
 public:
  // Whether "-" alone is an option (refused as unknown) or an operand (a
  // file named so).
  enum class LoneDash { operand, option };

  OptionReader(int argc, char* const* argv, LoneDash loneDash = LoneDash::operand)
      : argc_(argc), argv_(argv), loneDashIsOption_(loneDash == LoneDash::option) {}

  // The next argument; false when there is none.
  bool next(Argument& argument);
  // Passes over the next `count` arguments, so that none of them is taken for
  // an option (a routine's parameters).
  void skip(int count);

 private:
  int argc_;
  char* const* argv_;
  int at_ = 1;
  bool ended_ = false;
  bool loneDashIsOption_;
};

// A usage error in the one form of every program: "PROGRAM: MESSAGE" and
// "Try 'PROGRAM --help' for more information." on standard error. Returns
// the exit status for it, 2. `to` for a caller whose standard error is a
// stream of its own (a test's).
int usageError(const char* program, const std::string& message, FILE* to = stderr);

}  // namespace qvx::host
