// The converter driver; see converter.h.
#include "converters/core/converter.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <set>

#include "converters/core/case_file.h"
#include "converters/core/command_line.h"
#include "converters/core/console_waits.h"
#include "platform/dos/attributes.h"
#include "platform/dos/drives.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/entries.h"
#include "platform/dos/find.h"
#include "platform/dos/held_file.h"
#include "platform/dos/machine.h"
#include "platform/host/ascii.h"
#include "platform/host/clock.h"
#include "platform/host/directory_watch.h"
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
// A watch that ended because its source directory went away.
constexpr int kWatchEnded = 4;
// How long a watch waits before it looks again at print files that another
// run held when it came to them.
constexpr int kLookAgainMs = 2000;

// A batch of print files whose case files share their syncs: at most this
// many, or what was read in about this long, whichever comes first.
constexpr size_t kBatchFiles = 256;
constexpr int64_t kBatchMs = 200;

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

// The messages of each print file form a block that ends in an empty line,
// as the DOS converter printed them. The empty line waits until something
// else is printed: what the end of a batch says of the last print file read
// then joins that file's block, as when files were finished one at a time,
// and what it says of an earlier one makes a block of its own.
class Blocks {
 public:
  uint64_t next() { return ++last_; }
  // Before text of `block` is printed.
  void say(FILE* out, uint64_t block) {
    if (pending_ && current_ != block) std::fputc('\n', out);
    pending_ = false;
    current_ = block;
  }
  // After text of `block`, for now.
  void end(uint64_t block) {
    if (current_ == block) pending_ = true;
  }
  // Before text of no print file, and at the end.
  void flush(FILE* out) {
    say(out, 0);
    current_ = 0;
  }

 private:
  uint64_t last_ = 0;
  uint64_t current_ = 0;  // 0: no print file's
  bool pending_ = false;
};

// One batch of print files: what is left to do for each once the case files
// of all are on disk. Each stays held until then, so no other run takes it.
struct Pending {
  uint64_t block = 0;  // its messages' block (Blocks)
  std::unique_ptr<dos::HeldFile> held;
  std::string shown;
  ParseResult result = kLeaveUnchanged;
  std::string reason;  // why it was left undone, for the summary
  std::vector<StagedCase> cases;  // written, not yet in place
};

class Driver {
 public:
  Driver(const ConverterSettings& settings, ReportParser& parser, ConverterRun& run)
      : settings_(settings), parser_(parser), run_(run) {
    run_.beforeMessage = [this] { blocks_.say(run_.out, speaking_); };
    // Each print file of a batch keeps its own descriptor and those of its
    // case files (at most two) until the batch ends.
    int handles = dos::handleTableSize();
    batchLimit_ = std::max<size_t>(1, std::min<size_t>(kBatchFiles, static_cast<size_t>(std::max(handles - 32, 3)) / 3));
  }

  // A run over what is there now; returns the exit status.
  int scan(const std::string& source) {
    begin(source);
    if (!scanPatterns(nullptr)) return 1;
    return endRun();
  }

  // Converts what is there, then each print file that arrives, until a stop
  // signal (status 0) or the source directory goes away (status 4).
  int watch(const std::string& source) {
    begin(source);
    host::HostEntry at;
    std::unique_ptr<host::DirectoryWatch> watch;
    if (dos::locateDirectory(prefix_.c_str(), at)) {
      watch = host::watchDirectory(at, host::signalBit(SIGTERM) | host::signalBit(SIGINT),
                                   [this](const char* name) { return isPrintFileName(name); });
    }
    if (watch == nullptr) {
      int error = errno;
      std::fprintf(run_.err, "%s: cannot watch the source directory %s: %s\n", settings_.program,
                   shownPrefix_.empty() ? "." : shownPrefix_.c_str(), std::strerror(error));
      return kUsageError;
    }
    watch_ = watch.get();
    // Another run holding the destination may take long (one stopped at a
    // terminal holds it until it goes on): a stop signal still ends the watch.
    run_.giveUpWaiting = [this] { return stopping(); };
    note("watching " + (shownPrefix_.empty() ? std::string(".") : shownPrefix_) + " for print files");
    bool all = true;  // a whole listing: at the start, and after events were lost
    std::set<std::string> arrived;
    for (;;) {
      if (!scanPatterns(all ? nullptr : &arrived)) return 1;
      endWake();
      host::WatchNews news;
      if (!watch->wait(heldElsewhere_.empty() ? -1 : kLookAgainMs, news)) {
        note("the watch of " + shownPrefix_ + " failed: " + std::strerror(errno));
        return kWatchEnded;
      }
      if (news.stopSignal != 0) {
        note(std::string("stopped by ") + (news.stopSignal == SIGINT ? "SIGINT" : "SIGTERM"));
        return 0;
      }
      if (news.gone) {
        note("the source directory " + shownPrefix_ + " went away; the watch ends");
        return kWatchEnded;
      }
      all = news.relisted;
      arrived = std::set<std::string>(news.files.begin(), news.files.end());
      // The run that held them may have died before it finished with them:
      // no event would tell.
      arrived.merge(heldElsewhere_);
      heldElsewhere_.clear();
    }
  }

