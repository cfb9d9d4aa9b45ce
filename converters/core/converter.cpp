// The converter driver; see converter.h.
#include "converters/core/converter.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include "converters/core/case_file.h"
#include "converters/core/command_line.h"
#include "converters/core/console_waits.h"
#include "platform/dos/attributes.h"
#include "platform/dos/drives.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/entries.h"
#include "platform/dos/find.h"
#include "platform/dos/held_file.h"
#include "platform/host/ascii.h"
#include "platform/host/memory.h"

namespace qvx::core {
namespace {

// Not a code a parser returns: the case file could not be written, so the
// print file stays exactly as it was (archive bit set) for the next run.
constexpr ParseResult kLeaveUnchanged = static_cast<ParseResult>(-1);

// The exit status when something was left undone, for scripts (the menu
// ignores it).
constexpr int kSomethingNotDone = 3;
// A usage error, or a source directory that cannot be searched.
constexpr int kUsageError = 2;

// Names of print files passed over for their archive attribute that the
// summary shows before "and N more".
constexpr size_t kNamesShown = 3;

// The codes the driver acts on; any other value leaves the print file as it
// was.
bool isResultCode(ParseResult result) {
  switch (result) {
    case kNotConverted:
    case kConverted:
    case kConvertedKeep:
    case kConvertedMore:
    case kNotConvertedQuiet:
    case kNotRecognised:
      return true;
  }
  return false;
}

bool converted(ParseResult result) {
  return result == kConverted || result == kConvertedKeep || result == kConvertedMore;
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

// Clearing the archive bit keeps the other attributes the file has.
dos::HeldFile::Outcome clearArchive(dos::HeldFile& held) {
  return held.setAttributes(static_cast<uint8_t>(held.attributes() & ~dos::kAttrArchive));
}

// The summary's words for the results that convert nothing.
const char* whyNotConverted(ParseResult result) {
  if (result == kNotConverted) return "cannot be converted";
  if (result == kNotConvertedQuiet) return "not converted";
  return "not an illustration of this kind";
}

std::string withCause(const char* what, int error) { return std::string(what) + ": " + std::strerror(error); }

class Driver {
 public:
  Driver(const ConverterSettings& settings, ReportParser& parser, ConverterRun& run)
      : settings_(settings), parser_(parser), run_(run) {}

  // Returns the exit status.
  int scan(const std::string& source) {
    prefix_ = searchPrefix(source);
    shownPrefix_ = shownPrefix(prefix_);
    // Every print file comes from the directory found now, even if another
    // takes its name meanwhile: what is read, deleted and marked is what
    // the search listed. Where it cannot be held, paths resolve each time.
    (void)run_.sourceDirectory.hold(prefix_.c_str());
    recoverKilledDeletes();
    for (const char* const* pattern = settings_.patterns; *pattern != nullptr; ++pattern) {
      std::string searchPath = prefix_ + *pattern;
      dos::DirectorySearch search;
      dos::FindData found;
      if (!search.findFirst(searchPath.c_str(), 0, found)) continue;
      if (record_ == nullptr) {
        if (!allocateWorkspace()) {
          std::fputs("Insufficient memory to run converter\a\n", run_.out);
          std::fflush(run_.out);
          timedWait(100);
          return 1;
        }
        file_ = std::make_unique<PrintFile>();
        // Another run that wrote there meanwhile may have taken these very
        // files: the listing is taken again.
        std::string path = prefix_ + found.name;
        if (claimCaseDirectory(run_, path.c_str(), found.name.c_str()) &&
            !search.findFirst(searchPath.c_str(), 0, found))
          continue;
      }
      std::fputc('\n', run_.out);
      do {
        convertFile(found);
      } while (search.findNext(found));
    }
    summarise();
    // Nothing is held while the agent reads the messages: another run (from
    // the menu, a script) may write to the destination meanwhile.
    run_.caseDirectoryLock.release();
    if (run_.waitAtEnd) {
      std::fputs("\n\nPress any key to continue . . .\a", run_.out);
      std::fflush(run_.out);
      waitForKey();
      std::fputs("\n\n", run_.err);
    }
    return undone_.empty() ? 0 : kSomethingNotDone;
  }

 private:
  struct Undone {
    std::string shown;
    std::string reason;
  };

  void note(const std::string& text) {
    std::fflush(run_.out);  // so that a terminal shows both streams in order
    std::fprintf(run_.err, "%s: %s\n", settings_.program, text.c_str());
  }

  void leftUndone(const std::string& shown, std::string reason) { undone_.push_back({shown, std::move(reason)}); }

  // Print files that a run killed while deleting them left under a hidden
  // name get their own names back, to be converted as they were.
  void recoverKilledDeletes() {
    std::vector<dos::KeptClaim> kept;
    dos::recoverClaims(prefix_.c_str(), kept);
    for (const dos::KeptClaim& k : kept) {
      note("note: " + shownPrefix_ + k.hiddenName + " is a print file that a run was killed deleting; it keeps that " +
           "name while " + k.ownName + " is taken");
    }
  }

  void convertFile(const dos::FindData& found) {
    std::string shown = shownPrefix_ + found.name;
    // A print file is a regular file of the directory: what a link names
    // (anywhere, planted by anyone who may write here) is never read.
    if (found.link) {
      note("note: " + shown + " is a symbolic link, not a print file; passed over");
      return;
    }
    if (found.size != 0 && !(found.attributes & dos::kAttrArchive)) {
      passedOver_.push_back(shown);
      return;
    }
    dos::HeldFile held;
    switch (held.take(prefix_.c_str(), found.name)) {
      case dos::HeldFile::Taken::held:
        break;
      case dos::HeldFile::Taken::gone:
      case dos::HeldFile::Taken::busy:
        return;  // another run took it
      case dos::HeldFile::Taken::notRegular:
        note("note: " + shown + " is not a regular file; passed over");
        return;
      case dos::HeldFile::Taken::failed: {
        int error = errno;
        std::fprintf(run_.out, "Unable to open %s.\n%s\n\n\n", shown.c_str(), std::strerror(error));
        leftUndone(shown, withCause("cannot be opened", error));
        return;
      }
    }
    if (held.size() == 0) {
      // Only while it is still empty and nobody writes it: one that is
      // being written now is left for the next run, as is one that cannot
      // be deleted.
      (void)held.remove();
      return;
    }
    // Another run may have finished with it since the search listed it.
    if (!(held.attributes() & dos::kAttrArchive)) return;
    PrintFile& file = *file_;
    file.echo = run_.debugEcho ? run_.out : nullptr;
    file.file.readFrom(held.fd(), !settings_.binaryInput, held.size());
    std::fprintf(run_.out, "Converting %s\n", shown.c_str());
    parser_.startFile();
    ParseResult result;
    std::string reason;
    do {
      run_.workspace.clear();
      result = parser_.parseReport(run_, file);
      // A file still being written may have been read only in part: it is
      // neither converted nor marked, and the next run reads it whole.
      if (dos::HeldFile::Check c = held.check(); c != dos::HeldFile::Check::unchanged) {
        reason = staysForTheNextRun(shown, c == dos::HeldFile::Check::writing);
        result = kLeaveUnchanged;
      }
      // An illustration whose case file would hold no yearly row has
      // nothing to convert.
      if (converted(result) && !writesYearlyRows(run_.workspace)) {
        result = kNotRecognised;
        reason = "no yearly row";
      }
      actOn(result, held, shown, reason);
      if (converted(result) && !writeCase(found, shown)) {
        result = kLeaveUnchanged;
        reason = withCause("case file not written", run_.caseFileError);
      }
    } while (result == kConvertedMore);
    file.file.close();
    if (!isResultCode(result) && reason.empty()) reason = "left as it was (parser result " + std::to_string(result) + ")";
    if (result == kConverted) {
      finish(held, held.remove(), shown, reason, true);
    } else if (result == kConvertedKeep) {
      finish(held, clearArchive(held), shown, reason, false);
    }
    if (!reason.empty()) {
      leftUndone(shown, reason);
    } else {
      ++converted_;
    }
    std::fputc('\n', run_.out);
  }

  // The message for a print file that changed, or is still being written;
  // returns the reason for the summary.
  std::string staysForTheNextRun(const std::string& shown, bool writing) {
    std::fprintf(run_.out, "%s %s; it stays for the next run.\n", shown.c_str(),
                 writing ? "is still being written" : "changed while it was read");
    return writing ? "still being written" : "changed while it was read";
  }

  // The end of a converted print file: deleted (`remove`), or kept with its
  // archive bit cleared. `reason` is set when that was not done.
  void finish(dos::HeldFile& held, dos::HeldFile::Outcome outcome, const std::string& shown, std::string& reason,
              bool remove) {
    switch (outcome) {
      case dos::HeldFile::Outcome::done:
        return;
      case dos::HeldFile::Outcome::gone:
        note("note: " + shown + " was removed by another program before this run could " +
             (remove ? "delete it" : "clear its archive attribute"));
        return;
      case dos::HeldFile::Outcome::changed:
      case dos::HeldFile::Outcome::writing:
        reason = staysForTheNextRun(shown, outcome == dos::HeldFile::Outcome::writing);
        return;
      case dos::HeldFile::Outcome::failed:
        break;
    }
    int error = errno;
    if (remove) {
      // Converted, but it would be converted again on every run: it is
      // marked as done where that is possible, and the agent is told.
      std::fprintf(run_.out, "Unable to delete %s.\n%s\n", shown.c_str(), std::strerror(error));
      reason = withCause("print file not deleted", error);
      if (clearArchive(held) == dos::HeldFile::Outcome::failed) reportNotMarked(shown);
      return;
    }
    errno = error;
    reportNotMarked(shown);
    reason = withCause("archive attribute not cleared", error);
  }

  void reportNotMarked(const std::string& shown) {
    std::fprintf(run_.out, "Unable to clear the archive attribute of %s.\n%s\n", shown.c_str(), std::strerror(errno));
  }

  // The messages and archive changes of the results that convert nothing,
  // and the reason for the summary.
  void actOn(ParseResult result, dos::HeldFile& held, const std::string& shown, std::string& reason) {
    if (!isResultCode(result)) return;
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
      case kConverted:
      case kConvertedKeep:
      case kConvertedMore:
        return;
    }
    run_.waitAtEnd = true;
    if (reason.empty()) reason = whyNotConverted(result);
    // It is not taken again until something writes it anew; one that was
    // written meanwhile keeps its bit, so the next run reads it whole.
    dos::HeldFile::Outcome outcome = clearArchive(held);
    if (outcome == dos::HeldFile::Outcome::changed || outcome == dos::HeldFile::Outcome::writing)
      reason = staysForTheNextRun(shown, outcome == dos::HeldFile::Outcome::writing);
  }

  bool writeCase(const dos::FindData& found, const std::string& shown) {
    std::string path = prefix_ + found.name;
    std::string caseFile = caseFileName(run_, path.c_str(), found.name.c_str());
    if (!writeCaseFile(run_, caseFile)) return false;
    if (run_.verbose) note("wrote " + caseFile + " from " + shown);
    return true;
  }

  // At the end of a run that left anything undone or passed anything over,
  // on standard error: what a script cannot tell from the DOS messages.
  void summarise() {
    if (undone_.empty() && passedOver_.empty()) return;
    std::fflush(run_.out);
    auto files = [](size_t n) { return std::to_string(n) + (n == 1 ? " print file" : " print files"); };
    if (undone_.empty()) {
      if (converted_ > 0) std::fprintf(run_.err, "%s: %s converted\n", settings_.program, files(converted_).c_str());
    } else {
      std::fprintf(run_.err, "%s: %s converted, %zu left undone:\n", settings_.program, files(converted_).c_str(),
                   undone_.size());
      for (const Undone& u : undone_) std::fprintf(run_.err, "  %s: %s\n", u.shown.c_str(), u.reason.c_str());
    }
    if (passedOver_.empty()) return;
    std::string names;
    for (size_t i = 0; i < passedOver_.size() && i < kNamesShown; ++i) names += (i == 0 ? "" : ", ") + passedOver_[i];
    if (passedOver_.size() > kNamesShown) names += " and " + std::to_string(passedOver_.size() - kNamesShown) + " more";
    std::fprintf(run_.err,
                 "%s: %s passed over, as %s archive attribute is clear (done with, or not convertible): %s; "
                 "qvxattrib +A FILE sends one through again\n",
                 settings_.program, files(passedOver_.size()).c_str(), passedOver_.size() == 1 ? "its" : "their",
                 names.c_str());
  }

  // The workspace's memory, all three taken at the first print file found
  // and kept to the end of the run.
  bool allocateWorkspace() {
    record_ = host::allocateCleared<CaseRecord>();
    loans_ = host::allocateCleared<YearArray>();
    credits_ = host::allocateCleared<YearArray>();
    if (record_ == nullptr || loans_ == nullptr || credits_ == nullptr) return false;
    run_.workspace = CaseWorkspace{record_.get(), loans_.get(), credits_.get(), nullptr};
    return true;
  }

  const ConverterSettings& settings_;
  ReportParser& parser_;
  ConverterRun& run_;
  std::unique_ptr<CaseRecord> record_;
  std::unique_ptr<YearArray> loans_;
  std::unique_ptr<YearArray> credits_;
  std::unique_ptr<PrintFile> file_;
  std::string prefix_;
  std::string shownPrefix_;
  size_t converted_ = 0;
  std::vector<Undone> undone_;
  std::vector<std::string> passedOver_;  // archive attribute clear
};

}  // namespace

int runConverter(const ConverterSettings& settings, ReportParser& parser, int argc, char** argv, FILE* out,
                 FILE* err) {
  CommandLine line = readCommandLine(settings, argc, argv);
  switch (line.action) {
    case CommandLine::Action::help:
      printUsage(settings, out);
      return 0;
    case CommandLine::Action::version:
      printVersion(settings, out);
      return 0;
    case CommandLine::Action::usageError:
      std::fprintf(err, "%s: %s\n", settings.program, line.error.c_str());
      return kUsageError;
    case CommandLine::Action::convert:
      break;
  }
  ConverterRun run;
  run.out = out;
  run.err = err;
  run.program = settings.program;
  run.verbose = line.verbose;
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
  if (!checkDirectories(settings, line, err)) return kUsageError;
  Driver driver(settings, parser, run);
  int status = driver.scan(run.args.empty() ? std::string() : run.args[0]);
  std::fflush(out);
  return status;
}

}  // namespace qvx::core
