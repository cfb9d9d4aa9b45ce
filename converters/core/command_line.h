// The converters' command line. The DOS options "/VER" and "/DEBUG" stand
// anywhere, in any letter case, and are acted on in their order; the other
// arguments are the source and the destination directory. Further ones are
// ignored, as on DOS (menu rows that pass them keep working), with a note.
// Beside them the converters answer "--help" ("-h") and "--version" as Linux
// commands do and take "-v" ("--verbose") and "--watch" (which needs the
// source directory); any other argument that begins with "-" is a usage
// error, as is an empty SOURCE or DESTINATION, and "--" ends the options
// (what follows is a path, "/VER" too).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "converters/core/converter_settings.h"

namespace qvx::core {

struct CommandLine {
  enum class Action { convert, help, version, usageError };
  enum class DosOption { ver, debug };
  Action action = Action::convert;
  std::string error;                   // for a usage error: what is wrong, one line
  std::vector<DosOption> dosOptions;   // in the order given
  std::vector<std::string> arguments;  // the source and destination directories
  std::vector<std::string> ignored;    // any further arguments
  bool verbose = false;                // "-v", "--verbose"
  bool watch = false;                  // "--watch": keep converting what arrives
};

CommandLine readCommandLine(int argc, char** argv);

void printUsage(const ConverterSettings& settings, FILE* out);
void printVersion(const ConverterSettings& settings, FILE* out);

// What would otherwise pass in silence, one line each in `notes` for
// standard error: arguments beyond the two directories (they are ignored),
// a source directory that does not exist or is not a directory (false:
// nothing can be converted), and a destination whose last part starts the
// case file name (the case files go to its parent, as on DOS) where that may
// not be meant: a Linux-style one, or a DOS-style one that names a
// directory.
bool checkDirectories(const CommandLine& line, std::vector<std::string>& notes);

}  // namespace qvx::core
