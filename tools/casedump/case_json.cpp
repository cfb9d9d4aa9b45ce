// Case files as JSON; see case_json.h.
#include "tools/casedump/case_json.h"

#include <cinttypes>
#include <cstdio>
#include <optional>

#include "platform/host/visible_text.h"
#include "tools/casedump/case_facts.h"

namespace qvx::casedump {
namespace {

using core::CaseFileContents;
using core::CaseHeader;

// Writes four hex digits, so the value must not exceed 0xFFFF; a larger one needs more digits than
// a JSON escape has. The six characters and the terminator fit in the 8 bytes.
void escape(std::string& out, unsigned value) {
  char esc[8];
  std::snprintf(esc, sizeof esc, "\\u%04x", value);
  out += esc;
}

// A text of the case file: each byte is one character of that value.
std::string jsonBytes(const std::string& s) {
  std::string out = "\"";
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c >= 32 && c < 127) {
      out += ch;
    } else {
      escape(out, c);
    }
  }
  return out + "\"";
}

// A missing meaning becomes the bare word null, which a reader can tell from a text.
std::string jsonOrNull(const char* text) { return text != nullptr ? jsonBytes(text) : "null"; }

// The comma goes before each item but the first, so an empty list gives [] and no comma trails.
std::string jsonList(const std::vector<std::string>& items) {
  std::string s = "[";
  for (size_t i = 0; i < items.size(); ++i) s += (i ? "," : "") + jsonBytes(items[i]);
  return s + "]";
}

// Fields of 8, 16 and 32 bits widen to int64_t without loss, so one function serves them all and a
// one-byte code prints as digits, not as a character.
std::string number(int64_t v) { return std::to_string(v); }

std::string headerJson(const CaseHeader& h) {
  // Kept in a named object because all() returns pointers into it, which have to stay valid
  // through the loop below.
  const HeaderTexts texts = headerTexts(h);
  std::vector<std::string> cut;
  for (const HeaderText* t : texts.all())
    if (t->possiblyCut) cut.emplace_back(t->key);
  const auto text = [](const HeaderText& t) { return jsonBytes(t.text); };
  const std::optional<std::string> percent = interestRatePercent(h.interestRate);
  std::string s = "{";
  s += "\"planTitle\":" + text(texts.planTitle);
  s += ",\"mecStatus\":" + number(h.mecStatus) + ",\"mecStatusMeaning\":" + jsonOrNull(mecStatusMeaning(h.mecStatus));
  // Escaped twice on purpose of form: a zero byte first becomes the four characters \x00, then its
  // backslash is doubled for JSON. A reader gets the same text that casedump shows elsewhere.
  s += ",\"sourceCode\":" + jsonBytes(sourceCodeShown(h));
  s += ",\"leAge\":" + number(h.leAge);
  s += ",\"summaryFlags\":" + number(h.summaryFlags) + ",\"summaryFlagNames\":" + jsonList(summaryFlagNames(h.summaryFlags));
  s += ",\"insuredName\":" + text(texts.insuredName);
  s += ",\"issueAge\":" + number(h.issueAge);
  s += ",\"sexText\":" + text(texts.sexText) + ",\"sexMeaning\":" + jsonOrNull(sexMeaning(texts.sexText.text));
  s += ",\"riskClass\":" + text(texts.riskClass);
  s += ",\"faceAmount\":" + number(h.faceAmount);
  // The percentage goes in without quotes, as a JSON number: 8250 gives 8.250. A rate of 0 gives
  // null there, while interestRate still shows the 0.
  s += ",\"interestRate\":" + number(h.interestRate) + ",\"interestRatePercent\":" + (percent ? *percent : "null");
  s += ",\"premiumMode\":" + text(texts.premiumMode);
  s += ",\"ageAtYearEnd\":" + number(h.ageAtYearEnd) +
       ",\"ageAtYearEndMeaning\":" + jsonOrNull(ageAtYearEndMeaning(h.ageAtYearEnd));
  s += ",\"possiblyCut\":" + jsonList(cut);
  return s + "}";
}

