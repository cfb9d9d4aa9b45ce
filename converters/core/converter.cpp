// The converter driver; see converter.h.
#include "converters/core/converter.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "converters/core/case_file.h"
#include "converters/core/command_line.h"
#include "platform/dos/attributes.h"
#include "platform/dos/drives.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/entries.h"
#include "platform/dos/find.h"
#include "platform/host/ascii.h"
#include "platform/host/memory.h"

namespace qvx::core {
namespace {

// Not a code a parser returns: the case file could not be written, so the
// print file stays exactly as it was (archive bit set) for the next run.
constexpr int16_t kLeaveUnchanged = -1;

// The exit status when an illustration was not converted, a case file not
// written or a print file not deleted, for scripts (the menu ignores it).
constexpr int kSomethingNotDone = 3;
// A usage error, or a source directory that cannot be searched.
constexpr int kUsageError = 2;

bool clearArchive(const std::string& path, const dos::FindData& found) {
  return dos::setAttributes(path.c_str(), static_cast<uint8_t>(found.attributes & ~dos::kAttrArchive));
}

// Whether the parser read at least one yearly row of the form to be written.
bool holdsYearlyRows(const CaseWorkspace& ws) {
  if (ws.splitDollar != nullptr) return ws.splitDollar->rows[0].year > 0;
  return ws.record->rows[0].year > 0;
}

bool allocateWorkspace(CaseWorkspace& ws) {
  ws.record = static_cast<CaseRecord*>(host::allocateZeroed(sizeof(CaseRecord)));
  ws.loanByYear = static_cast<YearArray*>(host::allocateZeroed(sizeof(YearArray)));
  ws.creditByYear = static_cast<YearArray*>(host::allocateZeroed(sizeof(YearArray)));
  return ws.record != nullptr && ws.loanByYear != nullptr && ws.creditByYear != nullptr;
}

void freeWorkspace(CaseWorkspace& ws) {
  std::free(ws.record);
  std::free(ws.loanByYear);
  std::free(ws.creditByYear);
  ws = CaseWorkspace{};
}

// The search path's prefix: the source directory with a separator appended
// unless it ends in one or in ":". It keeps the spelling it was given, so a
// directory named exactly so is the one searched even where another differs
// from it only in letter case.
std::string searchPrefix(const std::string& source) {
  return dos::withFinalSeparator(source);
}

// The prefix as the messages show it: a DOS path in capitals, as DOS
// programs wrote it; a Linux path as the host spells it, so it can be used
// in a shell.
std::string shownPrefix(const std::string& prefix) {
  if (dos::isDosStylePath(prefix)) return host::asciiUpper(prefix);
  if (prefix.empty()) return prefix;
  std::string shown = dos::hostSpelling(prefix.c_str());
  if (shown.back() != '/') shown += '/';
  return shown;
}

class Driver {
 public:
  Driver(const ConverterSettings& settings, ReportParser& parser, ConverterRun& run)
      : settings_(settings), parser_(parser), run_(run) {}

  // Returns the exit status.
  int scan(const std::string& source) {
    std::string prefix = searchPrefix(source);
    shownPrefix_ = shownPrefix(prefix);
    // Every print file comes from the directory found now, even if another
    // takes its name meanwhile: what is read, deleted and marked is what
    // the search listed. Where it cannot be held, paths resolve each time.
    (void)run_.sourceDirectory.hold(prefix.c_str());
    for (const char* const* pattern = settings_.patterns; *pattern != nullptr; ++pattern) {
      std::string searchPath = prefix + *pattern;
      dos::DirectorySearch search;
      dos::FindData found;
      if (!search.findFirst(searchPath.c_str(), 0, found)) continue;
      if (run_.workspace.record == nullptr) {
        if (!allocateWorkspace(run_.workspace)) {
          std::fputs("Insufficient memory to run converter\a\n", run_.out);
          std::fflush(run_.out);
          timedWait(100);
          return 1;
        }
        file_ = std::make_unique<PrintFile>();
        // Another run that wrote there meanwhile may have taken these very
        // files: the listing is taken again.
        std::string path = prefix + found.name;
        if (claimCaseDirectory(run_, path.c_str(), found.name.c_str()) &&
            !search.findFirst(searchPath.c_str(), 0, found))
          continue;
      }
      std::fputc('\n', run_.out);
      do {
        convertFile(prefix + found.name, shownPrefix_ + found.name, found);
      } while (search.findNext(found));
    }
    if (run_.waitAtEnd) {
      std::fputs("\n\nPress any key to continue . . .\a", run_.out);
      std::fflush(run_.out);
      waitForKey();
      std::fputs("\n\n", stderr);
    }
    return incomplete_ ? kSomethingNotDone : 0;
  }

