// The group commit: a batch of print files whose case files share their
// syncs, and then what is left to do for each print file.
//
// Each print file of a batch stays held until the end of the batch, so no
// other run takes it meanwhile. At the end the case files of all are put on
// disk together, then each is placed in order (the earlier one of its name
// moved aside at that moment, so each gets a name of its own), the names are
// put on disk, and only then is each print file deleted or marked as its
// result says. A print file whose case files are not all whole in place
// stays as it was, for the next run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "converters/core/case_destination.h"
#include "converters/core/report_parser.h"
#include "converters/core/run_report.h"
#include "platform/dos/held_file.h"

namespace qvx::core {

// Not a code a parser returns: the print file stays exactly as it was
// (archive bit set) for the next run.
constexpr ParseResult kLeaveUnchanged = static_cast<ParseResult>(-1);

// What a watch is to do about a print file that stays as it was: nothing
// (done with, or an event will tell), look at it again soon (its writer may
// not be done), or try it again later and later (its case file could not be
// written, or what it needs is held by another).
enum class Again { never, soon, later };

// A print file of the batch.
struct BatchedPrintFile {
  RunReport::Block block = RunReport::kNoPrintFile;
  std::unique_ptr<dos::HeldFile> held;
  std::string name;  // as the search found it
  std::string shown;
  ParseResult result = kLeaveUnchanged;
  std::string reason;             // why it was left undone, for the summary
  Again again = Again::never;
  std::vector<StagedCase> cases;  // written, not yet in place
};

class CaseBatch {
 public:
  CaseBatch(CaseDestination& destination, RunReport& report);

  // Takes a held print file into the batch, the first one starting its time.
  BatchedPrintFile& add(std::unique_ptr<dos::HeldFile> held, const std::string& name, const std::string& shown,
                        RunReport::Block block);
  // Writes the workspace as a case file of `file`. False when it could not
  // be: reported, and the print file is to stay as it was.
  bool stage(BatchedPrintFile& file, const CaseWorkspace& ws);
  // `file` changed while it was read, or is still being written: said, and
  // it stays as it was for the next run, which a watch makes soon.
  void staysForTheNextRun(BatchedPrintFile& file, bool writing);
  // A batch ends at its size, or once it has been read for long enough, so
  // that what a kill can make a later run convert again stays small.
  bool full() const;
  // The end of the batch.
  void commit();
  // Called for each print file once the batch is done with it.
  void whenFinished(std::function<void(const BatchedPrintFile&)> finished) { finished_ = std::move(finished); }

 private:
  void caseFailed(BatchedPrintFile& file, int error);
  void applyResult(BatchedPrintFile& file);
  void tellOutcome(BatchedPrintFile& file, dos::HeldFile::Outcome outcome, int error, bool deleting);

  CaseDestination& destination_;
  RunReport& report_;
  std::vector<BatchedPrintFile> files_;
  std::function<void(const BatchedPrintFile&)> finished_;
  size_t limit_;
  int64_t startMs_ = 0;
};

}  // namespace qvx::core
