// The converter driver; see converter.h.
#include "converters/core/converter.h"

#include <cerrno>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "converters/core/case_batch.h"
#include "converters/core/case_destination.h"
#include "converters/core/case_file.h"
#include "converters/core/command_line.h"
#include "converters/core/console_waits.h"
#include "converters/core/run_report.h"
#include "converters/core/watch_loop.h"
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

// The exit status when something was left undone, for scripts (the menu
// ignores it).
constexpr int kSomethingNotDone = 3;
// A usage error, or a source directory that cannot be searched.
constexpr int kUsageError = 2;
// A watch that ended because its source directory went away.
constexpr int kWatchEnded = 4;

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

class Driver : public WatchedRun {
 public:
  Driver(const ConverterSettings& settings, ReportParser& parser, const std::vector<std::string>& args,
         bool debugEcho, RunReport& report)
      : settings_(settings),
        parser_(parser),
        report_(report),
        destination_(args.size() >= 2 ? std::optional<std::string>(args[1]) : std::nullopt),
        batch_(destination_, report) {
    context_.out = report.out();
    context_.debugEcho = debugEcho;
  }

  // A run over what is there now; returns the exit status.
  int scan(const std::string& source) {
    begin(source);
    // Print files that a run killed while deleting them left under a hidden
    // name get a name back (their own where it is free), to be converted as
    // they were.
    for (const dos::Claim& claim : dos::recoverClaims(prefix_.c_str())) report_.claimRecovered(shownPrefix_, claim);
    if (!scanPatterns(nullptr)) return 1;
    return endRun();
  }

  // Converts what is there, then each print file that arrives, until a stop
  // signal (status 0) or the source directory goes away (status 4).
  int watch(const std::string& source) {
    begin(source);
    WatchLoop loop(settings_, report_, destination_, prefix_, shownPrefix_);
    watch_ = &loop;
    batch_.whenFinished([this](const BatchedPrintFile& file) { tryAgain(file.name, file.again); });
    WatchLoop::End end = loop.run(*this);
    watch_ = nullptr;
    switch (end) {
      case WatchLoop::End::stopped:
        return 0;
      case WatchLoop::End::cannotWatch:
        return kUsageError;
      case WatchLoop::End::sourceGone:
        return kWatchEnded;
      case WatchLoop::End::noMemory:
        break;
    }
    return 1;
  }

  bool convert(const std::vector<std::string>* names) override { return scanPatterns(names); }

  // The end of what one wake-up of a watch brought: the summary of it, and
  // nothing held while the watch waits, so a run from the menu goes ahead.
  void endWake() override {
    report_.summarise();
    report_.startAfresh();
    destination_.unlock();
    locked_ = false;
    lockError_ = 0;
    report_.flush();
  }

 private:
  void begin(const std::string& source) {
    // The source directory with a separator appended unless it ends in one
    // or in ":". It keeps the spelling it was given, so a directory named
    // exactly so is the one searched even where another differs from it
    // only in letter case.
    prefix_ = dos::withFinalSeparator(source);
    shownPrefix_ = shownPrefix(prefix_);
    // Every print file comes from the directory found now, even if another
    // takes its name meanwhile: what is read, deleted and marked is what
    // the search listed. Where it cannot be held, paths resolve each time.
    (void)sourceDirectory_.hold(prefix_.c_str());
  }

  int endRun() {
    report_.summarise();
    // Nothing is held while the agent reads the messages: another run (from
    // the menu, a script) may write to the destination meanwhile.
    destination_.unlock();
    if (waitAtEnd_) {
      report_.pressAnyKey();
      waitForKey();
      report_.keyPressed();
    }
    return report_.anythingUndone() ? kSomethingNotDone : 0;
  }

  bool stopping() { return watch_ != nullptr && watch_->stopping(); }

  void tryAgain(const std::string& name, Again again) {
    if (watch_ != nullptr) watch_->tryAgain(name, again);
  }

