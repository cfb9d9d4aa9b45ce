// The reading steps the Vantor handlers share; see report_steps.h.
#include "converters/vantor/report_steps.h"

#include <cstring>

#include "converters/core/formatted_scan.h"

namespace qvx::vantor {
namespace {

using core::PrintFile;

// Rate in percent to thousandths of a percent (8.25 % is 8250).
int32_t thousandths(double rate) { return core::roundToWhole(rate * 1000); }

// Scans `text` from the first `marker` on with `format` (" ... %lf%%").
bool rateAfter(const char* text, const char* marker, const char* format, double& rate) {
  const char* from = std::strstr(text, marker);
  return from != nullptr && core::scanFormatted(from, format, {core::into(rate)}) == 1;
}

}  // namespace

bool headingIs(char* line, const char* heading) {
  core::collapseBlanks(core::trimText(line));
  return std::strcmp(line, heading) == 0;
}

bool findHeading(LineBuffer& line, PrintFile& file, const char* heading) {
  do {
    if (core::readReportLine(line, file) == 0) return false;
  } while (!headingIs(line, heading));
  return true;
}

int32_t readAmount(char* word, const char* set) {
  return core::roundToWhole(core::readNumber(core::stripChars(word, set)));
}

int readInterest(LineBuffer& line, PrintFile& file, core::CaseHeader& header, InterestForm form) {
  for (;;) {
    if (core::readReportLine(line, file) == 0) return 0;
    double rate = 0;
    if (std::strstr(line, " VALUES REFLECT ") != nullptr) {
      if (std::strstr(line, " INTEREST OF ") == nullptr) continue;
      bool found = rateAfter(line, " INTEREST OF ", " INTEREST OF %lf%%", rate);
      // The single-premium report has one such line; a figure that does not
      // read there leaves the rate at 0 rather than taking a later line's.
      if (!found && form == InterestForm::valuesReflectOrAssumed) continue;
      header.interestRate = thousandths(rate);
      return 1;
    }
    if (form == InterestForm::valuesReflectOrAssumed && std::strstr(line, " ASSUMED INTEREST ") != nullptr) {
      if (core::readReportLine(line, file) == 0) return 0;
      if (rateAfter(line, " OF ", " OF %lf%%", rate)) {
        header.interestRate = thousandths(rate);
        return 1;
      }
    }
  }
}

TableEnd checkTableEnd(LineBuffer& line, PrintFile& file) {
  for (bool first = true;; first = false) {
    if (core::readReportLine(line, file) == 0) return kFileEnded;
    core::trimText(line);
    if (line[0] == '-') return kRowFollows;
    if (std::strcmp(line, "ADDITIONAL BENEFITS AND INFORMATION") == 0) return kTableEnded;
    // After a footer, the next page's first row may come straight away.
    if (first && line[0] >= '0' && line[0] <= '9') return kRowFollows;
  }
}

}  // namespace qvx::vantor
