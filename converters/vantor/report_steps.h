// Reading steps that the single-premium, Vantor and split-dollar readers
// share: heading comparison, amounts, the interest line and one line of a
// yearly table. Internal to the Vantor parser.
#pragma once

#include <cstddef>
#include <cstdint>

#include "converters/core/case_record.h"
#include "converters/core/line_reader.h"
#include "converters/core/report_text.h"

namespace qvx::vantor {

// The report lines go through one buffer of this size.
constexpr size_t kLineSize = 256;
using LineBuffer = char[kLineSize];

// checkTableEnd results.
enum TableEnd : int {
  kRowFollows = 0,  // the buffer holds a line to be read as a row
  kTableEnded = 1,  // "ADDITIONAL BENEFITS AND INFORMATION"
  kFileEnded = 2,
};

// Called when a line of a yearly table does not give enough figures: reads
// on to the next row (a dash line, or a first line that begins with a digit),
// the end-of-table line, or the end of the file.
TableEnd checkTableEnd(LineBuffer& line, core::PrintFile& file);

// Compares a line with a fixed heading word by word, whatever the column
// spacing (the line is trimmed and its blanks collapsed in place).
bool headingIs(char* line, const char* heading);

// Reads `line` until one compares equal to `heading` as headingIs does.
// False when the file ends first.
bool findHeading(LineBuffer& line, core::PrintFile& file, const char* heading);

// An amount as the reports print it: the characters of `set` removed, read
// as a decimal number, rounded to whole units; text that is not a number is 0.
int32_t readAmount(char* word, const char* set);

// Where the illustrated interest rate may be printed.
enum class InterestForm {
  // A line with " VALUES REFLECT " and " INTEREST OF " n.nn%; the first such
  // line ends the search.
  valuesReflect,
  // That line, or a line with " ASSUMED INTEREST " whose next line holds
  // " OF " n.nn%; the search goes on until a rate is read.
  valuesReflectOrAssumed,
};

// Stores interestRate in thousandths of a percent. Returns 0 when the file
// ends first.
int readInterest(LineBuffer& line, core::PrintFile& file, core::CaseHeader& header, InterestForm form);

enum class TableLine { row, tableEnded, fileEndedInCheck, fileEnded };

// Reads the next line of a yearly table: commas are removed and the line is
// handed to `scan`, which reads it into the caller's scratch figures and
// tells whether it gave enough of them. A line that does not goes to
// checkTableEnd, which either leaves the next row line in the buffer or ends
// the table. Figures reach the record only when the caller keeps the row, so
// a line that is not a row (a footer that begins with numbers) leaves nothing
// behind.
template <typename Scan>
TableLine readTableLine(LineBuffer& line, core::PrintFile& file, Scan scan) {
  if (core::readReportLine(line, file) == 0) return TableLine::fileEnded;
  for (;;) {
    core::stripChars(line, ",");
    if (scan(static_cast<const char*>(line))) return TableLine::row;
    switch (checkTableEnd(line, file)) {
      case kRowFollows:
        continue;
      case kTableEnded:
        return TableLine::tableEnded;
      case kFileEnded:
        return TableLine::fileEndedInCheck;
    }
    return TableLine::fileEndedInCheck;  // not reached: checkTableEnd gives 0, 1 or 2
  }
}

}  // namespace qvx::vantor
