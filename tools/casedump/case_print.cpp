// Case files as text for people; see case_print.h.
#include "tools/casedump/case_print.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "tools/casedump/case_facts.h"

namespace qvx::casedump {
namespace {

using core::CaseFileContents;
using core::CaseHeader;

// Lays out a case file for reading, either in full with formatText or as one line per file with
// briefLine and formatBrief. In the full form, header fields are broken into pieces, wrapped
// beside a label column, and followed by tables whose columns are sized from their own values. The
// brief form works in two steps, because column widths are known only when every line has been
// collected: briefLine gathers the strings and formatBrief measures, shortens and joins them. Case
// file texts are escaped before they are measured, so an unprintable byte counts as the four
// columns it takes.
constexpr size_t kLabelWidth = 17;                 // "Age at year end" and two blanks
constexpr size_t kValueColumn = 2 + kLabelWidth;   // where every value starts
constexpr const char* kPossiblyCut = "(fills its field: possibly cut)";

// A string already at or over the width comes back whole. The test also keeps the unsigned
// subtraction from wrapping round to a huge count.
std::string padLeft(const std::string& s, size_t width) {
  return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}
std::string padRight(const std::string& s, size_t width) {
  return s.size() >= width ? s : s + std::string(width - s.size(), ' ');
}

// Joins the pieces into lines of at most `width` columns: a line breaks at
// its last blank piece (which is dropped), or, without one, before the piece
// that would not fit. An escape such as "\x80" is one piece, never split.
std::vector<std::string> wrap(const std::vector<std::string>& pieces, size_t width) {
  const auto join = [](auto from, auto to) {
    std::string text;
    for (auto p = from; p != to; ++p) text += *p;
    return text;
  };
  std::vector<std::string> lines;
  std::vector<std::string> line;
  size_t used = 0;
  for (const std::string& piece : pieces) {
    // This repeats because what is carried over after a break may still leave no room for the
    // piece. It stops on an empty line, so a piece wider than the whole width gets a line of its
    // own and cannot loop forever. With width 4, "AB CDE" breaks when D arrives: "AB" is finished,
    // C is carried over, and the last line is "CDE".
    while (used + piece.size() > width && !line.empty()) {
      // The search runs backwards and leaves out the first piece, since breaking at a leading
      // blank would give an empty line.
      auto blank = std::find(line.rbegin(), line.rend() - 1, " ");
      if (blank != line.rend() - 1) {
        // base() of a reverse iterator points one past the element found, so base() - 1 is the
        // blank itself: the line ends before it, and the erase below removes it too.
        lines.push_back(join(line.begin(), blank.base() - 1));
        line.erase(line.begin(), blank.base());
      } else {
        lines.push_back(join(line.begin(), line.end()));
        line.clear();
      }
      // Measured afresh and not counted in pieces, because an escape is one piece of four columns.
      used = join(line.begin(), line.end()).size();
    }
    line.push_back(piece);
    used += piece.size();
  }
  // The last line is added even when it is empty, so a field without text still yields one line to
  // carry its label.
  lines.push_back(join(line.begin(), line.end()));
  return lines;
}

// Pass true for text from the case file, whose bytes must be escaped, and false for casedump's own
// words, which go through unchanged.
void addPieces(std::vector<std::string>& pieces, const std::string& text, bool caseBytes) {
  for (char c : text) pieces.push_back(caseBytes ? shownBytes(std::string(1, c)) : std::string(1, c));
}

// "  Label            value", the value wrapped under itself.
std::string fieldLine(const std::string& label, const std::vector<std::string>& pieces) {
  std::string s;
  const std::vector<std::string> lines = wrap(pieces, kTextWidth - kValueColumn);
  for (size_t i = 0; i < lines.size(); ++i) {
    // Only the first line carries the label. Later ones start with blanks up to the same column,
    // so label and value stay apart when a long title wraps.
    std::string line = (i == 0 ? "  " + padRight(label, kLabelWidth) : std::string(kValueColumn, ' ')) + lines[i];
    while (!line.empty() && line.back() == ' ') line.pop_back();
    s += line + "\n";
  }
  return s;
}

std::string fieldLine(const std::string& label, const std::string& value) {
  std::vector<std::string> pieces;
  addPieces(pieces, value, false);
  return fieldLine(label, pieces);
}

std::string withMeaning(const std::string& value, const char* meaning) {
  return meaning != nullptr ? value + " (" + meaning + ")" : value;
}

std::string textField(const HeaderText& t, const char* meaning) {
  std::vector<std::string> pieces;
  addPieces(pieces, t.text, true);
  std::string note = meaning != nullptr ? std::string(" (") + meaning + ")" : "";
  if (t.possiblyCut) note += std::string(" ") + kPossiblyCut;
  // The note joins the same list of pieces as the text, so both wrap as one run and the note may
  // start on the text's last line.
  addPieces(pieces, note, false);
  return fieldLine(t.label, pieces);
}

std::string headerText(const CaseHeader& h) {
  const HeaderTexts texts = headerTexts(h);
  std::string s;
  s += textField(texts.planTitle, nullptr);
  s += textField(texts.insuredName, nullptr);
  s += fieldLine("Issue age", std::to_string(int{h.issueAge}));
  s += textField(texts.sexText, sexMeaning(texts.sexText.text));
  s += textField(texts.riskClass, nullptr);
  s += fieldLine("Face amount", amountText(h.faceAmount));
  const int32_t rate = h.interestRate;
  const std::optional<std::string> percent = interestRatePercent(rate);
  // The stored number follows the percent: 8250 gives "8.250% (8250)", and 0 gives "not set (0)".
  s += fieldLine("Interest rate", (percent ? *percent + "%" : std::string("not set")) + " (" + std::to_string(rate) + ")");
  s += textField(texts.premiumMode, nullptr);
  s += fieldLine("Age at year end", withMeaning(std::to_string(int{h.ageAtYearEnd}), ageAtYearEndMeaning(h.ageAtYearEnd)));
  s += fieldLine("MEC status", withMeaning(std::to_string(int{h.mecStatus}), mecStatusMeaning(h.mecStatus)));
  s += fieldLine("Source code", "\"" + sourceCodeShown(h) + "\"");
  s += fieldLine("LE age", std::to_string(int{h.leAge}));
  std::string names;
  for (const std::string& n : summaryFlagNames(h.summaryFlags)) names += (names.empty() ? "" : ", ") + n;
  char flags[8];
  // One byte needs at most "0xff" and the terminator, which fits the buffer.
  std::snprintf(flags, sizeof flags, "0x%02x", h.summaryFlags);
  s += fieldLine("Summary flags", std::string(flags) + " (" + (names.empty() ? "none" : names) + ")");
  return s;
}

struct Column {
  const char* heading;
  std::vector<int32_t> values;
};

// Every column must hold one value for each entry of `years`, as the rows are read by index
// without a check.
std::string tableWith(const std::vector<int>& years, const std::vector<Column>& columns, bool separators) {
  size_t yearWidth = 4;
  for (int y : years) yearWidth = std::max(yearWidth, std::to_string(y).size());
  std::vector<size_t> widths;
  for (const Column& c : columns) {
    size_t w = std::string(c.heading).size();
    // Widths come from the formatted amount, so the sign and commas count: -1,250,000 needs 10
    // columns with separators and 8 without.
    for (int32_t v : c.values) w = std::max(w, amountText(v, separators).size());
    widths.push_back(w);
  }
  std::string s = "  " + padLeft("Year", yearWidth);
  for (size_t i = 0; i < columns.size(); ++i) s += "  " + padLeft(columns[i].heading, widths[i]);
  s += "\n";
  for (size_t row = 0; row < years.size(); ++row) {
    s += "  " + padLeft(std::to_string(years[row]), yearWidth);
    for (size_t i = 0; i < columns.size(); ++i)
      s += "  " + padLeft(amountText(columns[i].values[row], separators), widths[i]);
    s += "\n";
  }
  return s;
}

// Tries the readable form first and drops the thousands separators from the whole table when one
// line is too wide. The second form is returned whatever its width, so very large amounts can
// still pass the limit.
std::string table(const std::vector<int>& years, const std::vector<Column>& columns) {
  std::string s = tableWith(years, columns, true);
  size_t widest = 0;
  for (size_t at = 0, end; at < s.size(); at = end + 1) {
    // tableWith ends each line with a newline, so the search finds one every time and the loop
    // steps exactly to the end of the text.
    end = s.find('\n', at);
    widest = std::max(widest, end - at);
  }
  return widest <= kTextWidth ? s : tableWith(years, columns, false);
}

std::string arrayText(const char* title, const core::YearArray& a) {
  std::string s = std::string("  ") + title + " (by policy year, non-zero entries):\n";
  bool any = false;
  for (int i = 0; i < core::kYearRows; ++i) {
    if (a.entry[i] == 0) continue;
    char line[64];
    // The entry at index i belongs to policy year i + 1. Fourteen columns hold "-2,147,483,648",
    // the longest 32-bit amount with separators.
    std::snprintf(line, sizeof line, "    year %3d  %14s\n", i + 1, amountText(a.entry[i]).c_str());
    s += line;
    any = true;
  }
  return any ? s : s + "    (all zero)\n";
}

// "30 rows (years 1 to 30)", "1 row (year 1)", "no rows".
std::string rowsText(const CaseFileContents& c) {
  const size_t n = rowCount(c);
  const std::optional<YearSpan> span = yearSpan(c);
  // Testing the span as well as the count means it is not read when there is no year to show.
  if (n == 0 || !span) return "no rows";
  std::string s = std::to_string(n) + (n == 1 ? " row" : " rows");
  if (span->first == span->last) return s + " (year " + std::to_string(span->first) + ")";
  return s + " (years " + std::to_string(span->first) + " to " + std::to_string(span->last) + ")";
}

}  // namespace

std::string formatText(const std::string& name, const CaseFileContents& c) {
  std::string s;
  if (c.form == CaseFileContents::Form::adv) {
    s += name + ": case file (.ADV), " + rowsText(c) + (c.hasLoans ? ", loans" : "") + (c.hasCredits ? ", credits" : "") +
         "\n";
    s += headerText(c.header);
    std::vector<int> years;
    std::vector<Column> columns = {
        {"Premium", {}}, {"Withdrawal", {}}, {"Cash value", {}}, {"Death benefit", {}}, {"Account value", {}}};
    // Each row adds one value to every column, which keeps the columns as long as `years`, as the
    // table needs.
    for (const core::YearRow& r : c.rows) {
      years.push_back(r.year);
      columns[0].values.push_back(r.premium);
      columns[1].values.push_back(r.withdrawal);
      columns[2].values.push_back(r.cashValue);
      columns[3].values.push_back(r.deathBenefit);
      columns[4].values.push_back(r.accountValue);
    }
    if (!years.empty()) s += table(years, columns);
    if (c.hasLoans) s += arrayText("Loans", c.loanByYear);
    if (c.hasCredits) s += arrayText("Credits", c.creditByYear);
    return s;
  }
  // May be nullptr: the first line then says "unknown plan kind", and the field below shows the
  // bare number.
  const char* kind = planKindMeaning(c.planKind);
  s += name + ": case file (.SPD), " + (kind != nullptr ? kind : "unknown plan kind") + ", " + rowsText(c) + "\n";
  s += fieldLine("Plan kind", withMeaning(std::to_string(int{c.planKind}), kind));
  s += headerText(c.header);
  if (c.splitRows.empty()) return s;
  // The record's rows join the report's two yearly tables; shown as two, so
  // that each fits the width.
  std::vector<int> years;
  std::vector<Column> first = {
      {"Premium", {}}, {"Reimbursement", {}}, {"Payable", {}}, {"Equity", {}}, {"Benefit", {}}};
  std::vector<Column> second = {{"Premium 2", {}}, {"Receivable A", {}}, {"Receivable B", {}}};
  // One pass fills both tables, so line n of each belongs to the same year in the shared list.
  for (const core::SplitDollarRow& r : c.splitRows) {
    years.push_back(r.year);
    first[0].values.push_back(r.premium);
    first[1].values.push_back(r.reimbursement);
    first[2].values.push_back(r.payable);
    first[3].values.push_back(r.equity);
    first[4].values.push_back(r.benefit);
    second[0].values.push_back(r.premium2);
    second[1].values.push_back(r.receivableA);
    second[2].values.push_back(r.receivableB);
  }
  s += "  First yearly table\n" + table(years, first);
  s += "  Second yearly table\n" + table(years, second);
  return s;
}

// The insured and plan are kept as raw bytes here; formatBrief escapes them when it measures and
// cuts.
BriefLine briefLine(const std::string& name, const CaseFileContents& c) {
  BriefLine b;
  b.name = name;
  b.form = c.form == CaseFileContents::Form::adv ? ".ADV" : ".SPD";
  const size_t n = rowCount(c);
  b.rows = std::to_string(n);
  const std::optional<YearSpan> span = yearSpan(c);
  // Gives "-" without rows, "12" when a single year is covered, and "1-30" for a range.
  b.years = !span ? "-"
                  : span->first == span->last ? std::to_string(span->first)
                                              : std::to_string(span->first) + "-" + std::to_string(span->last);
  b.face = amountText(c.header.faceAmount);
  const HeaderTexts texts = headerTexts(c.header);
  b.insured = texts.insuredName.text;
  b.plan = texts.planTitle.text;
  return b;
}

// A width of 0 means no limit, and the texts are then printed whole. Otherwise only the insured
// and the plan are shortened, never the file name or the numbers.
std::string formatBrief(const std::vector<BriefLine>& lines, size_t width) {
  size_t name = 0, rows = 0, years = 0, face = 0, insured = 0, plan = 0;
  for (const BriefLine& b : lines) {
    name = std::max(name, displayWidth(b.name));
    rows = std::max(rows, b.rows.size());
    years = std::max(years, b.years.size());
    face = std::max(face, b.face.size());
    insured = std::max(insured, shownBytes(b.insured).size());
    plan = std::max(plan, shownBytes(b.plan).size());
  }
  // What comes before the insured, the same width on every line.
  const size_t fixed = name + 2 + 4 + 2 + rows + 7 + years + 2 + face + 2;
  size_t insuredRoom = insured, planRoom = plan;
  // The comparison comes before the subtraction because these are unsigned: a narrow width gives 0
  // and not a huge room.
  const size_t room = width > fixed + 2 ? width - fixed - 2 : 0;  // for both, the blanks between them aside
  if (width > 0 && insured + plan > room) {
    // The plan gives way first, down to a few words, then the insured down
    // to as many, then the plan to its "...". Narrower than that, lines stay
    // whole.
    constexpr size_t kFew = 12, kDots = 3;
    // For "C_AUTO_C.ADV" with 30 rows, years 1-30 and face 250,000, the fixed part is 44, so width
    // 80 leaves a room of 34. An insured of 16 and a plan of 36 do not fit, but 16 + 12 does, so
    // the plan gets 18 columns: 15 characters and the dots. An insured of 30 would take the next
    // branch, with 22 and 12.
    if (insured + kFew <= room) {
      planRoom = room - insured;
    } else if (2 * kFew <= room) {
      insuredRoom = room - kFew, planRoom = kFew;
    } else if (kFew + kDots <= room) {
      insuredRoom = room - kDots, planRoom = kDots;
    }
  }
  std::string s;
  for (const BriefLine& b : lines) {
    // The name is padded by display width and not with padRight, which counts bytes and would
    // leave a name with accented letters short of its column.
    std::string line = b.name + std::string(name - displayWidth(b.name), ' ') + "  " + b.form + "  " +
                       padLeft(b.rows, rows) + (b.rows == "1" ? " row   " : " rows  ") + padRight(b.years, years) +
                       "  " + padLeft(b.face, face) + "  " + padRight(cutShown(b.insured, insuredRoom), insuredRoom) +
                       "  " + cutShown(b.plan, planRoom);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    s += line + "\n";
  }
  return s;
}

}  // namespace qvx::casedump
