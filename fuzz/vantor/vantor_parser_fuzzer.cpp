// Any bytes as a vantorconv print file, through parseReport as the driver
// calls it: a cleared workspace before each call, again while the result is
// 3. The parser must neither crash, nor read or write out of bounds, nor loop
// for ever, and the text fields must keep their terminators.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "converters/core/case_record.h"
#include "converters/core/report_parser.h"
#include "converters/core/line_reader.h"
#include "converters/vantor/vantor_parser.h"

using namespace qvx;

namespace {

bool terminated(const char* field, size_t size) { return std::memchr(field, '\0', size) != nullptr; }

void checkHeader(const core::CaseHeader& h) {
  if (!terminated(h.insuredName, sizeof h.insuredName) || !terminated(h.sexText, sizeof h.sexText) ||
      !terminated(h.riskClass, sizeof h.riskClass) || !terminated(h.premiumMode, sizeof h.premiumMode))
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // One parser for the whole run, as in vantorconv: its split-dollar record
  // lives on from one print file to the next.
  static vantor::VantorParser parser;
  static core::CaseRecord record;
  static core::YearArray loans, credits;
  static core::PrintFile file;

  core::ParseContext context;
  context.workspace = core::CaseWorkspace{&record, &loans, &credits, nullptr};
  file.file.openMemory(data, size, true);
  parser.startFile();
  // The parser gives 3 at most once per print file; the bound only makes an
  // endless loop show up as a failure instead of a hang.
  for (int call = 0; call < 3; ++call) {
    context.workspace.clear();
    core::ParseResult result = parser.parseReport(context, file);
    checkHeader(record.header);
    if (context.workspace.splitDollar != nullptr) checkHeader(context.workspace.splitDollar->caseHeader);
    if (result != core::kConvertedMore) {
      if (result != core::kConverted && result != core::kNotRecognised) std::abort();
      file.file.close();
      return 0;
    }
  }
  std::abort();
}
