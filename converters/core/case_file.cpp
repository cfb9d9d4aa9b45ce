// Case file naming, moving an earlier one aside, and the writer of both
// forms; see case_file.h.
#include "converters/core/case_file.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/dos/attributes.h"
#include "platform/dos/directory_lock.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/drives.h"
#include "platform/dos/entries.h"
#include "platform/dos/file_writer.h"
#include "platform/dos/package_date.h"
#include "platform/host/clock.h"

namespace qvx::core {
namespace {

// The directory part of a path (dos::directoryPart): a drive prefix without
// a separator ("A:WPUL0001") is one, as the file lies in that drive's
// current directory, and so does its case file.
std::string directoryPart(const std::string& base) { return std::string(dos::directoryPart(base)); }

// The package's time for names of moved case files. Its date offset
// changes only when a program sets the date, which a converter never does:
// it is read once a run.
uint64_t packageTimeNow(ConverterRun& run) {
  if (!run.dateOffset) run.dateOffset = dos::packageDateOffset();
  return static_cast<uint64_t>(host::clock().hostTime() + *run.dateOffset);
}

// Renames the earlier case file to the current time in hexadecimal, counting
// up past names that are taken. The taken names are looked up in the
// directory's name index, so thousands of them cost no rename each; a name
// taken since the index was read makes the rename fail with "Permission
// denied" (as DOS reports it) and the count moves on. The run remembers where
// it got to: every name from the time up to there was taken by this run.
// False (errno set) when the file could not be moved for another reason.
bool moveAside(ConverterRun& run, const std::string& path, const std::string& dir, const char* extension) {
  uint64_t count = packageTimeNow(run);
  if (count < run.nextAsideCount) count = run.nextAsideCount;
  dos::DirectoryNames names(dir.c_str());
  for (;; ++count) {
    char hex[32];
    std::snprintf(hex, sizeof hex, "%" PRIx64 "%s", count, extension);
    if (names.contains(hex)) continue;
    std::string candidate = dir + hex;
    if (dos::renameFile(path.c_str(), candidate.c_str())) {
      run.nextAsideCount = count + 1;
      if (run.verbose) {
        std::fflush(run.out);
        std::fprintf(run.err, "%s: moved aside %s -> %s\n", run.program, path.c_str(), candidate.c_str());
      }
      return true;
    }
    int error = errno;
    if (error != EACCES || !dos::pathExists(candidate.c_str())) {
      errno = error;
      return false;
    }
  }
}

bool rowInUse(const CaseRecord& r, int i) { return i < kYearRows && r.rows[i].year > 0; }

// The withdrawal a row is written with: its own and the year's loan. A year
// above 100 has no loan entry.
int32_t writtenWithdrawal(const YearRow& row, const YearArray& loans) {
  int year = row.year;
  return year <= kYearRows ? wrapAdd(row.withdrawal, loans.entry[year - 1]) : int32_t{row.withdrawal};
}

// A row in use whose five amounts, as written, are all 0 is left out.
bool rowLeftOut(const YearRow& row, int32_t withdrawal) {
  return row.premium == 0 && withdrawal == 0 && row.cashValue == 0 && row.deathBenefit == 0 && row.accountValue == 0;
}

void reportFailure(ConverterRun& run, const char* what, const std::string& path, int error) {
  if (run.beforeMessage) run.beforeMessage();
  std::fprintf(run.out, "%s%s.\n%s\n", what, path.c_str(), std::strerror(error));
  run.caseFileError = error;
}

bool writeAdv(ConverterRun& run, dos::DosWriter& w) {
  CaseRecord& rec = *run.workspace.record;
  const YearArray& loans = *run.workspace.loanByYear;
  const YearArray& credits = *run.workspace.creditByYear;
  rec.header.summaryFlags = computeSummaryFlags(rec);
  bool ok = w.write(&rec.header, sizeof rec.header);
  int n = 0;
  while (rowInUse(rec, n)) ++n;
  for (int i = 0; ok && i < n; ++i) {
    YearRow& row = rec.rows[i];
    row.withdrawal = writtenWithdrawal(row, loans);
    if (rowLeftOut(row, row.withdrawal)) continue;
    ok = w.write(&row, sizeof row);
  }
  bool anyLoan = false, anyCredit = false;
  for (int i = 0; i < n; ++i) {
    anyLoan = anyLoan || loans.entry[i] != 0;
    anyCredit = anyCredit || credits.entry[i] != 0;
  }
  if (ok && (anyLoan || anyCredit)) {
    static const YearRow separator{};
    ok = w.write(&separator, sizeof separator) && w.write(&loans, sizeof loans);
    if (ok && anyCredit) ok = w.write(&credits, sizeof credits);
  }
  return ok;
}

bool writeSpd(ConverterRun& run, dos::DosWriter& w) {
  SplitDollarRecord& spd = *run.workspace.splitDollar;
  std::memcpy(&spd.caseHeader, &run.workspace.record->header, sizeof spd.caseHeader);
  bool ok = w.write(&spd, offsetof(SplitDollarRecord, rows));
  for (int i = 0; ok && i < kSplitDollarRows && spd.rows[i].year > 0; ++i) ok = w.write(&spd.rows[i], sizeof spd.rows[i]);
  return ok;
}

}  // namespace

bool writesYearlyRows(const CaseWorkspace& ws) {
  if (ws.splitDollar != nullptr) return ws.splitDollar->rows[0].year > 0;
  const CaseRecord& rec = *ws.record;
  for (int i = 0; rowInUse(rec, i); ++i) {
    if (!rowLeftOut(rec.rows[i], writtenWithdrawal(rec.rows[i], *ws.loanByYear))) return true;
  }
  return false;
}

std::string caseDirectory(const ConverterRun& run, const char* sourcePath, const char* foundName) {
  std::string base = run.args.size() >= 2 ? run.args[1] + foundName : std::string(sourcePath);
  return directoryPart(base);
}

bool claimCaseDirectory(ConverterRun& run, const char* sourcePath, const char* foundName) {
  std::string dir = caseDirectory(run, sourcePath, foundName);
  bool waited = false;
  // Held first, so that the lock is on the directory that every case file
  // of the run goes to, whatever takes its name meanwhile. Where it cannot
  // be held, paths resolve each time.
  (void)run.caseDirectoryHeld.hold(dir.c_str());
  if (run.caseDirectoryLock.tryTake(dir.c_str()) == dos::DirectoryLock::Result::busy) {
    std::fprintf(run.out, "Waiting for another converter writing to %s\n", dir.empty() ? "." : dir.c_str());
    std::fflush(run.out);
    // A wait that fails goes on without the lock, as a lock that cannot be
    // taken does (held() says which). One given up for a stop signal
    // converts nothing more: the driver asks for the stop before each file.
    (void)run.caseDirectoryLock.wait(run.giveUpWaiting);
    waited = true;
  }
  // Holding the lock, no other run can be writing here: a temporary file
  // is what a run that died left behind.
  if (run.caseDirectoryLock.held()) dos::removeLeftOverTemporaries(dir.c_str());
  return waited;
}

namespace {

const char* extensionFor(const CaseWorkspace& ws) { return ws.splitDollar != nullptr ? ".SPD" : ".ADV"; }

// Moves an earlier case file at `path` aside; false (errno set) when one is
// there and cannot be moved. Only an earlier case file is moved (a link as
// it stands, never where it points); a directory of that name stays where it
// is, and the create or the placing then reports it.
bool moveEarlierAside(ConverterRun& run, const std::string& path, const std::string& dir, const char* extension) {
  if (dos::entryKind(path.c_str()) != dos::EntryKind::other) return true;
  if (moveAside(run, path, dir, extension)) return true;
  if (errno == 0) errno = EIO;
  return false;
}

bool writeStaged(ConverterRun& run, const std::string& path, StagedCase& staged) {
  staged.path = path;
  staged.writer = std::make_unique<dos::DosWriter>();
  dos::DosWriter& w = *staged.writer;
  if (!w.create(path.c_str())) {
    reportFailure(run, "Unable to create ", path, errno);
    return false;
  }
  bool ok = run.workspace.splitDollar != nullptr ? writeSpd(run, w) : writeAdv(run, w);
  int error = errno;
  if (ok && !w.finishWriting()) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    reportFailure(run, "Error writing ", path, error);
    staged.writer.reset();
    return false;
  }
  return true;
}

}  // namespace

