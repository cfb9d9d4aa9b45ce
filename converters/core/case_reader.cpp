// Reading a case file back; see case_reader.h.
#include "converters/core/case_reader.h"

#include <cstring>

#include "platform/host/ascii.h"

namespace qvx::core {
namespace {

// Rebuilds a case file's contents from its bytes, working out the form and the row count from the
// size alone, since nothing in the file states them. Both shape tests run first, the name settles
// a size that fits both, and the parts are then copied straight into structures that have the
// file's layout. Row contents are not checked.
constexpr size_t kHeader = sizeof(CaseHeader);
constexpr size_t kRow = sizeof(YearRow);
constexpr size_t kArrays = sizeof(YearRow) + sizeof(YearArray);
constexpr size_t kSpdHeader = offsetof(SplitDollarRecord, rows);
constexpr size_t kSpdRow = sizeof(SplitDollarRow);

// Rows and array parts of an .ADV file of this size, if it has that form.
bool advShape(size_t size, size_t& rows, bool& loans, bool& credits) {
  if (size < kHeader) return false;
  // The additions of 0, 422 and 822 bytes leave remainders 0, 4 and 8 modulo 22, so at most one
  // choice can match a size.
  for (int arrays = 0; arrays <= 2; ++arrays) {
    size_t extra = arrays == 0 ? 0 : kArrays + (arrays == 2 ? sizeof(YearArray) : 0);
    // The size is compared first because the unsigned subtraction would wrap around.
    if (size < kHeader + extra || (size - kHeader - extra) % kRow != 0) continue;
    rows = (size - kHeader - extra) / kRow;
    if (rows > static_cast<size_t>(kYearRows)) continue;
    loans = arrays >= 1;
    credits = arrays == 2;
    return true;
  }
  return false;
}

bool spdShape(size_t size, size_t& rows) {
  if (size < kSpdHeader || (size - kSpdHeader) % kSpdRow != 0) return false;
  rows = (size - kSpdHeader) / kSpdRow;
  return rows <= static_cast<size_t>(kSplitDollarRows);
}

// ext must be given in upper case; only the name is folded.
bool hasExtension(const std::string& name, const char* ext) {
  size_t n = std::strlen(ext);
  if (name.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (host::asciiUpper(name[name.size() - n + i]) != ext[i]) return false;
  }
  return true;
}

}  // namespace

bool readCaseFile(const std::string& bytes, const std::string& nameHint, CaseFileContents& out, std::string& error) {
  out = CaseFileContents{};
  size_t advRows = 0, spdRows = 0;
  bool loans = false, credits = false;
  bool adv = advShape(bytes.size(), advRows, loans, credits);
  bool spd = spdShape(bytes.size(), spdRows);
  if (adv && spd) {
    // Any name not ending in .SPD is read as .ADV.
    adv = !hasExtension(nameHint, ".SPD");
    spd = !adv;
  }
  const char* data = bytes.data();
  if (adv) {
    out.form = CaseFileContents::Form::adv;
    std::memcpy(&out.header, data, kHeader);
    out.rows.resize(advRows);
    // An empty vector may return a null pointer, which memcpy must not be given.
    if (advRows > 0) std::memcpy(out.rows.data(), data + kHeader, advRows * kRow);
    out.hasLoans = loans;
    out.hasCredits = credits;
    // Skips the separator row: with 2 rows the loans start at 160 + 44 + 22 = 226.
    size_t at = kHeader + advRows * kRow + kRow;
    if (loans) std::memcpy(&out.loanByYear, data + at, sizeof(YearArray));
    if (credits) std::memcpy(&out.creditByYear, data + at + sizeof(YearArray), sizeof(YearArray));
    return true;
  }
  if (spd) {
    out.form = CaseFileContents::Form::spd;
    out.planKind = static_cast<uint8_t>(data[0]);
    std::memcpy(&out.header, data + offsetof(SplitDollarRecord, caseHeader), kHeader);
    out.splitRows.resize(spdRows);
    if (spdRows > 0) std::memcpy(out.splitRows.data(), data + kSpdHeader, spdRows * kSpdRow);
    return true;
  }
  error = "size " + std::to_string(bytes.size()) +
          " bytes fits neither case file form (.ADV: 160 + 22 per row, plus 422 or 822; .SPD: 352 + 34 per row)";
  return false;
}

}  // namespace qvx::core
