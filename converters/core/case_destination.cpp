// The case directory and the steps of its case files; see
// case_destination.h.
#include "converters/core/case_destination.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>

#include "converters/core/case_file.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/entries.h"
#include "platform/dos/package_date.h"
#include "platform/host/clock.h"

namespace qvx::core {
namespace {

CaseStep failed(StagedCase& staged, CaseStep::Failure failure, int error) {
  staged.writer.reset();  // removes its temporary file
  return {failure, error};
}

}  // namespace

// A drive prefix without a separator ("A:WPUL0001") is a directory part, as
// the file lies in that drive's current directory, and so does its case
// file.
std::string caseDirectory(const std::optional<std::string>& destination, const std::string& sourcePath,
                          const std::string& foundName) {
  return std::string(dos::directoryPart(destination ? *destination + foundName : sourcePath));
}

CaseDestination::Lock CaseDestination::lock(const std::string& sourcePath, const std::string& foundName) {
  directory_ = caseDirectory(destination_, sourcePath, foundName);
  // Held first, so that the lock is on the directory that every case file
  // of the run goes to. Where it cannot be held, paths resolve each time.
  (void)held_.hold(directory_.c_str());
  if (lock_.tryTake(directory_.c_str()) == dos::DirectoryLock::Result::busy) return Lock::busy;
  return locked();
}

CaseDestination::Lock CaseDestination::waitForLock(const std::function<bool()>& giveUp) {
  if (!lock_.wait(giveUp)) return Lock::failed;
  return locked();
}

CaseDestination::Lock CaseDestination::locked() {
  if (!lock_.held()) return Lock::none;
  // Where it cannot be followed, its names are read as a run reads them.
  if (following_) (void)names_.follow(directory_.c_str());
  // Holding the lock, no other run can be writing here: a temporary file
  // is what a run that died left behind.
  dos::removeLeftOverTemporaries(directory_.c_str());
  return Lock::held;
}

CaseStep CaseDestination::stage(const CaseWorkspace& ws, StagedCase& staged) {
  staged.extension = caseExtension(ws);
  staged.path = directory_ + "C_AUTO_C" + staged.extension;
  // Written under a temporary name and put in place once it is on disk, so
  // the name never holds a short file.
  staged.writer = std::make_unique<dos::DosWriter>();
  dos::DosWriter& w = *staged.writer;
  if (!w.create(staged.path.c_str())) return failed(staged, CaseStep::Failure::notCreated, errno);
  bool ok = writeCaseBytes(ws, w);
  int error = errno;
  if (ok && !w.finishWriting()) {
    ok = false;
    error = errno;
  }
  if (!ok) return failed(staged, CaseStep::Failure::notWritten, error);
  return {};
}

CaseStep CaseDestination::sync(StagedCase& staged) {
  if (staged.writer->sync()) return {};
  return failed(staged, CaseStep::Failure::notWritten, errno);
}

CaseStep CaseDestination::place(StagedCase& staged) {
  int error = moveEarlierAside(staged);
  if (error == 0 && !staged.writer->placeUnsynced()) error = errno;
  if (error != 0) return failed(staged, CaseStep::Failure::notCreated, error);
  return {};
}

CaseStep CaseDestination::syncDirectory() {
  if (dos::syncDirectory(directory_.c_str())) return {};
  return {CaseStep::Failure::notWritten, errno};
}

// The package's time for names of moved case files. Its date offset
// changes only when a program sets the date, which a converter never does:
// it is read once a run.
uint64_t CaseDestination::packageTimeNow() {
  if (!dateOffset_) dateOffset_ = dos::packageDateOffset();
  return static_cast<uint64_t>(host::clock().hostTime() + *dateOffset_);
}

// Only an earlier case file is moved (a link as it stands, never where it
// points); a directory of that name stays where it is, and the placing
// then fails on it. 0, or the system error when one is there and cannot be
// moved.
int CaseDestination::moveEarlierAside(StagedCase& staged) {
  if (dos::entryKind(staged.path.c_str()) != dos::EntryKind::other) return 0;
  int error = 0;
  if (moveAside(staged, error)) return 0;
  return error != 0 ? error : EIO;
}

// Renames the earlier case file to the current time in hexadecimal, counting
// up past names that are taken. The taken names are looked up in the
// directory's name index, so thousands of them cost no rename each; a name
// taken since the index was last known current makes the rename fail with
// "Permission denied" (as DOS reports it) and the count moves on. The destination
// remembers where it got to: every name from the time up to there was taken
// by this run. False, with the system error, when it cannot be moved.
bool CaseDestination::moveAside(StagedCase& staged, int& error) {
  uint64_t count = packageTimeNow();
  if (count < nextAsideCount_) count = nextAsideCount_;
  dos::DirectoryNames names(directory_.c_str());
  for (;; ++count) {
    char hex[32];
    std::snprintf(hex, sizeof hex, "%" PRIx64 "%s", count, staged.extension);
    if (names.contains(hex)) continue;
    std::string candidate = directory_ + hex;
    if (dos::renameFile(staged.path.c_str(), candidate.c_str())) {
      nextAsideCount_ = count + 1;
      staged.movedAside = candidate;
      return true;
    }
    error = errno;
    if (error != EACCES || !dos::pathExists(candidate.c_str())) return false;
  }
}

}  // namespace qvx::core
