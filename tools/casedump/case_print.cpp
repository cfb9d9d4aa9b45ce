// Case file printing; see case_print.h.
#include "tools/casedump/case_print.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace qvx::casedump {
namespace {

using core::CaseFileContents;
using core::CaseHeader;

// A text field up to its terminator or its width.
std::string field(const char* text, size_t width) { return std::string(text, strnlen(text, width)); }

std::string printable(const std::string& s) {
  std::string out;
  for (char ch : s) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c >= 32 && c < 127) {
      out += ch;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  return out;
}

std::string jsonString(const std::string& s) {
  std::string out = "\"";
  for (char ch : s) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 32 && c < 127) {
      out += static_cast<char>(c);
    } else {
      // Bytes of the PC character set are kept as their byte values.
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", c);
      out += esc;
    }
  }
  return out + "\"";
}

std::string amount(int32_t v) {
  char digits[16];
  int n = std::snprintf(digits, sizeof digits, "%" PRId32, v);
  std::string s;
  int start = digits[0] == '-' ? 1 : 0;
  for (int i = 0; i < n; ++i) {
    if (i > start && (n - i) % 3 == 0) s += ',';
    s += digits[i];
  }
  return s;
}

std::string flagNames(uint8_t flags) {
  std::string s;
  auto add = [&](const char* name) { s += (s.empty() ? "" : ", ") + std::string(name); };
  if (flags & core::kPremiumChanges) add("premium changes");
  if (flags & core::kHasWithdrawals) add("withdrawals");
  if (flags & core::kDeathBenefitChanges) add("death benefit changes");
  if (flags & ~(core::kPremiumChanges | core::kHasWithdrawals | core::kDeathBenefitChanges)) add("other bits");
  return s.empty() ? "none" : s;
}

std::string line(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string line(const char* format, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  return buf;
}

std::string headerText(const CaseHeader& h) {
  std::string s;
  s += "  Plan title       " + printable(field(h.planTitle, sizeof h.planTitle)) + "\n";
  s += "  Insured          " + printable(field(h.insuredName, sizeof h.insuredName)) + "\n";
  s += line("  Issue age        %d\n", int{h.issueAge});
  s += "  Sex              " + printable(field(h.sexText, sizeof h.sexText)) + "\n";
  s += "  Risk class       " + printable(field(h.riskClass, sizeof h.riskClass)) + "\n";
  s += "  Face amount      " + amount(h.faceAmount) + "\n";
  int32_t rate = h.interestRate;
  s += line("  Interest rate    %d.%03d%% (%d)\n", rate / 1000, (rate < 0 ? -rate : rate) % 1000, rate);
  s += "  Premium mode     " + printable(field(h.premiumMode, sizeof h.premiumMode)) + "\n";
  s += line("  Age at year end  %d\n", int{h.ageAtYearEnd});
  s += line("  MEC status       %d\n", int{h.mecStatus});
  s += "  Source code      \"" + printable(std::string(h.sourceCode, 2)) + "\"\n";
  s += line("  LE age           %d\n", int{h.leAge});
  s += line("  Summary flags    0x%02x (%s)\n", h.summaryFlags, flagNames(h.summaryFlags).c_str());
  return s;
}

std::string arrayText(const char* title, const core::YearArray& a) {
  std::string s = line("  %s (by policy year, non-zero entries):\n", title);
  bool any = false;
  for (int i = 0; i < core::kYearRows; ++i) {
    if (a.entry[i] == 0) continue;
    s += line("    year %3d  %14s\n", i + 1, amount(a.entry[i]).c_str());
    any = true;
  }
  return any ? s : s + "    (all zero)\n";
}

std::string headerJson(const CaseHeader& h) {
  std::string s = "{";
  s += "\"planTitle\":" + jsonString(field(h.planTitle, sizeof h.planTitle));
  s += line(",\"mecStatus\":%d", int{h.mecStatus});
  s += ",\"sourceCode\":" + jsonString(field(h.sourceCode, 2));
  s += line(",\"leAge\":%d,\"summaryFlags\":%d", int{h.leAge}, h.summaryFlags);
  s += ",\"insuredName\":" + jsonString(field(h.insuredName, sizeof h.insuredName));
  s += line(",\"issueAge\":%d", int{h.issueAge});
  s += ",\"sexText\":" + jsonString(field(h.sexText, sizeof h.sexText));
  s += ",\"riskClass\":" + jsonString(field(h.riskClass, sizeof h.riskClass));
  s += line(",\"faceAmount\":%" PRId32 ",\"interestRate\":%" PRId32, int32_t{h.faceAmount}, int32_t{h.interestRate});
  s += ",\"premiumMode\":" + jsonString(field(h.premiumMode, sizeof h.premiumMode));
  s += line(",\"ageAtYearEnd\":%d}", int{h.ageAtYearEnd});
  return s;
}

std::string arrayJson(const core::YearArray& a) {
  std::string s = "[";
  for (int i = 0; i < core::kYearRows; ++i) s += line("%s%" PRId32, i ? "," : "", int32_t{a.entry[i]});
  return s + "]";
}

}  // namespace

