// The converter driver; see converter.h.
#include "converters/core/converter.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "converters/core/case_batch.h"
#include "converters/core/case_destination.h"
#include "converters/core/case_file.h"
#include "converters/core/command_line.h"
#include "converters/core/console_waits.h"
#include "converters/core/run_report.h"
#include "platform/dos/attributes.h"
#include "platform/dos/drives.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/find.h"
#include "platform/dos/held_file.h"
#include "platform/host/ascii.h"
#include "platform/host/directory_watch.h"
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
// How long a watch waits before it looks again at print files that another
// run held when it came to them.
constexpr int kLookAgainMs = 2000;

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
      report_.note("cannot watch the source directory " + (shownPrefix_.empty() ? std::string(".") : shownPrefix_) +
                   ": " + std::strerror(error));
      return kUsageError;
    }
    watch_ = watch.get();
    report_.note("watching " + (shownPrefix_.empty() ? std::string(".") : shownPrefix_) + " for print files");
    bool all = true;  // a whole listing: at the start, and after events were lost
    std::set<std::string> arrived;
    for (;;) {
      if (!scanPatterns(all ? nullptr : &arrived)) return 1;
      endWake();
      host::WatchNews news;
      if (!watch->wait(heldElsewhere_.empty() ? -1 : kLookAgainMs, news)) {
        report_.note("the watch of " + shownPrefix_ + " failed: " + std::strerror(errno));
        return kWatchEnded;
      }
      if (news.stopSignal != 0) {
        report_.note(std::string("stopped by ") + (news.stopSignal == SIGINT ? "SIGINT" : "SIGTERM"));
        return 0;
      }
      if (news.gone) {
        report_.note("the source directory " + shownPrefix_ + " went away; the watch ends");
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
    recoverKilledDeletes();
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

  // The end of what one wake-up of a watch brought: the summary of it, and
  // nothing held while the watch waits, so a run from the menu goes ahead.
  void endWake() {
    report_.summarise();
    report_.startAfresh();
    destination_.unlock();
    locked_ = false;
    report_.flush();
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
        // files: the listing is taken again.
        if (lockDestination(prefix_ + found.name, found.name) && !firstWanted()) continue;
      }
      report_.patternFound();
      do {
        if (!wanted()) continue;
        if (stopping()) break;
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
  bool lockDestination(const std::string& path, const std::string& name) {
    if (destination_.lock(path, name) != CaseDestination::Lock::busy) return false;
    report_.waitingForLock(destination_.directory());
    // Another run holding the destination may take long (one stopped at a
    // terminal holds it until it goes on): a stop signal still ends a watch.
    std::function<bool()> giveUp;
    if (watch_ != nullptr) giveUp = [this] { return stopping(); };
    (void)destination_.waitForLock(giveUp);
    return true;
  }

  // Print files that a run killed while deleting them left under a hidden
  // name get their own names back, to be converted as they were.
  void recoverKilledDeletes() {
    std::vector<dos::KeptClaim> kept;
    dos::recoverClaims(prefix_.c_str(), kept);
    for (const dos::KeptClaim& k : kept) {
      report_.note("note: " + shownPrefix_ + k.hiddenName + " is a print file that a run was killed deleting; it " +
                   "keeps that name while " + k.ownName + " is taken");
    }
  }

  // Reads and parses one print file, writes its case files under their
  // temporary names, and leaves the rest to the end of the batch.
  void convertFile(const dos::FindData& found) {
    std::string shown = shownPrefix_ + found.name;
    // A print file is a regular file of the directory: what a link names
    // (anywhere, planted by anyone who may write here) is never read.
    if (found.link) {
      report_.note("note: " + shown + " is a symbolic link, not a print file; passed over");
      return;
    }
    if (found.size != 0 && !(found.attributes & dos::kAttrArchive)) {
      report_.passedOver(shown);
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
        report_.note("note: " + shown + " is not a regular file; passed over");
        return;
      case dos::HeldFile::Taken::failed: {
        int error = errno;
        report_.unableToOpen(report_.openBlock(), shown, error);
        report_.leftUndone(shown, withCause("cannot be opened", error));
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
    BatchedPrintFile& p = batch_.add(std::move(held), shown, report_.openBlock());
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
        p.reason = report_.staysForTheNextRun(p.block, shown, c == dos::HeldFile::Check::writing);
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
  bool waitAtEnd_ = false;
  host::DirectoryWatch* watch_ = nullptr;  // while watching
  std::set<std::string> heldElsewhere_;    // print files another run held when the watch came to them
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
