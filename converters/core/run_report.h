// Everything a converter run says, in the order it happens.
//
// On standard output, the DOS messages: each print file's messages form a
// block that ends in an empty line, as the DOS converter printed them. The
// empty line waits until something else is printed, so what the end of a
// batch says of the last print file read joins that file's block, as when
// files were finished one at a time, and what it says of an earlier one
// makes a block of its own.
//
// On standard error, for the people who script the converters: notes led by
// the program's name, with -v one line for each case file written and each
// earlier one moved aside, and at the end a summary of what was left undone
// or passed over.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "converters/core/case_destination.h"
#include "converters/core/converter_settings.h"
#include "converters/core/report_parser.h"
#include "platform/dos/held_file.h"

namespace qvx::core {

// A reason for the summary: what was not done, and the system's error text.
std::string withCause(const char* what, int error);

class RunReport {
 public:
  // The messages of one print file, or of none.
  using Block = uint64_t;
  static constexpr Block kNoPrintFile = 0;

  RunReport(const char* program, FILE* out, FILE* err, bool verbose)
      : program_(program), out_(out), err_(err), verbose_(verbose) {}

  // Standard output as it stands, for what the parser and the line echo
  // print: it joins the block last spoken for.
  FILE* out() const { return out_; }
  void flush() { std::fflush(out_); }

  // A new print file's block.
  Block openBlock() { return ++lastBlock_; }
  // Its text said, for now: its empty line is owed.
  void pauseBlock(Block block);
  // Before text of no print file, and at the end: the owed empty line.
  void closeBlocks();

  // Before the run.
  void usageError(const std::string& error);
  void banner(const ConverterSettings& settings);
  void debuggingEnabled();
  void insufficientMemory();
  void waitingForLock(const std::string& directory);
  // The wait for that lock failed: nothing is written there this time.
  void lockWaitFailed(const std::string& directory, int error);
  // A watch's destination that is not there (yet).
  void destinationMissing(const std::string& directory);
  // The empty line at the first print file of each pattern.
  void patternFound();

  // Of one print file.
  void unableToOpen(Block block, const std::string& shown, int error);
  void converting(Block block, const std::string& shown);
  // The results that convert nothing (0, 4 and 5): their messages, and the
  // summary's reason.
  std::string notConverted(Block block, ParseResult result);
  // Returns the summary's reason.
  std::string staysForTheNextRun(Block block, const std::string& shown, bool writing);
  void caseFileFailed(Block block, const StagedCase& staged, CaseStep step);
  void unableToDelete(Block block, const std::string& shown, int error);
  void archiveNotCleared(Block block, const std::string& shown, int error);
  // After the run.
  void pressAnyKey();
  void keyPressed();

  // Notes on standard error.
  void note(const std::string& text);
  // What the search found under a print file's name that is none.
  void symbolicLink(const std::string& shown);
  void notRegularFile(const std::string& shown);
  // A file a delete's claim had to give back under another name than its
  // own: `shown` and `name` are the print file's.
  void givenBack(const std::string& shown, const std::string& name, const dos::HeldFile::GivenBack& back);
  // A file found under a claim name, given a name again (`prefix` as
  // the directory is shown).
  void claimRecovered(const std::string& prefix, const dos::Claim& claim);
  // -v: the earlier case file moved aside on placing, and the case file
  // written when it is in place.
  void placed(const StagedCase& staged, const std::string& shown);

  // For the summary.
  void convertedOne() { ++converted_; }
  void leftUndone(const std::string& shown, std::string reason) { undone_.push_back({shown, std::move(reason)}); }
  void passedOver(const std::string& shown) { passedOver_.push_back(shown); }
  bool anythingUndone() const { return !undone_.empty(); }
  // The summary of what was left undone or passed over (nothing when
  // neither), and a fresh count for a watch's next wake-up.
  void summarise();
  void startAfresh();

 private:
  struct Undone {
    std::string shown;
    std::string reason;
  };

  // Standard output, for text of `block`.
  FILE* speakFor(Block block);

  const char* program_;
  FILE* out_;
  FILE* err_;
  bool verbose_;
  Block lastBlock_ = kNoPrintFile;
  Block spokenFor_ = kNoPrintFile;  // the block that text was last printed for
  bool emptyLineOwed_ = false;
  size_t converted_ = 0;
  std::vector<Undone> undone_;
  std::vector<std::string> passedOver_;  // archive attribute clear
};

}  // namespace qvx::core