StagedCase::StagedCase() = default;
StagedCase::~StagedCase() = default;
StagedCase::StagedCase(StagedCase&&) noexcept = default;
StagedCase& StagedCase::operator=(StagedCase&&) noexcept = default;

std::string caseFileName(ConverterRun& run, const char* sourcePath, const char* foundName) {
  const char* extension = extensionFor(run.workspace);
  std::string dir = caseDirectory(run, sourcePath, foundName);
  run.caseFilePath = dir + "C_AUTO_C" + extension;
  run.asideError = 0;
  // An earlier case file that cannot be moved is never replaced.
  if (!moveEarlierAside(run, run.caseFilePath, dir, extension)) run.asideError = errno;
  return run.caseFilePath;
}

bool writeCaseFile(ConverterRun& run, const std::string& path) {
  if (run.asideError != 0 && run.caseFilePath == path) {
    reportFailure(run, "Unable to create ", path, run.asideError);
    run.asideError = 0;
    return false;
  }
  // Written under a temporary name and put in place once it is on disk, so
  // the name never holds a short file, and never replacing what holds it.
  StagedCase staged;
  if (!writeStaged(run, path, staged) || !syncStagedCase(run, staged)) return false;
  if (!staged.writer->place()) {
    reportFailure(run, "Unable to create ", path, errno);
    return false;
  }
  return true;
}

