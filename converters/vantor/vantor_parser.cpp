// The Vantor parser's entry: company line, product title and its handler;
// see vantor_parser.h.
#include "converters/vantor/vantor_parser.h"

#include <cstring>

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

}  // namespace

core::ParseResult VantorParser::parseReport(core::ParseContext& context, PrintFile& file) {
  if (followUpPart_ != FollowUpPart::none) return readFollowUp(context, file);

  do {
    if (core::readReportLine(line_, file) == 0) return core::kNotRecognised;
  } while (std::strcmp(core::trimText(line_), kCompanyLine) != 0);

  // The title is the first line that is not blank (empty at the end of the file).
  while (core::readReportLine(line_, file) != 0 && core::isBlankLine(line_)) {
  }
  core::trimText(line_);
  core::CaseRecord& record = *context.workspace.record;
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
