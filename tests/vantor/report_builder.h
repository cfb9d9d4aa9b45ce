// Builds Vantor, single-premium and split-dollar print file text for the
// tests, piece by piece, so a test changes only the lines it is about. The
// fixed texts are typed here independently of the parser's constants, so a
// slip in either shows.
#pragma once

#include <cstdint>
#include <string>

namespace qvx::test {

constexpr const char* kCompany = "CORVANE INSURANCE AND ANNUITY CORPORATION";
constexpr const char* kVantorTitle = "VANTOR LIFE II - FLEXIBLE PREMIUM ADJUSTABLE LIFE INSURANCE";
constexpr const char* kTableEnd = "ADDITIONAL BENEFITS AND INFORMATION";

// An amount with thousands commas, as the reports print it (-5,000).
std::string amount(int64_t value);

// "PREPARED FOR: " (14 characters), the name in a 30-character field, then the label and amount.
std::string insuredLine(const std::string& name, const std::string& label, const std::string& amount);

// A page footer, a form feed and the next page's header lines, ending just
// before the table heading.
std::string pageBreak(const std::string& title);

std::string singlePremiumHeading();
struct SinglePremiumReport {
  std::string company = kCompany;
  std::string title = "SINGLE PREMIUM LIFE POLICY";
  std::string insured = insuredLine("ALICE B TESTER", "INITIAL DEATH BENEFIT:", "100,000");
  std::string sexLine = "              FEMALE AGE 45 NONSMOKER   SINGLE PREMIUM   25,000.00";
  std::string interest = "  THE CASH VALUES REFLECT A CURRENT INTEREST OF 6.25% CREDITED DAILY.";
  std::string heading = singlePremiumHeading();
  std::string rows;  // table lines, see singlePremiumRow
  std::string tail = "\n  VALUES ARE NOT GUARANTEED.\n  FORM SP-7                PAGE 1 OF 1\n";
  std::string text() const;
};
std::string singlePremiumRow(int age, int year, int64_t outlay, int64_t cash, int64_t death);

struct VantorReport {
  int layout = 1;  // 1: with withdrawals, 2: current and guaranteed values
  std::string insured = insuredLine("BRUCE C TESTER", "INITIAL SPECIFIED FACE:", "250,000");
  std::string sexLine = "              MALE AGE 35 PREFERRED           DEATH BENEFIT OPTION: LEVEL";
  std::string skipped = "              STATE OF ISSUE: OHIO";
  std::string interest = "  PROJECTED ACCOUNT VALUES REFLECT A CURRENT INTEREST OF 7.25% AND CURRENT";
  std::string rows;  // see vantorRow
  std::string tail = modalTail("ANNUAL");
  std::string text() const;

  // The lines after the table: footer, end-of-table line, modal premium.
  static std::string modalTail(const std::string& mode);
};
std::string vantorHeading(int layout);
// Layout 1: premium, withdrawal, account, cash, death; layout 2 takes the
// premium less the withdrawal and prints no withdrawal column.
std::string vantorRow(int layout, int age, int year, int64_t premium, int64_t withdrawal, int64_t account,
                      int64_t cash, int64_t death);
// Rows for years first..last of issue age 35 with figures that grow by year.
std::string vantorRows(int layout, int first, int last);

std::string secondTableHeading();

// The follow-up part as it follows a Vantor report's tail.
struct SplitDollarPart {
  bool executiveBonus = false;
  std::string intro;  // empty: a page with the kind's title line
  std::string first;   // see firstTableRow
  std::string middle = "\n  SEE THE POLICY ILLUSTRATION.\n\f\n" + std::string(kCompany) + "\n\n";
  std::string secondHeading = secondTableHeading();
  std::string second;  // see secondTableRow
  std::string tail = "\n  CONSULT YOUR TAX ADVISER.\n";
  std::string text() const;
};
std::string firstTableHeading(bool executiveBonus);
std::string firstTableRow(int age, int year, int64_t premium, int64_t reimbursement, int64_t payable,
                          int64_t equity, int64_t benefit);
std::string secondTableRow(int age, int year, int64_t premium2, int64_t receivableA, int64_t receivableB);
// Rows of years first..last (age 48 + year) whose figures are derived from the year.
std::string firstTableRows(int first, int last);
std::string secondTableRows(int first, int last);

}  // namespace qvx::test