 private:
  struct Undone {
    std::string shown;
    std::string reason;
  };

  void begin(const std::string& source) {
    prefix_ = searchPrefix(source);
    shownPrefix_ = shownPrefix(prefix_);
    // Every print file comes from the directory found now, even if another
    // takes its name meanwhile: what is read, deleted and marked is what
    // the search listed. Where it cannot be held, paths resolve each time.
    (void)run_.sourceDirectory.hold(prefix_.c_str());
    recoverKilledDeletes();
  }

  int endRun() {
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

  // The end of what one wake-up of a watch brought: the summary of it, and
  // nothing held while the watch waits, so a run from the menu goes ahead.
  void endWake() {
    summarise();
    converted_ = 0;
    undone_.clear();
    passedOver_.clear();
    run_.caseDirectoryLock.release();
    claimed_ = false;
    std::fflush(run_.out);
  }

  bool isPrintFileName(const char* name) const {
    if (name[0] == '.') return false;
    for (const char* const* pattern = settings_.patterns; *pattern != nullptr; ++pattern) {
      if (dos::matchesWildcard(*pattern, name)) return true;
    }
    return false;
  }

  bool stopping() { return watch_ != nullptr && watch_->stopRequested() != 0; }

  // The print files of every pattern (of `only` among them, when given), in
  // batches. False when memory is lacking.
  bool scanPatterns(const std::set<std::string>* only) {
    for (const char* const* pattern = settings_.patterns; *pattern != nullptr && !stopping(); ++pattern) {
      std::string searchPath = prefix_ + *pattern;
      dos::DirectorySearch search;
      dos::FindData found;
      auto wanted = [&] { return only == nullptr || only->count(found.name) != 0; };
      auto firstWanted = [&] {
        bool any = search.findFirst(searchPath.c_str(), 0, found);
        while (any && !wanted()) any = search.findNext(found);
        return any;
      };
      if (!firstWanted()) continue;
      // What follows until the first print file speaks of none.
      blocks_.flush(run_.out);
      speaking_ = 0;
      if (record_ == nullptr) {
        if (!allocateWorkspace()) {
          std::fputs("Insufficient memory to run converter\a\n", run_.out);
          std::fflush(run_.out);
          timedWait(100);
          return false;
        }
        file_ = std::make_unique<PrintFile>();
      }
      if (!claimed_) {
        claimed_ = true;
        // Another run that wrote there meanwhile may have taken these very
        // files: the listing is taken again.
        std::string path = prefix_ + found.name;
        if (claimCaseDirectory(run_, path.c_str(), found.name.c_str()) && !firstWanted()) continue;
      }
      std::fputc('\n', run_.out);
      do {
        if (!wanted()) continue;
        if (stopping()) break;
        convertFile(found);
        if (watch_ != nullptr) std::fflush(run_.out);
        if (batchFull()) commitBatch();
      } while (search.findNext(found));
    }
    commitBatch();
    blocks_.flush(run_.out);
    return true;
  }

  void note(const std::string& text) {
    std::fflush(run_.out);  // so that a terminal shows both streams in order
    std::fprintf(run_.err, "%s: %s\n", settings_.program, text.c_str());
  }

  // Standard output, for text of the block now speaking.
  FILE* out() {
    blocks_.say(run_.out, speaking_);
    return run_.out;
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

  // Reads and parses one print file, writes its case files under their
  // temporary names, and leaves the rest to the end of the batch.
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
    auto held = std::make_unique<dos::HeldFile>();
    switch (held->take(prefix_.c_str(), found.name)) {
      case dos::HeldFile::Taken::held:
        break;
      case dos::HeldFile::Taken::gone:
        return;  // another run took it
      case dos::HeldFile::Taken::busy:
        // Another run is at it; a watch looks again later, in case that run
        // ends without finishing it.
        if (watch_ != nullptr) heldElsewhere_.insert(found.name);
        return;
      case dos::HeldFile::Taken::notRegular:
        note("note: " + shown + " is not a regular file; passed over");
        return;
      case dos::HeldFile::Taken::failed: {
        int error = errno;
        speaking_ = blocks_.next();
        std::fprintf(out(), "Unable to open %s.\n%s\n\n\n", shown.c_str(), std::strerror(error));
        leftUndone(shown, withCause("cannot be opened", error));
        return;
      }
    }
    if (held->size() == 0) {
      // Only while it is still empty and nobody writes it: one that is
      // being written now is left for the next run, as is one that cannot
      // be deleted.
      (void)held->remove();
      return;
    }
    // Another run may have finished with it since the search listed it.
    if (!(held->attributes() & dos::kAttrArchive)) return;
    if (batch_.empty()) startBatch();
    batch_.emplace_back();
    Pending& p = batch_.back();
    p.block = speaking_ = blocks_.next();
    p.held = std::move(held);
    p.shown = shown;
    PrintFile& file = *file_;
    file.echo = run_.debugEcho ? run_.out : nullptr;
    file.file.readFrom(p.held->fd(), !settings_.binaryInput, p.held->size());
    std::fprintf(out(), "Converting %s\n", shown.c_str());
    parser_.startFile();
    std::string path = prefix_ + found.name;
    ParseResult result;
    do {
      run_.workspace.clear();
      result = parser_.parseReport(run_, file);
      // A file still being written may have been read only in part: it is
      // neither converted nor marked, and the next run reads it whole.
      if (dos::HeldFile::Check c = p.held->check(); c != dos::HeldFile::Check::unchanged) {
        p.reason = staysForTheNextRun(shown, c == dos::HeldFile::Check::writing);
        result = kLeaveUnchanged;
      }
      // An illustration whose case file would hold no yearly row has
      // nothing to convert.
      if (converted(result) && !writesYearlyRows(run_.workspace)) {
        result = kNotRecognised;
        p.reason = "no yearly row";
      }
      tellNotConverted(result, p.reason);
      if (converted(result)) {
        StagedCase staged;
        if (stageCaseFile(run_, path.c_str(), found.name.c_str(), staged)) {
          p.cases.push_back(std::move(staged));
        } else {
          result = kLeaveUnchanged;
          p.reason = withCause("case file not written", run_.caseFileError);
        }
      }
    } while (result == kConvertedMore);
    file.file.close();
    p.result = result;
    if (!isResultCode(result) && p.reason.empty()) p.reason = "left as it was (parser result " + std::to_string(result) + ")";
    blocks_.end(p.block);
  }

  // A batch ends at its size, or once it has been read for long enough, so
  // that what a kill can make a later run convert again stays small.
  void startBatch() {
    int64_t now = 0;
    batchStartMs_ = host::clock().monotonicMs(now) ? now : 0;
  }

  bool batchFull() {
    if (batch_.size() >= batchLimit_) return true;
    int64_t now = 0;
    return !batch_.empty() && host::clock().monotonicMs(now) && now - batchStartMs_ >= kBatchMs;
  }

  // The end of a batch: the case files of all its print files on disk
  // together, then each put in place in order (the earlier one of its name
  // moved aside at that moment), the names on disk, and only then each
  // print file deleted or marked.
  void commitBatch() {
    if (batch_.empty()) return;
    for (Pending& p : batch_) {
      speaking_ = p.block;
      for (StagedCase& c : p.cases) {
        if (c.writer && !syncStagedCase(run_, c)) caseFailed(p);
      }
      blocks_.end(p.block);
    }
    std::vector<std::pair<std::string, std::string>> placedIn;  // directory, and a case file placed there
    for (Pending& p : batch_) {
      speaking_ = p.block;
      for (StagedCase& c : p.cases) {
        if (!c.writer) continue;
        if (placeStagedCase(run_, c)) {
          if (run_.verbose) note("wrote " + c.path + " from " + p.shown);
          bool known = false;
          for (const auto& d : placedIn) known = known || d.first == c.directory;
          if (!known) placedIn.emplace_back(c.directory, c.path);
        } else {
          caseFailed(p);
        }
      }
      blocks_.end(p.block);
    }
    for (const auto& [directory, shownPath] : placedIn) {
      speaking_ = 0;
      if (syncCaseDirectory(run_, directory, shownPath)) continue;
      blocks_.end(0);
      // The new names may not be on disk: no print file whose case file is
      // there may go. They are converted again by the next run.
      for (Pending& p : batch_) {
        for (const StagedCase& c : p.cases) {
          if (c.writer && c.directory == directory) caseFailed(p);
        }
      }
    }
    for (Pending& p : batch_) finishPrintFile(p);
    batch_.clear();
  }

  void caseFailed(Pending& p) {
    if (p.result == kLeaveUnchanged && !p.reason.empty()) return;
    p.result = kLeaveUnchanged;
    p.reason = withCause("case file not written", run_.caseFileError);
  }

  // Deleted or marked, as its result says, once its case files are on disk.
  void finishPrintFile(Pending& p) {
    dos::HeldFile& held = *p.held;
    speaking_ = p.block;
    switch (p.result) {
      case kConverted:
        finish(held, held.remove(), p.shown, p.reason, true);
        break;
      case kConvertedKeep:
        finish(held, clearArchive(held), p.shown, p.reason, false);
        break;
      case kNotConverted:
      case kNotConvertedQuiet:
      case kNotRecognised: {
        // It is not taken again until something writes it anew; one that
        // was written meanwhile keeps its bit, so the next run reads it
        // whole.
        dos::HeldFile::Outcome outcome = clearArchive(held);
        if (outcome == dos::HeldFile::Outcome::changed || outcome == dos::HeldFile::Outcome::writing)
          p.reason = staysForTheNextRun(p.shown, outcome == dos::HeldFile::Outcome::writing);
        break;
      }
      case kConvertedMore:
        break;
    }
    blocks_.end(p.block);
    held.release();
    if (!p.reason.empty()) {
      leftUndone(p.shown, p.reason);
    } else {
      ++converted_;
    }
  }

  // The message for a print file that changed, or is still being written;
  // returns the reason for the summary.
  std::string staysForTheNextRun(const std::string& shown, bool writing) {
    std::fprintf(out(), "%s %s; it stays for the next run.\n", shown.c_str(),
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
      std::fprintf(out(), "Unable to delete %s.\n%s\n", shown.c_str(), std::strerror(error));
      reason = withCause("print file not deleted", error);
      if (clearArchive(held) == dos::HeldFile::Outcome::failed) reportNotMarked(shown);
      return;
    }
    errno = error;
    reportNotMarked(shown);
    reason = withCause("archive attribute not cleared", error);
  }

  void reportNotMarked(const std::string& shown) {
    int error = errno;
    std::fprintf(out(), "Unable to clear the archive attribute of %s.\n%s\n", shown.c_str(), std::strerror(error));
  }

  // The messages of the results that convert nothing, and the reason for
  // the summary; the archive bit is cleared at the end of the batch.
  void tellNotConverted(ParseResult result, std::string& reason) {
    if (!isResultCode(result)) return;
    switch (result) {
      case kNotConverted:
        std::fputs("Illustration can not be converted.\n", out());
        std::fputs("Call Quorvel Technologies for assistance:  1-800-555-0134\n", out());
        break;
      case kNotRecognised:
        std::fputs("Illustration can not be converted.\n", out());
        break;
      case kNotConvertedQuiet:
        break;
      case kConverted:
      case kConvertedKeep:
      case kConvertedMore:
        return;
    }
    // A watch never waits for a key.
    if (watch_ == nullptr) run_.waitAtEnd = true;
    if (reason.empty()) reason = whyNotConverted(result);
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
  host::DirectoryWatch* watch_ = nullptr;  // while watching
  std::set<std::string> heldElsewhere_;    // print files another run held when the watch came to them
  bool claimed_ = false;                   // the case directory, for this run or this wake-up of a watch
  std::vector<Pending> batch_;
  size_t batchLimit_ = kBatchFiles;
  int64_t batchStartMs_ = 0;
  Blocks blocks_;
  uint64_t speaking_ = 0;  // the block that messages now belong to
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
  std::string source = run.args.empty() ? std::string() : run.args[0];
  int status = line.watch ? driver.watch(source) : driver.scan(source);
  std::fflush(out);
  return status;
}

}  // namespace qvx::core
