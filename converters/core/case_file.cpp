// The writer of both case file forms; see case_file.h.
#include "converters/core/case_file.h"

#include <cstddef>
#include <cstring>

namespace qvx::core {
namespace {

// The bound is tested first, so asking about the row after the last (index 100) reads nothing past
// the table.
bool rowInUse(const CaseRecord& r, int i) { return i < kYearRows && r.rows[i].year > 0; }

// The withdrawal a row is written with: its own and the year's loan. A year
// above 100 has no loan entry.
int32_t writtenWithdrawal(const YearRow& row, const YearArray& loans) {
  int year = row.year;
  // Year 3 takes entry[2]. Callers pass only rows in use, so the year is at least 1 and the index
  // never negative.
  return year <= kYearRows ? wrapAdd(row.withdrawal, loans.entry[year - 1]) : int32_t{row.withdrawal};
}

// A row in use whose five amounts, as written, are all 0 is left out.
bool rowLeftOut(const YearRow& row, int32_t withdrawal) {
  return row.premium == 0 && withdrawal == 0 && row.cashValue == 0 && row.deathBenefit == 0 && row.accountValue == 0;
}

bool writeAdv(const CaseWorkspace& ws, dos::DosWriter& w) {
  const CaseRecord& rec = *ws.record;
  const YearArray& loans = *ws.loanByYear;
  const YearArray& credits = *ws.creditByYear;
  CaseHeader header = rec.header;
  // Worked out from the record's own rows, before loans are added: a loan alone does not set
  // kHasWithdrawals.
  header.summaryFlags = computeSummaryFlags(rec);
  bool ok = w.write(&header, sizeof header);
  int n = 0;
  while (rowInUse(rec, n)) ++n;
  for (int i = 0; ok && i < n; ++i) {
    YearRow row = rec.rows[i];
    row.withdrawal = writtenWithdrawal(row, loans);
    // Tested with the loan added, so a row whose only amount is a loan is kept. A row left out
    // does not end the loop.
    if (rowLeftOut(row, row.withdrawal)) continue;
    ok = w.write(&row, sizeof row);
  }
  bool anyLoan = false, anyCredit = false;
  // Only the first n entries decide, counted by position and including rows left out above. With n
  // = 1, a loan in entry[3] appends nothing.
  for (int i = 0; i < n; ++i) {
    anyLoan = anyLoan || loans.entry[i] != 0;
    anyCredit = anyCredit || credits.entry[i] != 0;
  }
  if (ok && (anyLoan || anyCredit)) {
    static const YearRow separator{};
    ok = w.write(&separator, sizeof separator) && w.write(&loans, sizeof loans);
    // Credits come after the loan array, so credits alone still bring a loan array of zeros before
    // them.
    if (ok && anyCredit) ok = w.write(&credits, sizeof credits);
  }
  return ok;
}

bool writeSpd(const CaseWorkspace& ws, dos::DosWriter& w) {
  const SplitDollarRecord& spd = *ws.splitDollar;
  // The split-dollar header as written: the record's own first bytes, then
  // the case header.
  unsigned char header[offsetof(SplitDollarRecord, rows)];
  // The record's own caseHeader is passed over, not updated; the summary flags go out as they
  // stand in the case record.
  std::memcpy(header, &spd, offsetof(SplitDollarRecord, caseHeader));
  std::memcpy(header + offsetof(SplitDollarRecord, caseHeader), &ws.record->header, sizeof spd.caseHeader);
  bool ok = w.write(header, sizeof header);
  // Unlike the .ADV form, a row in use is written even when its amounts are all 0.
  for (int i = 0; ok && i < kSplitDollarRows && spd.rows[i].year > 0; ++i) ok = w.write(&spd.rows[i], sizeof spd.rows[i]);
  return ok;
}

}  // namespace

const char* caseExtension(const CaseWorkspace& ws) { return ws.splitDollar != nullptr ? ".SPD" : ".ADV"; }

bool writeCaseBytes(const CaseWorkspace& ws, dos::DosWriter& w) {
  return ws.splitDollar != nullptr ? writeSpd(ws, w) : writeAdv(ws, w);
}

bool writesYearlyRows(const CaseWorkspace& ws) {
  if (ws.splitDollar != nullptr) return ws.splitDollar->rows[0].year > 0;
  const CaseRecord& rec = *ws.record;
  // Must apply the same tests as writeAdv, or the answer would not match the file.
  for (int i = 0; rowInUse(rec, i); ++i) {
    if (!rowLeftOut(rec.rows[i], writtenWithdrawal(rec.rows[i], *ws.loanByYear))) return true;
  }
  return false;
}

uint8_t computeSummaryFlags(const CaseRecord& record) {
  uint8_t flags = record.header.summaryFlags;
  // Starts at 1 because each row is compared with the one before; a withdrawal in row 0 alone
  // therefore sets nothing.
  for (int i = 1; rowInUse(record, i); ++i) {
    const YearRow& row = record.rows[i];
    const YearRow& before = record.rows[i - 1];
    int32_t next = rowInUse(record, i + 1) ? int32_t{record.rows[i + 1].deathBenefit} : 0;
    if (row.premium != before.premium) flags |= kPremiumChanges;
    // A new benefit must last into the next row: 5, 6, 6 sets the flag, 5, 6, 5 does not. After
    // the last row next is 0, so only a drop to 0 counts there.
    if (row.deathBenefit != before.deathBenefit && row.deathBenefit == next) flags |= kDeathBenefitChanges;
    if (row.withdrawal > 0) flags |= kHasWithdrawals;
  }
  return flags;
}

}  // namespace qvx::core
