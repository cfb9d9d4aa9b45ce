// A converter's --watch: the run over what is there at the start, then a
// wake-up for each piece of news the source directory brings, until a stop
// signal or the source going away.
//
// Its cost for a print file that arrives does not grow with either folder:
// the host's news names the files that arrived, and only those are looked
// at (a claim name among them is recovered as it comes); the destination's
// names are kept for the whole watch, followed through the host's news of
// every change made there (dos/name_index.h), and read again only when
// some news was lost or the destination is another directory than the one
// followed. Between wake-ups it holds nothing, so a run from the menu goes
// ahead beside it. A print file that stays for a cause that passes (another
// run held it, a writer was still at it) is looked at again soon; one whose
// work failed for a cause that only time mends is tried again later and
// later.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "converters/core/case_batch.h"
#include "converters/core/case_destination.h"
#include "converters/core/converter_settings.h"
#include "converters/core/run_report.h"
#include "platform/dos/held_file.h"
#include "platform/host/directory_watch.h"

namespace qvx::core {

// What a watch asks of the run that it wakes.
class WatchedRun {
 public:
  virtual ~WatchedRun() = default;
  // Converts the print files among `names`, or all there are (nullptr).
  // False when memory is lacking.
  virtual bool convert(const std::vector<std::string>* names) = 0;
  // The end of a wake-up: its summary said, nothing held.
  virtual void endWake() = 0;
};

class WatchLoop {
 public:
  // `prefix` is the source directory as the search takes it, `shownPrefix`
  // as the messages show it.
  WatchLoop(const ConverterSettings& settings, RunReport& report, CaseDestination& destination,
            const std::string& prefix, const std::string& shownPrefix);

  enum class End {
    stopped,       // by a stop signal
    cannotWatch,   // the source directory cannot be watched (said)
    sourceGone,    // it went away, or its news cannot be read (said)
    noMemory,
  };
  End run(WatchedRun& run);

  // For the run, while it works: a stop signal has come.
  bool stopping();
  // A print file that stays as it was is looked at again, as `again` says.
  void tryAgain(const std::string& name, Again again);
  // A print file whose archive attribute this wake-up may clear: when that
  // comes back as news, it is no print file passed over.
  void marking(const std::string& name) { markedThisWake_.insert(name); }
  bool markedLastWake(const std::string& name) const { return markedLastWake_.count(name) != 0; }

 private:
  bool isPrintFileName(const char* name) const;
  void claimFound(const dos::Claim& claim);
  std::optional<std::string> recoverClaim(const std::string& hiddenName);
  void noteMissingDestination();

  const ConverterSettings& settings_;
  RunReport& report_;
  CaseDestination& destination_;
  const std::string prefix_;
  const std::string shownPrefix_;
  std::unique_ptr<host::DirectoryWatch> watch_;
  std::map<std::string, int> retryMs_;    // print files tried again later, and the last delay
  std::set<std::string> markedThisWake_;  // print files taken, whose archive attribute may be cleared
  std::set<std::string> markedLastWake_;
};

}  // namespace qvx::core