  // The print files of every pattern (of those among `only`, when given),
  // in batches. False when memory is lacking.
  bool scanPatterns(const std::vector<std::string>* only) {
    for (const char* const* pattern = settings_.patterns; *pattern != nullptr && !stopping(); ++pattern) {
      std::string searchPath = prefix_ + *pattern;
      dos::DirectorySearch search;
      dos::FindData found;
      // Entries that are no files too, to say what is passed over.
      auto first = [&] {
        return only == nullptr ? search.findFirst(searchPath.c_str(), dos::kAttrDevice, found)
                               : search.findFirstAmong(searchPath.c_str(), dos::kAttrDevice, *only, found);
      };
      if (!first()) continue;
      // What follows until the first print file speaks of none.
      report_.closeBlocks();
      if (record_ == nullptr) {
        if (!allocateWorkspace()) {
          report_.insufficientMemory();
          timedWait(100);
          return false;
        }
        file_ = std::make_unique<PrintFile>();
      }
      if (!locked_) {
        locked_ = true;
        // Another run that wrote there meanwhile may have taken these very
        // files: the search starts again.
        if (lockDestination(prefix_ + found.name, found.name) && !first()) continue;
      }
      if (lockError_ == 0) report_.patternFound();
      do {
        if (stopping()) break;
        if (lockError_ != 0) {
          leaveUnlocked(found);
          continue;
        }
        convertFile(found);
        if (watch_ != nullptr) report_.flush();
        if (batch_.full()) batch_.commit();
      } while (search.findNext(found));
    }
    batch_.commit();
    report_.closeBlocks();
    return true;
  }

  // One run at a time writes into a destination: true when this one had to
  // wait for another (which may have changed what the directories hold).
  // A wait that failed leaves lockError_ set: nothing is converted then.
  bool lockDestination(const std::string& path, const std::string& name) {
    if (destination_.lock(path, name) != CaseDestination::Lock::busy) return false;
    report_.waitingForLock(destination_.directory());
    // Another run holding the destination may take long (one stopped at a
    // terminal holds it until it goes on): a stop signal still ends a watch.
    std::function<bool()> giveUp;
    if (watch_ != nullptr) giveUp = [this] { return stopping(); };
    if (destination_.waitForLock(giveUp) == CaseDestination::Lock::failed) {
      lockError_ = errno;
      // Given up for a stop signal: nothing more is done, and nothing is
      // to be said.
      if (!stopping()) report_.lockWaitFailed(destination_.directory(), lockError_);
    }
    return true;
  }

  // A print file that waits for the lock of its destination, when the wait
  // failed.
  void leaveUnlocked(const dos::FindData& found) {
    if (found.link || (found.attributes & dos::kAttrDevice)) return;
    report_.leftUndone(shownPrefix_ + found.name, "destination not locked");
    tryAgain(found.name, Again::later);
  }

  // Reads and parses one print file, writes its case files under their
  // temporary names, and leaves the rest to the end of the batch.
  void convertFile(const dos::FindData& found) {
    std::string shown = shownPrefix_ + found.name;
    // A print file is a regular file of the directory: what a link names
    // (anywhere, planted by anyone who may write here) is never read.
    if (found.link) {
      report_.symbolicLink(shown);
      return;
    }
    if (found.attributes & dos::kAttrDevice) {
      report_.notRegularFile(shown);
      return;
    }
    if (found.size != 0 && !(found.attributes & dos::kAttrArchive)) {
      if (watch_ == nullptr || !watch_->markedLastWake(found.name)) report_.passedOver(shown);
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
        tryAgain(found.name, Again::soon);
        return;
      case dos::HeldFile::Taken::locked:
        // Kept from every run for as long as that program likes: said, and
        // never reported as done.
        report_.leftUndone(shown, "locked by another program");
        tryAgain(found.name, Again::later);
        return;
      case dos::HeldFile::Taken::notRegular:
        report_.notRegularFile(shown);
        return;
      case dos::HeldFile::Taken::failed: {
        int error = errno;
        report_.unableToOpen(report_.openBlock(), shown, error);
        report_.leftUndone(shown, withCause("cannot be opened", error));
        return;
      }
    }
    if (held->size() == 0) {
      removeEmpty(*held, found.name, shown);
      return;
    }
    // Another run may have finished with it since the search listed it.
    if (!(held->attributes() & dos::kAttrArchive)) return;
    if (watch_ != nullptr) watch_->marking(found.name);
    BatchedPrintFile& p = batch_.add(std::move(held), found.name, shown, report_.openBlock());
    PrintFile& file = *file_;
    file.echo = context_.debugEcho ? context_.out : nullptr;
    file.file.readFrom(p.held->fd(), !settings_.binaryInput, p.held->size());
    report_.converting(p.block, shown);
    parser_.startFile();
    ParseResult result;
    do {
      context_.workspace.clear();
      result = parser_.parseReport(context_, file);
      // A file still being written may have been read only in part: it is
      // neither converted nor marked, and the next run reads it whole.
      if (dos::HeldFile::Check c = p.held->check(); c != dos::HeldFile::Check::unchanged) {
        batch_.staysForTheNextRun(p, c == dos::HeldFile::Check::writing);
        result = kLeaveUnchanged;
      }
      // An illustration whose case file would hold no yearly row has
      // nothing to convert.
      if (converted(result) && !writesYearlyRows(context_.workspace)) {
        result = kNotRecognised;
        p.reason = "no yearly row";
      }
      if (isResultCode(result) && !converted(result)) notConverted(result, p);
      if (converted(result) && !batch_.stage(p, context_.workspace)) result = kLeaveUnchanged;
    } while (result == kConvertedMore);
    file.file.close();
    p.result = result;
    if (!isResultCode(result) && p.reason.empty()) p.reason = "left as it was (parser result " + std::to_string(result) + ")";
    report_.pauseBlock(p.block);
  }

