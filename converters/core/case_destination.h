// Where a run's case files go: "C_AUTO_C.ADV" (or ".SPD" for a split-dollar
// illustration) in the destination directory, or beside the print file.
//
// The case directory is held open and locked for the run: one run at a time
// writes into a directory (a second one waits), and what runs that died
// left there is removed. A case file is staged (written under a temporary
// name, its write-back started), synced, and placed: the earlier case file
// of its name is moved aside to the current time in hexadecimal (counting
// on past names that are taken) and the new one renamed into place, never
// replacing anything; then one sync of the directory puts the new names on
// disk for all. An earlier case file that cannot be moved aside is never
// replaced: the new one is then not created.
//
// A watch keeps the case directory's names for its whole life, followed
// through the host's news of every change there (followNames), so that a
// wake-up does not read the directory again; a run reads it once.
//
// Nothing here prints: each step says in its result what failed and why,
// and the run's report tells the agent.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "converters/core/case_record.h"
#include "platform/dos/directory_lock.h"
#include "platform/dos/drives.h"
#include "platform/dos/file_writer.h"
#include "platform/dos/name_index.h"

namespace qvx::core {

// The directory part of the case file path for a print file ("" for the
// current directory): `destination` (the second argument) followed directly
// by the print file's found name, or else the print file's own path, up to
// its last separator. Without a final separator the destination's last part
// starts the file name, as on DOS.
std::string caseDirectory(const std::optional<std::string>& destination, const std::string& sourcePath,
                          const std::string& foundName);

// What a step of a case file came to. A failure is told to the agent as
// "Unable to create " (the file could not be made, or not put in place) or
// "Error writing " (its data or its name may not be on disk), with the
// system error; the step has then left no file of its own behind.
struct CaseStep {
  enum class Failure { none, notCreated, notWritten };
  Failure failure = Failure::none;
  int error = 0;  // the system error of a failure
  bool ok() const { return failure == Failure::none; }
};

// A case file on its way: written under its temporary name, then in place.
struct StagedCase {
  std::string path;        // its name in the case directory, as the messages show it
  const char* extension = ".ADV";
  std::string movedAside;  // where placing it moved the earlier case file of that name ("": none was there)
  std::unique_ptr<dos::DosWriter> writer;  // none once a step failed
  bool good() const { return writer != nullptr; }
};

class CaseDestination {
 public:
  // `destination`: the second argument, if there was one.
  explicit CaseDestination(std::optional<std::string> destination) : destination_(std::move(destination)) {}
  // The second argument, as given.
  const std::optional<std::string>& named() const { return destination_; }

  enum class Lock { held, busy, none, failed };
  // Holds the case directory of this print file (its path is then not
  // resolved again, whatever takes its name meanwhile) and takes its lock
  // without waiting: busy when another run holds it (waitForLock next), none
  // when it cannot be locked at all (no such directory, or none that can be
  // opened or locked: the run goes on without, and the case files meet the
  // same cause).
  Lock lock(const std::string& sourcePath, const std::string& foundName);
  // Waits for a lock that was busy: held, or failed (errno set) when the
  // wait failed, or `giveUp`, asked every 50 ms, ended it (ECANCELED).
  // Another run holds the directory then: nothing may be written there.
  Lock waitForLock(const std::function<bool()>& giveUp);
  void unlock() { lock_.release(); }
  // From now on the names of every case directory locked are followed, and
  // kept while it stays the directory that the destination names.
  void followNames() { following_ = true; }
  // The case directory, once locked.
  const std::string& directory() const { return directory_; }

  // Writes the workspace under a temporary name and starts its write-back.
  CaseStep stage(const CaseWorkspace& ws, StagedCase& staged);
  // Waits until its data is on disk.
  CaseStep sync(StagedCase& staged);
  // Moves the earlier case file of its name aside and renames it into place
  // without replacing; its name is on disk at syncDirectory.
  CaseStep place(StagedCase& staged);
  // Puts the names placed since the last sync on disk.
  CaseStep syncDirectory();

 private:
  Lock locked();
  int moveEarlierAside(StagedCase& staged);
  bool moveAside(StagedCase& staged, int& error);
  uint64_t packageTimeNow();

  std::optional<std::string> destination_;
  std::string directory_;
  dos::HeldDirectory held_;
  dos::DirectoryLock lock_;
  bool following_ = false;
  dos::FollowedNames names_;
  uint64_t nextAsideCount_ = 0;       // where moving aside goes on counting
  std::optional<int64_t> dateOffset_;  // the package's date offset, read at the first move aside
};

}  // namespace qvx::core
