// A report parser as the driver sees it: one call for each illustration of
// a print file, the little of the run that the parser sees while it reads,
// and the result code it hands back.
#pragma once

#include <cstdint>
#include <cstdio>

#include "converters/core/case_record.h"
#include "converters/core/line_reader.h"

namespace qvx::core {

// What a parser sees of the run: nothing of the destination, the locks or
// the batch, only what it fills and where its own messages go.
struct ParseContext {
  CaseWorkspace workspace;  // cleared by the driver before every call
  FILE* out = stdout;       // the agent's messages, among the driver's
  bool debugEcho = false;   // "/DEBUG": the parser may trace its steps
};

// Parser result codes. A parser may hand back any other 16-bit value as
// well: the driver then writes nothing and leaves the print file as it was.
enum ParseResult : int16_t {
  kNotConverted = 0,       // with the assistance message
  kConverted = 1,          // print file finished with: deleted
  kConvertedKeep = 2,      // print file stays: archive bit cleared
  kConvertedMore = 3,      // a further illustration follows in the same file
  kNotConvertedQuiet = 4,  // no message
  kNotRecognised = 5,      // "Illustration can not be converted." only
};

// The codes the driver acts on; any other value leaves the print file as it
// was.
inline bool isResultCode(ParseResult result) {
  switch (result) {
    case kNotConverted:
    case kConverted:
    case kConvertedKeep:
    case kConvertedMore:
    case kNotConvertedQuiet:
    case kNotRecognised:
      return true;
  }
  return false;
}

inline bool converted(ParseResult result) {
  return result == kConverted || result == kConvertedKeep || result == kConvertedMore;
}

class ReportParser {
 public:
  virtual ~ReportParser() = default;
  // Every new print file starts the parser in its initial state.
  virtual void startFile() {}
  // Reads the print file from where the previous call left it and fills
  // context.workspace, which the driver has just cleared.
  virtual ParseResult parseReport(ParseContext& context, PrintFile& file) = 0;
};

}  // namespace qvx::core
