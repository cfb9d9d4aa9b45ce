// The converters' command line; see command_line.h.
#include "converters/core/command_line.h"

#include <cerrno>
#include <cstring>

#include "platform/dos/dos_path.h"
#include "platform/dos/entries.h"
#include "platform/host/ascii.h"
#include "platform/host/option_reader.h"
#include "qvx/version.h"

namespace qvx::core {

// One pass over argv sorts the arguments, and the checks on the operands follow once all are read.
// Help, version and an unknown option return from inside the loop, so the first of them on the
// line decides and nothing after it is looked at: "--watch --help" gives help, with no complaint
// about the absent source.
CommandLine readCommandLine(int argc, char** argv) {
  CommandLine line;
  host::OptionReader reader(argc, argv, host::OptionReader::LoneDash::option);
  host::Argument arg{};
  while (reader.next(arg)) {
    switch (arg.kind) {
      case host::Argument::Kind::help:
        line.action = CommandLine::Action::help;
        return line;
      case host::Argument::Kind::version:
        line.action = CommandLine::Action::version;
        return line;
      case host::Argument::Kind::option:
        // The continue here belongs to the while loop, not to the switch, so an option that is
        // recognised never reaches the operand code below.
        if (std::strcmp(arg.text, "-v") == 0 || std::strcmp(arg.text, "--verbose") == 0) {
          line.verbose = true;
          continue;
        }
        if (std::strcmp(arg.text, "--watch") == 0) {
          line.watch = true;
          continue;
        }
        line.action = CommandLine::Action::usageError;
        line.error = std::string("unknown option \"") + arg.text + "\"";
        return line;
      case host::Argument::Kind::operand:
        // Leaves only the switch: operands alone go on to the tests below it.
        break;
    }
    // The DOS options arrive as operands, since they begin with "/". They are tested before the
    // operands are counted, so "/VER" after two directories still takes effect; after "--" it is
    // kept as a path. A repeated option is stored again and acted on again.
    if (!arg.optionsEnded && host::equalsIgnoringCase(arg.text, "/VER")) {
      line.dosOptions.push_back(CommandLine::DosOption::ver);
    } else if (!arg.optionsEnded && host::equalsIgnoringCase(arg.text, "/DEBUG")) {
      line.dosOptions.push_back(CommandLine::DosOption::debug);
    } else if (line.arguments.size() == 2) {
      // From the third operand on: "a b c d" keeps a and b as the directories and puts c and d
      // here.
      line.ignored.push_back(arg.text);
    } else {
      line.arguments.push_back(arg.text);
    }
  }
  // An empty operand was the current directory on DOS: a script's empty
  // variable would convert the print files there, or write the case files
  // there. The current directory is named as such.
  for (size_t i = 0; i < line.arguments.size(); ++i) {
    // Only the two directories are tested; an empty further argument is merely ignored. No operand
    // at all is not an error here.
    if (!line.arguments[i].empty()) continue;
    line.action = CommandLine::Action::usageError;
    line.error = i == 0 ? "an empty SOURCE names no directory (. is the current one)"
                        : "an empty DESTINATION names no directory (./ is the current one)";
    return line;
  }
  // A watch of the current directory by accident would convert files for
  // as long as it runs: the directory is named.
  if (line.watch && line.arguments.empty()) {
    line.action = CommandLine::Action::usageError;
    line.error = "--watch needs the source directory";
  }
  return line;
}

void printUsage(const ConverterSettings& settings, FILE* out) {
  std::string patterns;
  // The list must hold a nullptr, so the array of four has room for three patterns at most. Two of
  // them, A and B, are shown as "A and B".
  for (const char* const* p = settings.patterns; *p != nullptr; ++p) {
    if (!patterns.empty()) patterns += " and ";
    patterns += *p;
  }
  // The exit statuses in this text are written out by hand; they must agree with the constants and
  // returns in converter.cpp.
  std::fprintf(out,
               "Usage: %s [-v] [/VER] [/DEBUG] [SOURCE [DESTINATION]]\n"
               "       %s --watch [-v] SOURCE [DESTINATION]\n"
               "%s\n"
               "\n"
               "Converts the print files %s in SOURCE (default: the current\n"
               "directory) whose archive attribute is set. Each illustration becomes\n"
               "C_AUTO_C.ADV (C_AUTO_C.SPD for a split-dollar or executive-bonus plan) in\n"
               "DESTINATION, or beside its print file; an earlier case file is renamed to the\n"
               "current time in hexadecimal first. A converted print file is deleted; one that\n"
               "cannot be converted keeps its contents and loses its archive attribute.\n"
               "\n"
               "As on DOS, a DESTINATION without a final separator ends in the start of a file\n"
               "name: C:\\CASES and /home/agent/cases put the case files in C:\\ and /home/agent/.\n"
               "\n"
               "  /VER           show the banner, then go on\n"
               "  /DEBUG         echo every line read\n"
               "  -v, --verbose  name each case file written and each earlier one moved aside\n"
               "  --watch        then keep converting each print file that arrives in SOURCE,\n"
               "                 once its writer has closed it, until SIGTERM or SIGINT\n"
               "  -h, --help     show this help and exit\n"
               "  --version      show the version and exit\n"
               "  --             end of the options: what follows is a path\n"
               "\n"
               "A run that left anything undone, or passed over print files whose archive\n"
               "attribute is clear, ends with a summary on standard error.\n"
               "\n"
               "Exit status: 0 all converted (or nothing to convert), 1 not enough memory,\n"
               "2 a usage error or a source directory that cannot be searched, 3 something left\n"
               "undone: an illustration not converted, a case file not written, a print file\n"
               "not deleted or left for the next run. With --watch: 0 ended by SIGTERM or\n"
               "SIGINT, 4 the source directory went away.\n",
               settings.program, settings.program, settings.notice[1], patterns.c_str());
}

// The package's version first, as every program gives it; the banner with
// the converter's own version after it.
void printVersion(const ConverterSettings& settings, FILE* out) {
  std::fprintf(out, "%s (qvx) %s\n%s\n%s\n", settings.program, kPackageVersion, settings.banner, settings.notice[0]);
}

// Only an unusable source gives false, and it returns before the destination is looked at. The
// caller prints the notes in either case, so the reason is seen before the run ends.
bool checkDirectories(const CommandLine& line, std::vector<std::string>& notes) {
  const std::vector<std::string>& arguments = line.arguments;
  if (!line.ignored.empty()) {
    std::string rest;
    for (const std::string& a : line.ignored) rest += " " + a;
    notes.push_back("note: more than a source and a destination directory; ignored:" + rest);
  }
  if (!arguments.empty() && !arguments[0].empty() && !dos::directoryExists(arguments[0].c_str())) {
    // errno still belongs to the failed directory test; a call put in between could overwrite it.
    notes.push_back("cannot search the source directory " + arguments[0] + ": " + std::strerror(errno));
    return false;
  }
  if (arguments.size() < 2) return true;
  const std::string& destination = arguments[1];
  if (dos::endsAsDirectory(destination)) return true;
  // A DOS-style destination that names no directory is taken as a deliberate start of a file name
  // and passes without a note. A Linux-style one such as /home/agent/cases gets the note whether
  // or not it exists.
  if (dos::isDosStylePath(destination) && !dos::directoryExists(destination.c_str())) return true;
  // For /home/agent/cases this is /home/agent/, where the case files will go; an empty result is
  // shown in words instead.
  std::string parent(dos::directoryPart(destination));
  notes.push_back("note: the destination " + destination + " has no final \"" +
                  std::string(1, dos::separatorToAppend(destination)) +
                  "\", so its last part starts the case file name and the case files go to " +
                  (parent.empty() ? "the current directory" : parent));
  return true;
}

}  // namespace qvx::core
