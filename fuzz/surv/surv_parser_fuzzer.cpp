// Feeds arbitrary print files to the survivorship report parser, as survconv
// opens them (text mode), into a workspace cleared as the driver clears it.
//
// An odd first byte puts filler lines in front of the rest, so that the
// input's lines land at the very end of the full report text block, where
// labels, headings and table lines meet the block's terminator.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "converters/surv/survivorship_parser.h"

namespace {

qvx::core::CaseRecord record;
qvx::core::YearArray loans;
qvx::core::YearArray credits;

std::string withFiller(const uint8_t* data, size_t size) {
  std::string text;
  if (size == 0 || (data[0] & 1) == 0) return std::string(reinterpret_cast<const char*>(data), size);
  // The block holds 65,503 bytes before its terminator; leave 0 to 127 bytes
  // of room (chosen by the first byte) for the input's own lines.
  size_t room = data[0] >> 1;
  size_t fill = qvx::surv::kReportTextSize - 1 - room;
  while (text.size() + 201 <= fill) text += std::string(200, '=') + "\n";
  if (text.size() < fill) text += std::string(fill - text.size() - 1, '=') + "\n";
  text.append(reinterpret_cast<const char*>(data + 1), size - 1);
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FILE* sink = std::fopen("/dev/null", "w");
  static qvx::surv::SurvivorshipParser parser;
  std::string text = withFiller(data, size);

  qvx::core::ParseContext context;
  context.workspace.record = &record;
  context.workspace.loanByYear = &loans;
  context.workspace.creditByYear = &credits;
  context.workspace.clear();
  context.out = sink != nullptr ? sink : stdout;

  static qvx::core::PrintFile file;
  file.file.openMemory(text.data(), text.size(), true);
  parser.startFile();
  qvx::core::ParseResult result = parser.parseReport(context, file);
  file.file.close();
  if (result != qvx::core::kConverted && result != qvx::core::kNotRecognised) __builtin_trap();
  // Rows are in use from the first without gaps, years 1, 2, ...
  for (int i = 0; i < qvx::core::kYearRows && record.rows[i].year > 0; ++i) {
    if (record.rows[i].year != i + 1) __builtin_trap();
  }
  if (record.header.insuredName[35] != 0) __builtin_trap();
  return 0;
}
