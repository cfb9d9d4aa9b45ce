// Reading a case file back: for the case file viewer and for tests.
//
// An .ADV file is 160 + 22 * k bytes (k <= 100 rows), plus 422 (separator row
// and loanByYear) or 822 (and creditByYear); an .SPD file is 352 + 34 * k
// bytes (k <= 80). Some sizes fit both forms; the file's extension decides
// then.
#pragma once

#include <string>
#include <vector>

#include "converters/core/case_record.h"

namespace qvx::core {

struct CaseFileContents {
  enum class Form { adv, spd };
  Form form = Form::adv;
  CaseHeader header{};                  // .ADV: the header; .SPD: the copy in the record
  std::vector<YearRow> rows;            // .ADV rows as written
  bool hasLoans = false;                // the separator and loanByYear follow the rows
  bool hasCredits = false;              // creditByYear follows loanByYear
  YearArray loanByYear{};
  YearArray creditByYear{};
  uint8_t planKind = 0;                 // .SPD only
  std::vector<SplitDollarRow> splitRows;  // .SPD rows as written
};

// `nameHint` is the file's name (its extension settles sizes that fit both
// forms). False with a message in `error` when the size fits neither form.
bool readCaseFile(const std::string& bytes, const std::string& nameHint, CaseFileContents& out, std::string& error);

}  // namespace qvx::core
