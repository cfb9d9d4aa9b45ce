// The converter driver: the program that each of vantorconv, survconv and
// zephconv is, linked with one report parser and its settings.
//
// It takes "/VER" and "/DEBUG" (any letter case, anywhere on the command
// line) and up to two arguments, the source and the destination directory;
// finds the print files by the converter's patterns; opens each new one (the
// archive bit set); hands it to the parser; writes each converted
// illustration as a case file (case_file.h); then deletes the print file or
// clears its archive bit. Each print file is held from its open to its end
// (dos/held_file.h), so another run beside it passes it over, and it is
// tested for changes again right before the delete or the archive change.
// When an illustration was not converted it ends with a keypress prompt, so
// the agent sees the messages, and holds no lock while it waits. On
// standard error, for scripts: notes, a summary of what was left undone or
// passed over, and with -v each case file written.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "converters/core/case_record.h"
#include "converters/core/line_reader.h"
#include "platform/dos/directory_lock.h"
#include "platform/dos/drives.h"

namespace qvx::core {

struct ConverterSettings {
  const char* banner;
  const char* notice[2];     // the maker's notice after the banner
  const char* patterns[4];   // input file patterns in search order, nullptr-ended
  bool binaryInput;          // "rb" instead of "rt"
  const char* program;       // the command's name, for its messages, usage and version
};

// What the driver keeps for one run, and what parsers and the case writer
// read of it.
struct ConverterRun {
  CaseWorkspace workspace;
  bool debugEcho = false;
  FILE* out = stdout;
  // Notes for the people who script the converters, off the DOS messages:
  // the program's name leads each line. With `verbose`, one line for each
  // case file written and each earlier one moved aside.
  FILE* err = stderr;
  const char* program = "";
  bool verbose = false;
  // The command-line arguments after the options were taken out: [0] is the
  // source directory, [1] the destination directory.
  std::vector<std::string> args;
  bool waitAtEnd = false;
  std::string caseFilePath;     // what caseFileName returned last
  int asideError = 0;           // why the earlier case file there could not be moved aside
  int caseFileError = 0;        // why the last writeCaseFile that failed did
  uint64_t nextAsideCount = 0;  // where moving aside goes on counting
  std::optional<int64_t> dateOffset;  // the package's date offset, read at the first move aside
  // The run works in the directories it found: the source from the start,
  // the case directory (locked) from the first print file to the end.
  dos::HeldDirectory sourceDirectory;
  dos::HeldDirectory caseDirectoryHeld;
  dos::DirectoryLock caseDirectoryLock;
  // Called before the case writer prints a message, so the driver can keep
  // its messages in order (none: nothing to do).
  std::function<void()> beforeMessage;
  // Asked while the run waits for another run's lock on the case directory;
  // true ends the wait (a watch told to stop). None: wait as long as it takes.
  std::function<bool()> giveUpWaiting;
};

// Parser result codes. A parser may hand back any other 16-bit value as
// well: the driver then writes nothing and leaves the print file as it was.
enum ParseResult : int16_t {
  kNotConverted = 0,       // with the assistance message
  kConverted = 1,          // print file finished with: deleted
  kConvertedKeep = 2,      // print file stays: archive bit cleared
  kConvertedMore = 3,      // a further illustration follows in the same file
  kNotConvertedQuiet = 4,  // no message
  kNotRecognised = 5,      // "Illustration can not be converted." only
};

class ReportParser {
 public:
  virtual ~ReportParser() = default;
  // Every new print file starts the parser in its initial state.
  virtual void startFile() {}
  // Reads the print file from where the previous call left it and fills
  // run.workspace, which the driver has just cleared.
  virtual ParseResult parseReport(ConverterRun& run, PrintFile& file) = 0;
};

// Runs the converter with argv as given to main; returns the exit status: 0
// all converted (or nothing to convert), 1 not enough memory, 2 a usage
// error or a source directory that cannot be searched, 3 something left
// undone (an illustration not converted, a case file not written, a print
// file not deleted or left for the next run). The driver's messages go to
// `out`; usage errors, notes and the summary of what was left undone go to
// `err`.
int runConverter(const ConverterSettings& settings, ReportParser& parser, int argc, char** argv,
                 FILE* out = stdout, FILE* err = stderr);

}  // namespace qvx::core
