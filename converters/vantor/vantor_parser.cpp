// The Vantor parser's entry: company line, product title and its handler,
// and the steps the handlers share; see vantor_parser.h.
#include "converters/vantor/vantor_parser.h"

#include <cstring>

#include "converters/core/formatted_scan.h"
#include "converters/vantor/report_steps.h"

namespace qvx::vantor {
namespace {

using core::PrintFile;

constexpr const char* kCompanyLine = "CORVANE INSURANCE AND ANNUITY CORPORATION";

enum class Handler { singlePremium, vantor };

struct Product {
  const char* title;  // the whole title line, exact
  Handler handler;
};

constexpr Product kProducts[] = {
    {"SINGLE PREMIUM LIFE POLICY", Handler::singlePremium},
    {"SINGLE PREMIUM LIFE POLICY WITH ENDOWMENT BENEFIT", Handler::singlePremium},
    {"VANTOR LIFE II - FLEXIBLE PREMIUM ADJUSTABLE LIFE INSURANCE", Handler::vantor},
};

const Product* findProduct(const char* title) {
  for (const Product& p : kProducts) {
    if (std::strcmp(title, p.title) == 0) return &p;
  }
  return nullptr;
}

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

int16_t VantorParser::parseReport(core::ConverterRun& run, PrintFile& file) {
  if (followUpPart_ != FollowUpPart::none) return readFollowUp(run, file);

  do {
    if (core::readReportLine(line_, file) == 0) return core::kNotRecognised;
  } while (std::strcmp(core::trimText(line_), kCompanyLine) != 0);

  // The title is the first line that is not blank (empty at the end of the file).
  while (core::readReportLine(line_, file) != 0 && core::isBlankLine(line_)) {
  }
  core::trimText(line_);
  core::CaseRecord& record = *run.workspace.record;
  core::copyLimited(record.header.planTitle, line_);

  const Product* product = findProduct(line_);
  if (product == nullptr) return core::kNotRecognised;
  int complete = 0;
  switch (product->handler) {
    case Handler::singlePremium:
      complete = readSinglePremium(record, file);
      break;
    case Handler::vantor:
      complete = readVantor(record, file);
      break;
  }
  if (complete == 0) return core::kNotRecognised;
  return followUpPart_ != FollowUpPart::none ? core::kConvertedMore : core::kConverted;
}

}  // namespace qvx::vantor