bool stageCaseFile(ConverterRun& run, const char* sourcePath, const char* foundName, StagedCase& staged) {
  std::string dir = caseDirectory(run, sourcePath, foundName);
  staged.directory = dir;
  staged.extension = extensionFor(run.workspace);
  return writeStaged(run, dir + "C_AUTO_C" + staged.extension, staged);
}

bool syncStagedCase(ConverterRun& run, StagedCase& staged) {
  if (staged.writer->sync()) return true;
  reportFailure(run, "Error writing ", staged.path, errno);
  staged.writer.reset();
  return false;
}

bool placeStagedCase(ConverterRun& run, StagedCase& staged) {
  if (!moveEarlierAside(run, staged.path, staged.directory, staged.extension) || !staged.writer->placeUnsynced()) {
    reportFailure(run, "Unable to create ", staged.path, errno);
    staged.writer.reset();
    return false;
  }
  return true;
}

bool syncCaseDirectory(ConverterRun& run, const std::string& directory, const std::string& shownPath) {
  if (dos::syncDirectory(directory.c_str())) return true;
  reportFailure(run, "Error writing ", shownPath, errno);
  return false;
}

uint8_t computeSummaryFlags(const CaseRecord& record) {
  uint8_t flags = record.header.summaryFlags;
  for (int i = 1; rowInUse(record, i); ++i) {
    const YearRow& row = record.rows[i];
    const YearRow& before = record.rows[i - 1];
    int32_t next = rowInUse(record, i + 1) ? int32_t{record.rows[i + 1].deathBenefit} : 0;
    if (row.premium != before.premium) flags |= kPremiumChanges;
    if (row.deathBenefit != before.deathBenefit && row.deathBenefit == next) flags |= kDeathBenefitChanges;
    if (row.withdrawal > 0) flags |= kHasWithdrawals;
  }
  return flags;
}

}  // namespace qvx::core
