// The survivorship whole life report parser; see survivorship_parser.h.
#include "converters/surv/survivorship_parser.h"

#include <cstdlib>
#include <cstring>

#include "converters/core/console_waits.h"
#include "converters/core/formatted_scan.h"
#include "converters/core/line_reader.h"
#include "converters/core/report_text.h"
#include "converters/surv/field_text.h"
#include "platform/host/memory.h"

namespace qvx::surv {

using core::CaseHeader;
using core::CaseWorkspace;
using core::ParseContext;
using core::PrintFile;
using core::YearRow;

constexpr TableLayout survivorshipLayouts[2] = {
    {"YEAR     PREMIUM   @ 8.00    AMOUNT     LOAN     OUTLAY     C.V.      C.V.      D.B.      VALUE     "
     "VALUE    BENEFIT",
     {8, 11, 24, 34, 44, 54, 64, 74, 84, 94, 104, 114, 124, -1},
     {Feed::year, Feed::premium, Feed::loanInterest, Feed::loanAmount, Feed::none, Feed::none,
      Feed::accountValue, Feed::cashValue, Feed::deathBenefit, Feed::none, Feed::none, Feed::none},
     1},
    {"YEAR     PREMIUM  INCREASE    COST      C.V.      C.V.      D.B.      VALUE     VALUE    BENEFIT",
     {18, 21, 34, 44, 54, 64, 74, 84, 94, 104, 114, -1},
     {Feed::year, Feed::premium, Feed::none, Feed::none, Feed::accountValue, Feed::cashValue,
      Feed::deathBenefit, Feed::none, Feed::none, Feed::none},
     0},
};

namespace {

constexpr int windowCount(const TableLayout& layout) {
  int k = 0;
  while (k + 1 < kMaxColumnStops && layout.columnStops[k + 1] >= 0) ++k;
  return k;
}

// The windows must rise and lie inside a 255-character line, since table
// lines are read in place through them.
constexpr bool stopsValid(const TableLayout& layout) {
  for (int k = 0; k < windowCount(layout); ++k) {
    if (layout.columnStops[k] < 0 || layout.columnStops[k + 1] <= layout.columnStops[k] ||
        layout.columnStops[k + 1] > 255) {
      return false;
    }
  }
  return true;
}

static_assert(windowCount(survivorshipLayouts[0]) == 12 && stopsValid(survivorshipLayouts[0]));
static_assert(windowCount(survivorshipLayouts[1]) == 10 && stopsValid(survivorshipLayouts[1]));

const char kNamesLabel[] = "DESIGNED FOR: ";
const char kAgeLabel[] = "JOINT EQUIVALENT AGE: ";
const char kFaceLabel[] = "INITIAL FACE AMOUNT: ";
const char kRateLabel[] = "The illustrated annual rate credited is ";
const char kFootnote[] = "THIS ILLUSTRATION DOES NOT ";
const char kNoNames[] = "First Insured & Second Insured";

constexpr size_t kNameLimit = 32;     // characters of each insured's name
constexpr size_t kNameReach = 50;     // positions of a line searched for the second name
constexpr size_t kLineLookLimit = 255;

// Taken at the first call of the run and kept to its end (the program never
// frees it), reused from its start for every print file.
char* reportBlock = nullptr;

// The position just after `label` in the text, or nullptr.
const char* afterLabel(const char* text, const char* label) {
  const char* found = std::strstr(text, label);
  return found != nullptr ? found + std::strlen(label) : nullptr;
}

// The first character of the second insured's name, or nullptr. `p` is just
// after the names label: the second name stands two lines below the label's
// line (the line between holds the first insured's details), indented.
// The search for the label line's end starts one character after p, as
// these reports have always been read: when nothing follows the label on
// its line, that passes the label's own LF and looks one line further down.
const char* secondNameStart(const char* p) {
  if (*p == '\0') return nullptr;
  const char* labelEnd = std::strchr(p + 1, '\n');
  if (labelEnd == nullptr) return nullptr;
  const char* belowEnd = std::strchr(labelEnd + 1, '\n');
  if (belowEnd == nullptr) return nullptr;
  const char* line = belowEnd + 1;
  // Every position within reach is examined, so a name that starts at an odd
  // column is found too; a line that ends (or the text that ends) within the
  // reach, or one of spaces only, holds no second name.
  for (size_t i = 0; i < kNameReach; ++i) {
    if (line[i] == ' ') continue;
    if (line[i] == '\n' || line[i] == '\0') return nullptr;
    return line + i;
  }
  return nullptr;
}

// True when the line ends a table block: a form feed (a new page) or the
// footnote under the table, within the line's first 255 characters.
bool endsBlock(const char* line) {
  size_t length = std::strcspn(line, "\n");
  if (length > kLineLookLimit) length = kLineLookLimit;
  if (std::memchr(line, '\f', length) != nullptr) return true;
  size_t footnoteLength = sizeof kFootnote - 1;
  for (size_t i = 0; i + footnoteLength <= length; ++i) {
    if (std::memcmp(line + i, kFootnote, footnoteLength) == 0) return true;
  }
  return false;
}

}  // namespace

int16_t parseYearRow(CaseWorkspace& workspace, const TableLayout& layout, int16_t& lastYear, int16_t rowIndex,
                     const char* line) {
  if (rowIndex < 0 || rowIndex >= core::kYearRows) return rowIndex;
  YearRow& row = workspace.record->rows[rowIndex];
  std::memset(&row, 0, sizeof row);
  int16_t year = 0;
  int32_t netLoan = 0;
  size_t lineLength = std::strcspn(line, "\n");
  char number[kLineBufferSize];

  for (int k = 0; k < windowCount(layout); ++k) {
    Feed feed = layout.feeds[k];
    if (feed == Feed::none) continue;
    size_t start = static_cast<size_t>(layout.columnStops[k]);
    size_t width = static_cast<size_t>(layout.columnStops[k + 1] - layout.columnStops[k]);
    // A window beyond the line's end holds nothing; one that reaches past it
    // stops at the LF.
    if (start < lineLength) {
      extractNumberText(number, line + start, width);
    } else {
      number[0] = '\0';
    }
    switch (feed) {
      case Feed::none:
        break;
      case Feed::year:
        year = numberTextToInt16(number);
        break;
      case Feed::premium:
        row.premium = numberTextToInt32(number);
        break;
      case Feed::loanInterest:
        netLoan = core::wrapSub(netLoan, numberTextToInt32(number));
        break;
      case Feed::loanAmount:
        netLoan = core::wrapAdd(netLoan, numberTextToInt32(number));
        break;
      case Feed::accountValue:
        row.accountValue = numberTextToInt32(number);
        break;
      case Feed::cashValue:
        row.cashValue = numberTextToInt32(number);
        break;
      case Feed::deathBenefit:
        row.deathBenefit = numberTextToInt32(number);
        break;
    }
  }

  // Years run 1, 2, ... without gaps: a repeated row (the last one of the
  // previous page printed again) is passed over, and after a missing year no
  // later row is taken. So the year is always rowIndex + 1 here.
  if (int{year} != int{lastYear} + 1) return rowIndex;
  lastYear = year;
  row.year = year;
  if (row.premium < 0) {
    row.withdrawal = core::wrapNeg(row.premium);
    row.premium = 0;
  }
  if (row.cashValue > row.accountValue) row.accountValue = static_cast<int32_t>(row.cashValue);
  if (netLoan < 0) {
    row.premium += core::wrapNeg(netLoan);  // loan interest paid in cash
  } else if (year >= 1 && year <= core::kYearRows) {  // always so when called from the table walk
    workspace.loanByYear->entry[year - 1] = netLoan;
  }
  return static_cast<int16_t>(rowIndex + 1);
}

void reportOutOfMemory(FILE* err) {
  std::fputs("\n\nInsufficient memory to run converter.\a\n\nPress any key to continue . . .", err);
  std::fflush(err);
  core::waitForKey();
  std::fputs("\n\n", err);
  std::fflush(err);
}

const char* SurvivorshipParser::reportText() { return reportBlock; }

void SurvivorshipParser::loadReportText(PrintFile& file) {
  if (reportBlock == nullptr) {
    reportBlock = static_cast<char*>(host::allocateZeroed(kReportTextSize));
    if (reportBlock == nullptr) {
      reportOutOfMemory(stderr);
      std::exit(1);
    }
  }
  size_t used = 0;
  for (long lines = 0; lines < kMaxReportLines && core::readReportLine(line_, file) == 1; ++lines) {
    size_t length = std::strlen(line_);
    if (used + length + 1 >= kReportTextSize) continue;  // later, shorter lines may still fit
    std::memcpy(reportBlock + used, line_, length);
    used += length;
    reportBlock[used++] = '\n';
  }
  reportBlock[used] = '\0';
}

void SurvivorshipParser::readNames(ParseContext& context, const char* text) {
  const char* p = afterLabel(text, kNamesLabel);
  if (p == nullptr) return;
  copyFieldText(line_, p, kNameLimit);
  if (const char* second = secondNameStart(p)) {
    // A second name of blanks only would leave the joined name ending in "&".
    char name[kNameLimit + 1];
    copyFieldText(name, second, kNameLimit);
    if (!core::isBlankLine(name)) {
      std::strcat(line_, " & ");
      std::strcat(line_, name);
    }
  }
  core::trimText(line_);
  core::collapseBlanks(line_);
  capitalizeName(line_);
  if (line_[0] == '\0') {
    std::strcpy(line_, kNoNames);
    std::fputs("Client names missing\n", context.out);
  }
  core::copyLimited(context.workspace.record->header.insuredName, line_, 35);
}

void SurvivorshipParser::readAgeAndClass(CaseHeader& header, const char* text) {
  const char* p = afterLabel(text, kAgeLabel);
  if (p == nullptr) return;
  header.issueAge = numberTextToInt16(extractNumberText(line_, p, 5));
  // The class is the third word after the label, the first being the age
  // ("62 UNISEX NONSMOKER"). Without it the class stays empty rather than
  // taking the age's digits.
  if (core::scanFormatted(p, "%*d %*s %s", {core::into(line_)}) != 1) return;
  core::trimText(line_);
  core::collapseBlanks(line_);
  capitalizeName(line_);
  core::copyLimited(header.riskClass, line_, 10);
}

int16_t SurvivorshipParser::readYearlyTable(CaseWorkspace& workspace, const TableLayout& layout,
                                            const char* text) {
  int16_t lastYear = 0;
  int16_t rowCount = 0;
  size_t headingLength = std::strlen(layout.headingText);
  const char* search = text;
  // Each block starts after an occurrence of the heading (one per page) and
  // ends at a form feed or the footnote; the next block is searched for from
  // that line, which lies behind the heading, so every round moves on.
  for (;;) {
    const char* heading = std::strstr(search, layout.headingText);
    if (heading == nullptr) return rowCount;
    const char* headingEnd = std::strchr(heading + headingLength, '\n');
    if (headingEnd == nullptr || headingEnd[1] == '\0') return rowCount;
    const char* line = headingEnd + 1;
    for (;;) {
      if (rowCount >= core::kYearRows) return rowCount;
      if (endsBlock(line)) {
        search = line;
        break;
      }
      if (!core::isBlankLine(line)) rowCount = parseYearRow(workspace, layout, lastYear, rowCount, line);
      const char* lineEnd = std::strchr(line, '\n');
      if (lineEnd == nullptr || lineEnd[1] == '\0') return rowCount;
      line = lineEnd + 1;
    }
  }
}

core::ParseResult SurvivorshipParser::parseSurvivorshipReport(ParseContext& context, PrintFile& file) {
  loadReportText(file);
  const char* text = reportBlock;
  const TableLayout* layout = nullptr;
  for (const TableLayout& candidate : survivorshipLayouts) {
    if (std::strstr(text, candidate.headingText) != nullptr) {
      layout = &candidate;
      break;
    }
  }
  if (layout == nullptr) return core::kNotRecognised;

  CaseHeader& header = context.workspace.record->header;
  core::copyLimited(header.planTitle, "Survivorship Whole Life", 73);
  core::copyLimited(header.sexText, "Joint", 7);
  core::copyLimited(header.premiumMode, "Annual", 11);
  readNames(context, text);
  readAgeAndClass(header, text);
  if (const char* p = afterLabel(text, kFaceLabel)) {
    header.faceAmount = numberTextToInt32(extractNumberText(line_, p, kLineBufferSize - 1));
  }
  if (const char* p = afterLabel(text, kRateLabel)) {
    header.interestRate = core::roundToWhole(core::readNumber(extractNumberText(line_, p, 10)) * 1000.0);
  }
  int16_t rows = readYearlyTable(context.workspace, *layout, text);
  return rows > 0 ? core::kConverted : core::kNotRecognised;
}

}  // namespace qvx::surv