 private:
  // `path` names the file for the host, `shown` for the messages.
  void convertFile(const std::string& path, const std::string& shown, const dos::FindData& found) {
    if (found.size == 0) {
      // Only while it is still empty: one that is being written now is left
      // for the next run, as is one that cannot be deleted.
      if (dos::unchangedSinceFound(path.c_str(), found)) (void)dos::deleteFile(path.c_str());
      return;
    }
    if (!(found.attributes & dos::kAttrArchive)) return;
    PrintFile& file = *file_;
    file.echo = run_.debugEcho ? run_.out : nullptr;
    if (!file.file.open(path.c_str(), !settings_.binaryInput)) {
      std::fprintf(run_.out, "Unable to open %s.\n%s\n\n\n", shown.c_str(), std::strerror(errno));
      incomplete_ = true;
      return;
    }
    std::fprintf(run_.out, "Converting %s\n", shown.c_str());
    parser_.startFile();
    int16_t result;
    do {
      run_.workspace.clear();
      result = parser_.parseReport(run_, file);
      // A file still being written may have been read only in part: it is
      // neither converted nor marked, and the next run reads it whole.
      if (!dos::unchangedSinceFound(path.c_str(), found)) {
        std::fprintf(run_.out, "%s changed while it was read; it stays for the next run.\n", shown.c_str());
        result = kLeaveUnchanged;
      }
      // An illustration without a single yearly row has nothing to convert.
      if (result >= kConverted && result <= kConvertedMore && !holdsYearlyRows(run_.workspace))
        result = kNotRecognised;
      actOn(result, path, found);
      if (result >= kConverted && result <= kConvertedMore && !writeCase(path, found)) result = kLeaveUnchanged;
    } while (result == kConvertedMore);
    file.file.close();
    if (result < kNotConverted || result > kNotRecognised) incomplete_ = true;
    if (result == kConverted && !dos::deleteFile(path.c_str())) {
      // Converted, but it would be converted again on every run: it is
      // marked as done where that is possible, and the agent is told.
      std::fprintf(run_.out, "Unable to delete %s.\n%s\n", shown.c_str(), std::strerror(errno));
      markConverted(path, shown, found);
      incomplete_ = true;
    }
    if (result == kConvertedKeep) markConverted(path, shown, found);
    std::fputc('\n', run_.out);
  }

  // The messages and archive changes of the results that convert nothing.
  void actOn(int16_t result, const std::string& path, const dos::FindData& found) {
    switch (result) {
      case kNotConverted:
        std::fputs("Illustration can not be converted.\n", run_.out);
        std::fputs("Call Quorvel Technologies for assistance:  1-800-555-0134\n", run_.out);
        break;
      case kNotRecognised:
        std::fputs("Illustration can not be converted.\n", run_.out);
        break;
      case kNotConvertedQuiet:
        break;
      default:
        return;  // converted, or a value outside the codes: nothing here
    }
    clearArchive(path, found);
    run_.waitAtEnd = true;
    incomplete_ = true;
  }

  // After a conversion the file must not be taken again: a failure is told.
  void markConverted(const std::string& path, const std::string& shown, const dos::FindData& found) {
    if (clearArchive(path, found)) return;
    std::fprintf(run_.out, "Unable to clear the archive attribute of %s.\n%s\n", shown.c_str(), std::strerror(errno));
    incomplete_ = true;
  }

  bool writeCase(const std::string& path, const dos::FindData& found) {
    const char* name = caseFileName(run_, path.c_str(), found.name.c_str());
    if (writeCaseFile(run_, name) == 1) return true;
    incomplete_ = true;
    return false;
  }

  const ConverterSettings& settings_;
  ReportParser& parser_;
  ConverterRun& run_;
  std::unique_ptr<PrintFile> file_;
  std::string shownPrefix_;
  bool incomplete_ = false;  // something was not converted, written or deleted
};

}  // namespace

int runConverter(const ConverterSettings& settings, ReportParser& parser, int argc, char** argv, FILE* out) {
  CommandLine line = readCommandLine(settings, argc, argv);
  switch (line.action) {
    case CommandLine::Action::help:
      printUsage(settings, out);
      return 0;
    case CommandLine::Action::version:
      printVersion(settings, out);
      return 0;
    case CommandLine::Action::usageError:
      std::fprintf(stderr, "%s: %s\n", settings.program, line.error.c_str());
      return kUsageError;
    case CommandLine::Action::convert:
      break;
  }
  ConverterRun run;
  run.out = out;
  for (CommandLine::DosOption option : line.dosOptions) {
    if (option == CommandLine::DosOption::ver) {
      std::fprintf(out, "%s\n%s\n%s\n\n", settings.banner, settings.notice[0], settings.notice[1]);
    } else {
      std::fputs("Debugging enabled\n", out);
      run.debugEcho = true;
    }
  }
  run.args = line.arguments;
  std::fflush(out);
  if (!checkDirectories(settings, line, stderr)) return kUsageError;
  Driver driver(settings, parser, run);
  int status = driver.scan(run.args.empty() ? std::string() : run.args[0]);
  std::fflush(out);
  freeWorkspace(run.workspace);
  return status;
}

}  // namespace qvx::core
