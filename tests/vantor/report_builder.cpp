// Print file text for the Vantor parser tests; see report_builder.h.
#include "tests/vantor/report_builder.h"


namespace qvx::test {
namespace {

// Right-aligns text in a column: "773" at width 10 gets seven spaces in front. Text that is
// already too long is kept whole and pushes the rest of the line to the right.
std::string pad(const std::string& text, size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// The date and "PAGE 1" are fixed, also on the pages that follow a form feed. The result ends
// right after the title line, so callers add their own blank lines.
std::string header(const std::string& company, const std::string& title) {
  return "  PREPARED 03/14/97                                    PAGE 1\n\n                   " + company +
         "\n\n          " + title + "\n";
}

}  // namespace

std::string amount(int64_t value) {
  std::string digits = std::to_string(value < 0 ? -value : value);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in wherever a multiple of three digits is left: 1234567 gets one with 6 left
    // and one with 3 left, giving 1,234,567. The test for i > 0 keeps 250000 from starting with a
    // comma, and the sign is added last so that it is not counted as a digit.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return value < 0 ? "-" + out : out;
}

std::string insuredLine(const std::string& name, const std::string& label, const std::string& amountText) {
  std::string field = name;
  // Shorter names are filled with spaces and longer ones cut at 30 characters, so the label starts
  // at offset 46 (14 + 30 + 2) whatever the name.
  field.resize(30, ' ');
  return "PREPARED FOR: " + field + "  " + label + " " + amountText;
}

std::string pageBreak(const std::string& title) {
  // The insured line is the default one of VantorReport, whatever title is passed and whatever
  // name the report's first page carries.
  return "\n  PROJECTED VALUES ARE NOT GUARANTEED.\n  FORM VL-2 (REV 11/96)        AGENT: D MORROW\n\f" +
         header(kCompany, title) + insuredLine("BRUCE C TESTER", "INITIAL SPECIFIED FACE:", "250,000") + "\n\n";
}

std::string singlePremiumHeading() {
  return " A   POL     OUTLAY OR      INTEREST     CUMULATIVE         NET          CASH          DEATH\n"
         " G           REPAYMENT      IN CASH      OUTLAY           OUTLAY         VALUE        BENEFIT\n"
         " E   YR      (-)LOAN        PAID\n"
         " --- ---   -----------   -----------   ------------   ------------   ------------   ------------\n";
}

// Only outlay, cash value and death benefit vary. Interest in cash is always 0, and cumulative and
// net outlay are always 25,000, the single premium in the default sexLine.
std::string singlePremiumRow(int age, int year, int64_t outlay, int64_t cash, int64_t death) {
  return " " + pad(std::to_string(age), 3) + " " + pad(std::to_string(year), 3) + "   " + pad(amount(outlay), 11) +
         "   " + pad("0", 11) + "   " + pad("25,000", 12) + "   " + pad("25,000", 12) + "   " +
         pad(amount(cash), 12) + "   " + pad(amount(death), 12) + "\n";
}

std::string SinglePremiumReport::text() const {
  // Heading, rows and tail are joined without separators, so every row must bring its own line
  // end. `insured` and `sexLine` get theirs here and must not contain one.
  return header(company, title) + insured + "\n" + sexLine + "\n\n  THIS ILLUSTRATION IS NOT A CONTRACT.\n" +
         interest + "\n\n" + heading + rows + tail;
}

std::string vantorHeading(int layout) {
  // Any layout other than 1 gives the second heading, and vantorRow decides the same way, so
  // heading and rows agree as long as both get the same number.
  if (layout == 1) {
    return " A              PLANNED                      CUMULATIVE\n"
           " G    POL       ANNUAL          PARTIAL      NET              ACCOUNT      SURRENDER         DEATH\n"
           " E    YR        PREMIUM      WITHDRAWAL      PREMIUM          VALUE        VALUE          BENEFIT\n"
           " ---  ---   ------------   ------------   ------------   ------------   ------------   ------------\n";
  }
  return " A            PREMIUM     <-------- CURRENT @ 7.25% ------->   <------ GUARANTEED @ 4.00% ----->\n"
         " G    POL     LESS WITH-     ACCOUNT    SURRENDER       DEATH      ACCOUNT    SURRENDER       DEATH\n"
         " E    YR      DRAWAL         VALUE      VALUE         BENEFIT      VALUE      VALUE         BENEFIT\n"
         " ---  ---   ----------   ----------   ----------   ----------   ----------   ----------   ----------\n";
}

std::string vantorRow(int layout, int age, int year, int64_t premium, int64_t withdrawal, int64_t account,
                      int64_t cash, int64_t death) {
  std::string start = " " + pad(std::to_string(age), 3) + "  " + pad(std::to_string(year), 3);
  if (layout == 1) {
    // With premium 2400 and withdrawal 400 the first three amounts are 2,400, 400 and 2,000. The
    // third is worked out from this row alone and is not summed over the years.
    return start + "   " + pad(amount(premium), 12) + "   " + pad(amount(withdrawal), 12) + "   " +
           pad(amount(premium - withdrawal), 12) + "   " + pad(amount(account), 12) + "   " + pad(amount(cash), 12) +
           "   " + pad(amount(death), 12) + "\n";
  }
  // The same figures give a single 2,000 here. The three guaranteed columns are fixed, so a test
  // can tell them from the current values it passed in.
  return start + "   " + pad(amount(premium - withdrawal), 10) + "   " + pad(amount(account), 10) + "   " +
         pad(amount(cash), 10) + "   " + pad(amount(death), 10) + "   " + pad("1,000", 10) + "   " + pad("900", 10) +
         "   " + pad("250,000", 10) + "\n";
}

std::string vantorRows(int layout, int first, int last) {
  std::string rows;
  // Year 1 is age 36 with account 2,000 and cash 1,800; year 10 is age 45 with 20,000 and 18,000.
  // If first is greater than last, the result is empty.
  for (int y = first; y <= last; ++y) rows += vantorRow(layout, 35 + y, y, 2400, 0, 2000 * y, 1800 * y, 250000);
  return rows;
}

std::string VantorReport::modalTail(const std::string& mode) {
  // The end-of-table line stands on a new page under a repeated header. The amount stays 2,400.00
  // for every mode.
  return "\n  PROJECTED VALUES ARE NOT GUARANTEED.\n\f" + header(kCompany, kVantorTitle) + "\n      " + kTableEnd +
         "\n\n  MODAL PREMIUM: " + mode + "          AMOUNT: 2,400.00\n  RIDERS: NONE ILLUSTRATED.\n";
}

std::string VantorReport::text() const {
  // `layout` chooses only the heading; the caller must build `rows` for the same layout. The
  // interest sentence runs on into the fixed "CHARGES." line, which is why the default `interest`
  // stops in the middle of it.
  return header(kCompany, kVantorTitle) + "\n" + insured + "\n" + sexLine + "\n" + skipped +
         "\n\n  THIS ILLUSTRATION ASSUMES THAT THE NON-GUARANTEED ELEMENTS CONTINUE UNCHANGED.\n" + interest +
         "\n  CHARGES.\n\n" + vantorHeading(layout) + rows + tail;
}

std::string firstTableHeading(bool executiveBonus) {
  if (executiveBonus) {
    return " A          ANNUAL     BONUS      TAXABLE    TAX        TAX\n"
           " G    POL   POLICY     (GROSS-UP) BONUS      REIMBU-    ON BONUS   EMPLOYEE   CASH VALUE   DEATH\n"
           " E    YR    PREMIUM    PREMIUM    INCOME     RSEMENT    PAYABLE(-)INFLOW      EQUITY       BENEFIT\n"
           " ---  ---  ---------  ---------  ---------  ---------  ---------  ---------  -----------  -----------\n";
  }
  return " A          ANNUAL      ECONOMIC    TAXABLE     EMPLOYEE     AMOUNT        EMPLOYER      EMPLOYEE     "
         "EMPLOYEE\n"
         " G    POL   POLICY      BENEFIT     EMPLOYEE    REIMBU-      TO EMPLOYER   NET CASH      CASH VALUE   NET "
         "DEATH\n"
         " E    YR    PREMIUM     BENEFIT     INCOME      RSEMENT      PAYABLE       (-)INFLOW     EQUITY       "
         "BENEFIT\n"
         " ---  ---  ----------  ----------  ----------  ----------   ------------  ------------  -----------  "
         "------------\n";
}

std::string secondTableHeading() {
  return " A          EMPLOYER     AFTER-TAX    EMPLOYER     EMPLOYER     EMPLOYER     EMPLOYER      PRESENT VALUE\n"
         " G    POL   PAID         COST TO      TAX          EARNINGS     NET CASH     ACCOUNT       OF ACCOUNT\n"
         " E    YR    PREMIUM      EMPLOYEE     REDUCTION    REDUCTION    (-)INFLOW    RECEIVABLE    RECEIVABLE\n"
         " ---  ---  -----------  -----------  -----------  -----------  -----------  ------------  -------------\n";
}

std::string firstTableRow(int age, int year, int64_t premium, int64_t reimbursement, int64_t payable,
                          int64_t equity, int64_t benefit) {
  // The net cash column is derived: reimbursement 100 less premium 10000 prints -9,900. Economic
  // benefit (773) and taxable income (0) are fixed. The column widths are those of the split
  // dollar heading.
  return " " + pad(std::to_string(age), 3) + "  " + pad(std::to_string(year), 3) + "  " + pad(amount(premium), 10) +
         "  " + pad("773", 10) + "  " + pad("0", 10) + "  " + pad(amount(reimbursement), 10) + "   " +
         pad(amount(payable), 12) + "  " + pad(amount(reimbursement - premium), 12) + "  " + pad(amount(equity), 11) +
         "  " + pad(amount(benefit), 12) + "\n";
}

std::string secondTableRow(int age, int year, int64_t premium2, int64_t receivableA, int64_t receivableB) {
  // Only the premium and the last two columns vary; receivableA is the account receivable and
  // receivableB its present value.
  return " " + pad(std::to_string(age), 3) + "  " + pad(std::to_string(year), 3) + "  " + pad(amount(premium2), 11) +
         "  " + pad("533", 11) + "  " + pad("0", 11) + "  " + pad("445", 11) + "  " + pad("-11,227", 11) + "  " +
         pad(amount(receivableA), 12) + "  " + pad(amount(receivableB), 13) + "\n";
}

std::string firstTableRows(int first, int last) {
  std::string rows;
  // Year 5, for example, is age 53 with reimbursement 500, payable 45,000, equity 2,500 and death
  // benefit 395,000.
  for (int y = first; y <= last; ++y) rows += firstTableRow(48 + y, y, 10000, 100 * y, 9000 * y, 500 * y, 400000 - 1000 * y);
  return rows;
}

std::string secondTableRows(int first, int last) {
  std::string rows;
  // Age, premium and 9000 * y repeat what firstTableRows uses for the same year, so the two tables
  // agree: year 3 has 27,000 both as payable and as receivable, with a present value of 24,000.
  for (int y = first; y <= last; ++y) rows += secondTableRow(48 + y, y, 10000, 9000 * y, 8000 * y);
  return rows;
}

std::string SplitDollarPart::text() const {
  std::string start = intro;
  // An intro given by a test replaces the whole opening, so it must bring its own form feed and
  // line ends. The first heading still follows executiveBonus, while the second is a field that a
  // test can replace.
  if (start.empty()) {
    start = std::string("\f\n                    ") +
            (executiveBonus ? "EXECUTIVE BONUS ILLUSTRATION" : "SPLIT DOLLAR ILLUSTRATION") +
            "\n\n  EMPLOYER: ACME TOOL CO.\n  TAX BRACKETS: 34%, 31%.\n\n";
  }
  return start + firstTableHeading(executiveBonus) + first + middle + secondHeading + second + tail;
}

}  // namespace qvx::test