// Writes all kYearRows entries however many rows the case has, so the position in the list gives
// the year: the first entry is year 1.
std::string arrayJson(const core::YearArray& a) {
  std::string s = "[";
  for (int i = 0; i < core::kYearRows; ++i) s += (i ? "," : "") + number(a.entry[i]);
  return s + "]";
}

}  // namespace

// File names are read as UTF-8, unlike the texts of a case file, where jsonBytes takes each byte
// as one character.
std::string jsonName(const std::string& name) {
  std::string out = "\"";
  for (size_t at = 0; at < name.size();) {
    uint32_t codePoint = 0;
    size_t n = host::utf8Sequence(name, at, codePoint);
    if (n == 0) {
      escape(out, 0xDC00u + static_cast<unsigned char>(name[at]));
      // Moves on by just one byte, since a valid sequence may start at the next.
      ++at;
      continue;
    }
    if (codePoint == '"' || codePoint == '\\') {
      out += '\\';
      out += name[at];
    } else if (host::isControlCharacter(codePoint)) {
      escape(out, codePoint);
    } else {
      // Copies the whole sequence unescaped, so letters beyond ASCII stay readable.
      out.append(name, at, n);
    }
    at += n;
  }
  return out + "\"";
}

// The form decides which row vector is written and which keys each row has. The header has the
// same shape in both, and the .SPD adds planKind before it.
std::string formatJson(const std::string& name, const CaseFileContents& c, const std::vector<std::string>& damage) {
  std::string s = "{\"file\":" + jsonName(name);
  if (c.form == CaseFileContents::Form::adv) {
    s += ",\"form\":\"ADV\",\"header\":" + headerJson(c.header) + ",\"rows\":[";
    for (size_t i = 0; i < c.rows.size(); ++i) {
      const core::YearRow& r = c.rows[i];
      // The first operand has to be a std::string, because two plain string literals can't be
      // joined with +.
      s += std::string(i ? "," : "") + "{\"year\":" + number(r.year) + ",\"premium\":" + number(r.premium) +
           ",\"withdrawal\":" + number(r.withdrawal) + ",\"cashValue\":" + number(r.cashValue) +
           ",\"deathBenefit\":" + number(r.deathBenefit) + ",\"accountValue\":" + number(r.accountValue) + "}";
    }
    // null says that the file has no such array; an array that is there but holds only zeros is
    // written out in full.
    s += "],\"loanByYear\":" + (c.hasLoans ? arrayJson(c.loanByYear) : std::string("null"));
    s += ",\"creditByYear\":" + (c.hasCredits ? arrayJson(c.creditByYear) : std::string("null"));
  } else {
    s += ",\"form\":\"SPD\",\"planKind\":" + number(c.planKind) +
         ",\"planKindMeaning\":" + jsonOrNull(planKindMeaning(c.planKind)) + ",\"header\":" + headerJson(c.header) +
         ",\"rows\":[";
    for (size_t i = 0; i < c.splitRows.size(); ++i) {
      const core::SplitDollarRow& r = c.splitRows[i];
      s += std::string(i ? "," : "") + "{\"year\":" + number(r.year) + ",\"premium\":" + number(r.premium) +
           ",\"reimbursement\":" + number(r.reimbursement) + ",\"payable\":" + number(r.payable) +
           ",\"equity\":" + number(r.equity) + ",\"benefit\":" + number(r.benefit) +
           ",\"premium2\":" + number(r.premium2) + ",\"receivableA\":" + number(r.receivableA) +
           ",\"receivableB\":" + number(r.receivableB) + "}";
    }
    s += "]";
  }
  // Written for both forms, as [] when nothing was found, so a reader can rely on the key.
  return s + ",\"damage\":" + jsonList(damage) + "}";
}

}  // namespace qvx::casedump
