// What a converter run says; see run_report.h.
#include "converters/core/run_report.h"

#include <cstring>

#include "platform/host/option_reader.h"
#include "platform/host/visible_text.h"

namespace qvx::core {
namespace {

// Names of print files passed over for their archive attribute that the
// summary shows before "and N more".
constexpr size_t kNamesShown = 3;

// Exactly one takes the singular, so a count of 0 reads "0 print files".
std::string printFiles(size_t n) { return std::to_string(n) + (n == 1 ? " print file" : " print files"); }

// A directory as the messages name it: the current one as ".".
std::string shownDirectory(const std::string& directory) { return directory.empty() ? "." : directory; }

}  // namespace

// The system's text is copied into the returned string at once, so a later strerror call cannot
// change a reason kept for the summary.
std::string withCause(const char* what, int error) { return std::string(what) + ": " + std::strerror(error); }

// Settles the empty line owed by pauseBlock and makes `block` the current one. With block 1
// paused, text for block 2 gets a line feed first; more text for block 1 gets none and cancels the
// debt, so block 1 has to be paused again to end in an empty line.
FILE* RunReport::speakFor(Block block) {
  // Compared before spokenFor_ is overwritten below; afterwards the two would always be equal and
  // no empty line would ever come out.
  if (emptyLineOwed_ && spokenFor_ != block) std::fputc('\n', out_);
  emptyLineOwed_ = false;
  spokenFor_ = block;
  return out_;
}

// A block that printed nothing, or that another block has spoken after, owes no line, so a quiet
// result leaves no stray gap in the output.
void RunReport::pauseBlock(Block block) {
  if (spokenFor_ == block) emptyLineOwed_ = true;
}

// Changing to kNoPrintFile pays the debt and prints nothing more, so a second call in a row has no
// effect. openBlock counts up before it returns, so its first block is 1 and does not clash with
// this value.
void RunReport::closeBlocks() { speakFor(kNoPrintFile); }

void RunReport::usageError(const std::string& error) { (void)host::usageError(program_, error, err_); }

void RunReport::banner(const ConverterSettings& settings) {
  std::fprintf(out_, "%s\n%s\n%s\n\n", settings.banner, settings.notice[0], settings.notice[1]);
}

void RunReport::debuggingEnabled() { std::fputs("Debugging enabled\n", out_); }

void RunReport::insufficientMemory() {
  std::fputs("Insufficient memory to run converter\a\n", speakFor(kNoPrintFile));
  std::fflush(out_);
}

// Flushed at the end so that the line shows during the wait, not after it.
void RunReport::waitingForLock(const std::string& directory) {
  std::fprintf(speakFor(kNoPrintFile), "Waiting for another converter writing to %s\n",
               shownDirectory(directory).c_str());
  std::fflush(out_);
}

// The error text is built into the string before note flushes standard output, and the number
// comes as an argument, so errno may change meanwhile.
void RunReport::lockWaitFailed(const std::string& directory, int error) {
  note("the wait for the lock of " + shownDirectory(directory) + " failed: " + std::strerror(error) +
       "; nothing is written there without it");
}

void RunReport::destinationMissing(const std::string& directory) {
  note("note: the destination " + shownDirectory(directory) + " does not exist; print files wait for it, " +
       "tried again after 1 s, then less and less often, at least once a minute");
}

// An owed empty line comes out first and this one follows it, so after a paused block there are
// two.
void RunReport::patternFound() { std::fputc('\n', speakFor(kNoPrintFile)); }

void RunReport::unableToOpen(Block block, const std::string& shown, int error) {
  // With the empty line of the message and the one that ends the block.
  std::fprintf(speakFor(block), "Unable to open %s.\n%s\n\n\n", shown.c_str(), std::strerror(error));
}

void RunReport::converting(Block block, const std::string& shown) {
  std::fprintf(speakFor(block), "Converting %s\n", shown.c_str());
}

// The returned reason goes without the file's name, which the summary puts before it. The quiet
// result prints nothing and leaves the current block alone, yet still has a reason; the converted
// results give an empty one.
std::string RunReport::notConverted(Block block, ParseResult result) {
  switch (result) {
    case kNotConverted:
      std::fputs("Illustration can not be converted.\n", speakFor(block));
      // Goes straight to out_, as the line above has already made this block the current one.
      std::fputs("Call Quorvel Technologies for assistance:  1-800-555-0134\n", out_);
      return "cannot be converted";
    case kNotConvertedQuiet:
      return "not converted";
    case kNotRecognised:
      break;
    case kConverted:
    case kConvertedKeep:
    case kConvertedMore:
      return "";
  }
  // Reached by kNotRecognised and also by a value outside the enum, which matches no case above.
  std::fputs("Illustration can not be converted.\n", speakFor(block));
  return "not an illustration of this kind";
}

std::string RunReport::staysForTheNextRun(Block block, const std::string& shown, bool writing) {
  std::fprintf(speakFor(block), "%s %s; it stays for the next run.\n", shown.c_str(),
               writing ? "is still being written" : "changed while it was read");
  return writing ? "still being written" : "changed while it was read";
}

// Any failure other than notCreated is reported as a write error.
void RunReport::caseFileFailed(Block block, const StagedCase& staged, CaseStep step) {
  const char* what = step.failure == CaseStep::Failure::notCreated ? "Unable to create " : "Error writing ";
  std::fprintf(speakFor(block), "%s%s.\n%s\n", what, staged.path.c_str(), std::strerror(step.error));
}

void RunReport::unableToDelete(Block block, const std::string& shown, int error) {
  std::fprintf(speakFor(block), "Unable to delete %s.\n%s\n", shown.c_str(), std::strerror(error));
}

void RunReport::archiveNotCleared(Block block, const std::string& shown, int error) {
  std::fprintf(speakFor(block), "Unable to clear the archive attribute of %s.\n%s\n", shown.c_str(),
               std::strerror(error));
}

// The prompt ends without a line feed, so a line-buffered terminal would hold it back without the
// flush.
void RunReport::pressAnyKey() {
  std::fputs("\n\nPress any key to continue . . .\a", out_);
  std::fflush(out_);
}

// The two line breaks end the prompt's line on the screen, as the DOS
// converter ended it. Where standard error is no terminal (a script's file,
// the menu's run log) they would only be empty lines after the summary.
void RunReport::keyPressed() {
  if (host::isTerminal(err_)) std::fputs("\n\n", err_);
}

// Leaves spokenFor_ and the owed empty line as they are: a note between two messages of one print
// file does not split its block.
void RunReport::note(const std::string& text) {
  std::fflush(out_);  // so that a terminal shows both streams in order
  std::fprintf(err_, "%s: %s\n", program_, text.c_str());
}

void RunReport::symbolicLink(const std::string& shown) {
  note("note: " + shown + " is a symbolic link, not a print file; passed over");
}

void RunReport::notRegularFile(const std::string& shown) { note("note: " + shown + " is not a regular file; passed over"); }

// `back.taken` tells whose file this is: the print file itself, or a newcomer under its name. A
// leading dot in `back.name` means that it still has a hidden name.
void RunReport::givenBack(const std::string& shown, const std::string& name, const dos::HeldFile::GivenBack& back) {
  std::string what = back.taken ? shown : "a file that came under the name " + shown + " while it was deleted";
  std::string where = back.name.starts_with(".") ? "keeps the hidden name " + back.name
                                                  : "is back as " + back.name;
  note("note: " + what + " " + where + ", as another file took " + name + " meanwhile");
}

void RunReport::claimRecovered(const std::string& prefix, const dos::Claim& claim) {
  // A file that has its own name again needs no note, even after a killed delete.
  if (claim.state == dos::Claim::State::back && claim.name == claim.ownName) return;
  std::string text = "note: " + prefix + claim.hiddenName;
  if (claim.killedDelete) text += " is a print file that a run was killed deleting;";
  if (claim.state == dos::Claim::State::back) {
    text += claim.killedDelete ? " " + claim.ownName + " is taken, so it is back as " + claim.name
                               : " is back as " + claim.name + ", as " + claim.ownName + " is taken";
  } else {
    text += std::string(claim.killedDelete ? " it" : "") + " keeps that name, as no name beside " + claim.ownName +
            " is free";
  }
  note(text);
}

// The two lines are independent: an earlier case file moved aside is told even when the new one is
// not good.
void RunReport::placed(const StagedCase& staged, const std::string& shown) {
  if (!verbose_) return;
  if (!staged.movedAside.empty()) note("moved aside " + staged.path + " -> " + staged.movedAside);
  if (staged.good()) note("wrote " + staged.path + " from " + shown);
}

// A run that converted everything says nothing here, as the converted count alone does not bring
// up a summary. The counts stay until startAfresh clears them.
void RunReport::summarise() {
  if (undone_.empty() && passedOver_.empty()) return;
  std::fflush(out_);
  if (undone_.empty()) {
    // With files only passed over, a count of 0 is left out; once something is undone, the line
    // below gives it even as 0.
    if (converted_ > 0) std::fprintf(err_, "%s: %s converted\n", program_, printFiles(converted_).c_str());
  } else {
    std::fprintf(err_, "%s: %s converted, %zu left undone:\n", program_, printFiles(converted_).c_str(),
                 undone_.size());
    for (const Undone& u : undone_) std::fprintf(err_, "  %s: %s\n", u.shown.c_str(), u.reason.c_str());
  }
  if (passedOver_.empty()) return;
  std::string names;
  // Five files passed over read "a, b, c and 2 more"; three are listed in full with nothing after
  // them.
  for (size_t i = 0; i < passedOver_.size() && i < kNamesShown; ++i) names += (i == 0 ? "" : ", ") + passedOver_[i];
  if (passedOver_.size() > kNamesShown) names += " and " + std::to_string(passedOver_.size() - kNamesShown) + " more";
  std::fprintf(err_,
               "%s: %s passed over, as %s archive attribute is clear (done with, or not convertible): %s; "
               "qvxattrib +A FILE sends one through again\n",
               program_, printFiles(passedOver_.size()).c_str(), passedOver_.size() == 1 ? "its" : "their",
               names.c_str());
}

// Block numbers and an owed empty line carry on, so the next wake-up's first message is still set
// apart from the last block before it.
void RunReport::startAfresh() {
  converted_ = 0;
  undone_.clear();
  passedOver_.clear();
}

}  // namespace qvx::core
