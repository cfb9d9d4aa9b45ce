// The group commit of a batch of print files; see case_batch.h.
#include "converters/core/case_batch.h"

#include <algorithm>
#include <cerrno>

#include "platform/dos/attributes.h"
#include "platform/dos/machine.h"
#include "platform/host/clock.h"

namespace qvx::core {
namespace {

// At most this many print files, or what was read in about this long,
// whichever comes first.
constexpr size_t kBatchFiles = 256;
constexpr int64_t kBatchMs = 200;

// Clearing the archive bit keeps the other attributes the file has.
dos::HeldFile::Outcome clearArchive(dos::HeldFile& held) {
  return held.setAttributes(static_cast<uint8_t>(held.attributes() & ~dos::kAttrArchive));
}

}  // namespace

CaseBatch::CaseBatch(CaseDestination& destination, RunReport& report) : destination_(destination), report_(report) {
  // Each print file of a batch keeps its own descriptor and those of its
  // case files (at most two) until the batch ends.
  int handles = dos::handleTableSize();
  limit_ = std::max<size_t>(1, std::min<size_t>(kBatchFiles, static_cast<size_t>(std::max(handles - 32, 3)) / 3));
}

BatchedPrintFile& CaseBatch::add(std::unique_ptr<dos::HeldFile> held, const std::string& name,
                                 const std::string& shown, RunReport::Block block) {
  if (files_.empty()) {
    int64_t now = 0;
    startMs_ = host::clock().monotonicMs(now) ? now : 0;
  }
  BatchedPrintFile& file = files_.emplace_back();
  file.block = block;
  file.held = std::move(held);
  file.name = name;
  file.shown = shown;
  return file;
}

bool CaseBatch::stage(BatchedPrintFile& file, const CaseWorkspace& ws) {
  StagedCase staged;
  CaseStep step = destination_.stage(ws, staged);
  if (!step.ok()) {
    report_.caseFileFailed(file.block, staged, step);
    caseFailed(file, step.error);
    return false;
  }
  file.cases.push_back(std::move(staged));
  return true;
}

bool CaseBatch::full() const {
  if (files_.size() >= limit_) return true;
  int64_t now = 0;
  return !files_.empty() && host::clock().monotonicMs(now) && now - startMs_ >= kBatchMs;
}

void CaseBatch::commit() {
  if (files_.empty()) return;
  for (BatchedPrintFile& file : files_) {
    for (StagedCase& c : file.cases) {
      if (!c.good()) continue;
      CaseStep step = destination_.sync(c);
      if (step.ok()) continue;
      report_.caseFileFailed(file.block, c, step);
      caseFailed(file, step.error);
    }
    report_.pauseBlock(file.block);
  }
  const StagedCase* firstPlaced = nullptr;  // named if the directory's sync fails
  for (BatchedPrintFile& file : files_) {
    for (StagedCase& c : file.cases) {
      if (!c.good()) continue;
      CaseStep step = destination_.place(c);
      report_.placed(c, file.shown);
      if (step.ok()) {
        if (firstPlaced == nullptr) firstPlaced = &c;
        continue;
      }
      report_.caseFileFailed(file.block, c, step);
      caseFailed(file, step.error);
    }
    report_.pauseBlock(file.block);
  }
  if (firstPlaced != nullptr) {
    CaseStep step = destination_.syncDirectory();
    if (!step.ok()) {
      report_.caseFileFailed(RunReport::kNoPrintFile, *firstPlaced, step);
      report_.pauseBlock(RunReport::kNoPrintFile);
      // The new names may not be on disk: no print file whose case file is
      // there may go. They are converted again by the next run.
      for (BatchedPrintFile& file : files_) {
        for (const StagedCase& c : file.cases) {
          if (c.good()) caseFailed(file, step.error);
        }
      }
    }
  }
  for (BatchedPrintFile& file : files_) applyResult(file);
  files_.clear();
}

void CaseBatch::staysForTheNextRun(BatchedPrintFile& file, bool writing) {
  file.reason = report_.staysForTheNextRun(file.block, file.shown, writing);
  file.again = Again::soon;
}

void CaseBatch::caseFailed(BatchedPrintFile& file, int error) {
  if (file.result == kLeaveUnchanged && !file.reason.empty()) return;
  file.result = kLeaveUnchanged;
  file.reason = withCause("case file not written", error);
  file.again = Again::later;
}

// Deleted or marked, as its result says, once its case files are on disk.
void CaseBatch::applyResult(BatchedPrintFile& file) {
  dos::HeldFile& held = *file.held;
  switch (file.result) {
    case kConverted: {
      dos::HeldFile::Outcome outcome = held.remove();
      int error = errno;
      if (held.givenBack()) report_.givenBack(file.shown, file.name, *held.givenBack());
      tellOutcome(file, outcome, error, true);
      break;
    }
    case kConvertedKeep: {
      dos::HeldFile::Outcome outcome = clearArchive(held);
      tellOutcome(file, outcome, errno, false);
      break;
    }
    case kNotConverted:
    case kNotConvertedQuiet:
    case kNotRecognised: {
      // It is not taken again until something writes it anew; one that
      // was written meanwhile keeps its bit, so the next run reads it
      // whole.
      dos::HeldFile::Outcome outcome = clearArchive(held);
      if (outcome == dos::HeldFile::Outcome::changed || outcome == dos::HeldFile::Outcome::writing) {
        staysForTheNextRun(file, outcome == dos::HeldFile::Outcome::writing);
      }
      break;
    }
    case kConvertedMore:
      break;
  }
  report_.pauseBlock(file.block);
  held.release();
  if (!file.reason.empty()) {
    report_.leftUndone(file.shown, file.reason);
  } else {
    report_.convertedOne();
  }
  if (finished_) finished_(file);
}

// What the delete (`deleting`) or the clearing of the archive bit of a
// converted print file came to; `error` is the system error of a failure.
// The reason is set when it was not done.
void CaseBatch::tellOutcome(BatchedPrintFile& file, dos::HeldFile::Outcome outcome, int error, bool deleting) {
  switch (outcome) {
    case dos::HeldFile::Outcome::done:
      return;
    case dos::HeldFile::Outcome::gone:
      report_.note("note: " + file.shown + " was removed by another program before this run could " +
                   (deleting ? "delete it" : "clear its archive attribute"));
      return;
    case dos::HeldFile::Outcome::changed:
    case dos::HeldFile::Outcome::writing:
      staysForTheNextRun(file, outcome == dos::HeldFile::Outcome::writing);
      return;
    case dos::HeldFile::Outcome::failed:
      break;
  }
  if (!deleting) {
    report_.archiveNotCleared(file.block, file.shown, error);
    file.reason = withCause("archive attribute not cleared", error);
    return;
  }
  // Converted, but it would be converted again on every run: it is marked
  // as done where that is possible, and the agent is told.
  report_.unableToDelete(file.block, file.shown, error);
  file.reason = withCause("print file not deleted", error);
  if (clearArchive(*file.held) == dos::HeldFile::Outcome::failed) report_.archiveNotCleared(file.block, file.shown, errno);
}

}  // namespace qvx::core