std::string formatText(const std::string& name, const CaseFileContents& c) {
  std::string s;
  if (c.form == CaseFileContents::Form::adv) {
    s += line("%s: case file (.ADV), %zu rows%s%s\n", name.c_str(), c.rows.size(), c.hasLoans ? ", loan array" : "",
              c.hasCredits ? ", credit array" : "");
    s += headerText(c.header);
    s += "  Year      Premium   Withdrawal   Cash value  Death benefit  Account value\n";
    for (const core::YearRow& r : c.rows) {
      s += line("  %4d %12s %12s %12s %14s %14s\n", int{r.year}, amount(r.premium).c_str(),
                amount(r.withdrawal).c_str(), amount(r.cashValue).c_str(), amount(r.deathBenefit).c_str(),
                amount(r.accountValue).c_str());
    }
    if (c.hasLoans) s += arrayText("Loans", c.loanByYear);
    if (c.hasCredits) s += arrayText("Credits", c.creditByYear);
    return s;
  }
  s += line("%s: split-dollar case file (.SPD), %s, %zu rows\n", name.c_str(),
            c.planKind == core::kExecutiveBonusPlan ? "executive bonus" : (c.planKind == 0 ? "split dollar" : "other plan kind"),
            c.splitRows.size());
  s += line("  Plan kind        %d\n", c.planKind);
  s += headerText(c.header);
  s += "  Year      Premium   Reimburse.      Payable       Equity      Benefit     Premium2  Receivable A  Receivable B\n";
  for (const core::SplitDollarRow& r : c.splitRows) {
    s += line("  %4d %12s %12s %12s %12s %12s %12s %13s %13s\n", int{r.year}, amount(r.premium).c_str(),
              amount(r.reimbursement).c_str(), amount(r.payable).c_str(), amount(r.equity).c_str(),
              amount(r.benefit).c_str(), amount(r.premium2).c_str(), amount(r.receivableA).c_str(),
              amount(r.receivableB).c_str());
  }
  return s;
}

std::string formatJson(const std::string& name, const CaseFileContents& c, const std::vector<std::string>& damage) {
  std::string damageList = ",\"damage\":[";
  for (size_t i = 0; i < damage.size(); ++i) damageList += (i ? "," : "") + jsonString(damage[i]);
  damageList += "]}";
  std::string s = "{\"file\":" + jsonString(name);
  if (c.form == CaseFileContents::Form::adv) {
    s += ",\"form\":\"ADV\",\"header\":" + headerJson(c.header) + ",\"rows\":[";
    for (size_t i = 0; i < c.rows.size(); ++i) {
      const core::YearRow& r = c.rows[i];
      s += line("%s{\"year\":%d,\"premium\":%" PRId32 ",\"withdrawal\":%" PRId32 ",\"cashValue\":%" PRId32
                ",\"deathBenefit\":%" PRId32 ",\"accountValue\":%" PRId32 "}",
                i ? "," : "", int{r.year}, int32_t{r.premium}, int32_t{r.withdrawal}, int32_t{r.cashValue},
                int32_t{r.deathBenefit}, int32_t{r.accountValue});
    }
    s += "],\"loanByYear\":" + (c.hasLoans ? arrayJson(c.loanByYear) : std::string("null"));
    s += ",\"creditByYear\":" + (c.hasCredits ? arrayJson(c.creditByYear) : std::string("null"));
    return s + damageList;
  }
  s += line(",\"form\":\"SPD\",\"planKind\":%d,\"header\":", c.planKind) + headerJson(c.header) + ",\"rows\":[";
  for (size_t i = 0; i < c.splitRows.size(); ++i) {
    const core::SplitDollarRow& r = c.splitRows[i];
    s += line("%s{\"year\":%d,\"premium\":%" PRId32 ",\"reimbursement\":%" PRId32 ",\"payable\":%" PRId32
              ",\"equity\":%" PRId32 ",\"benefit\":%" PRId32 ",\"premium2\":%" PRId32 ",\"receivableA\":%" PRId32
              ",\"receivableB\":%" PRId32 "}",
              i ? "," : "", int{r.year}, int32_t{r.premium}, int32_t{r.reimbursement}, int32_t{r.payable},
              int32_t{r.equity}, int32_t{r.benefit}, int32_t{r.premium2}, int32_t{r.receivableA},
              int32_t{r.receivableB});
  }
  return s + "]" + damageList;
}

}  // namespace qvx::casedump