  // An empty print file goes without a word, but only while it is still
  // empty and nobody writes it: one that is being written now is left for
  // the next run, and one that cannot be deleted is said and counted.
  void removeEmpty(dos::HeldFile& held, const std::string& name, const std::string& shown) {
    dos::HeldFile::Outcome outcome = held.remove();
    int error = errno;
    if (held.givenBack()) report_.givenBack(shown, name, *held.givenBack());
    switch (outcome) {
      case dos::HeldFile::Outcome::done:
      case dos::HeldFile::Outcome::gone:
        return;
      case dos::HeldFile::Outcome::changed:
      case dos::HeldFile::Outcome::writing:
        report_.leftUndone(shown, "still being written");
        tryAgain(name, Again::soon);
        return;
      case dos::HeldFile::Outcome::failed: {
        RunReport::Block block = report_.openBlock();
        report_.unableToDelete(block, shown, error);
        report_.pauseBlock(block);
        report_.leftUndone(shown, withCause("print file not deleted", error));
        return;
      }
    }
  }

  // The results that convert nothing: their messages and the reason for the
  // summary; the archive bit is cleared at the end of the batch.
  void notConverted(ParseResult result, BatchedPrintFile& p) {
    std::string reason = report_.notConverted(p.block, result);
    // A watch never waits for a key.
    if (watch_ == nullptr) waitAtEnd_ = true;
    if (p.reason.empty()) p.reason = reason;
  }

  // The workspace's memory, all three taken at the first print file found
  // and kept to the end of the run.
  bool allocateWorkspace() {
    record_ = host::allocateCleared<CaseRecord>();
    loans_ = host::allocateCleared<YearArray>();
    credits_ = host::allocateCleared<YearArray>();
    if (record_ == nullptr || loans_ == nullptr || credits_ == nullptr) return false;
    context_.workspace = CaseWorkspace{record_.get(), loans_.get(), credits_.get(), nullptr};
    return true;
  }

  const ConverterSettings& settings_;
  ReportParser& parser_;
  RunReport& report_;
  ParseContext context_;
  std::unique_ptr<CaseRecord> record_;
  std::unique_ptr<YearArray> loans_;
  std::unique_ptr<YearArray> credits_;
  std::unique_ptr<PrintFile> file_;
  std::string prefix_;
  std::string shownPrefix_;
  dos::HeldDirectory sourceDirectory_;
  CaseDestination destination_;
  CaseBatch batch_;
  bool locked_ = false;  // the destination, for this run or this wake-up of a watch
  int lockError_ = 0;    // the wait for it failed: nothing is converted
  bool waitAtEnd_ = false;
  WatchLoop* watch_ = nullptr;  // while watching
};

}  // namespace

int runConverter(const ConverterSettings& settings, ReportParser& parser, int argc, char** argv, FILE* out,
                 FILE* err) {
  CommandLine line = readCommandLine(argc, argv);
  RunReport report(settings.program, out, err, line.verbose);
  switch (line.action) {
    case CommandLine::Action::help:
      printUsage(settings, out);
      return 0;
    case CommandLine::Action::version:
      printVersion(settings, out);
      return 0;
    case CommandLine::Action::usageError:
      report.usageError(line.error);
      return kUsageError;
    case CommandLine::Action::convert:
      break;
  }
  bool debugEcho = false;
  for (CommandLine::DosOption option : line.dosOptions) {
    if (option == CommandLine::DosOption::ver) {
      report.banner(settings);
    } else {
      report.debuggingEnabled();
      debugEcho = true;
    }
  }
  report.flush();
  std::vector<std::string> notes;
  bool searchable = checkDirectories(line, notes);
  for (const std::string& note : notes) report.note(note);
  if (!searchable) return kUsageError;
  Driver driver(settings, parser, line.arguments, debugEcho, report);
  std::string source = line.arguments.empty() ? std::string() : line.arguments[0];
  int status = line.watch ? driver.watch(source) : driver.scan(source);
  report.flush();
  return status;
}

}  // namespace qvx::core
