// Any bytes as a ZEPH print file, through the parser as zephconv runs it:
// one parser for the whole run (its split-dollar record and the layout-38
// look-back values carry over from input to input), a workspace cleared
// before every call, and the trace switched on for every other input. The
// parse must end, and nothing may read or write out of bounds.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "converters/core/case_record.h"
#include "converters/core/report_parser.h"
#include "converters/zeph/zeph_parser.h"

using namespace qvx::core;

namespace {

struct Run {
  CaseRecord record;
  YearArray loans;
  YearArray credits;
  ParseContext context;
  PrintFile file;
  qvx::zeph::ZephParser parser;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Run* r = [] {
    Run* created = new Run();
    created->context.workspace = CaseWorkspace{&created->record, &created->loans, &created->credits, nullptr};
    created->context.out = std::fopen("/dev/null", "w");
    return created;
  }();
  if (r->context.out == nullptr) std::abort();
  r->context.workspace.clear();
  r->context.debugEcho = size % 2 == 1;
  r->file.file.openMemory(data, size, true);
  r->file.echo = r->context.debugEcho ? r->context.out : nullptr;
  ParseResult result = r->parser.parseReport(r->context, r->file);
  if (result != kConverted && result != kNotRecognised) std::abort();
  const SplitDollarRecord* spd = r->context.workspace.splitDollar;
  if (spd != nullptr && spd != &r->parser.splitDollarRecord()) std::abort();
  r->file.file.close();
  return 0;
}
