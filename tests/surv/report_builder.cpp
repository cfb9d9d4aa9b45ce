// Print file text for the survivorship tests; see report_builder.h.
#include "tests/surv/report_builder.h"

namespace qvx::test {
namespace {

struct Word {
  const char* text;
  size_t column;
};

// Pads with blanks up to each word's column: after YEAR at 0, PREMIUM at 9 gets five blanks before
// it. The columns must ascend without overlap, because resize would also cut a line that is
// already longer.
std::string placeWords(const std::vector<Word>& words) {
  std::string line;
  for (const Word& w : words) {
    line.resize(w.column, ' ');
    line += w.text;
  }
  return line;
}

// Window k runs from stops[k] up to stops[k + 1], so n stops hold n - 1 fields and further fields
// are dropped. A field wider than its window loses its right end. `stops` must not be empty.
std::string windowLine(const std::vector<size_t>& stops, const std::vector<std::string>& fields) {
  std::string line(stops.front(), ' ');
  for (size_t k = 0; k < fields.size() && k + 1 < stops.size(); ++k) {
    size_t width = stops[k + 1] - stops[k];
    std::string field = fields[k].substr(0, width);
    line += std::string(width - field.size(), ' ') + field;
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

// The 13 stops make 12 windows, the 11 plain ones 10, one for each word of the matching heading.
// The year's window is three wide in both.
const std::vector<size_t> kLoanStops{8, 11, 24, 34, 44, 54, 64, 74, 84, 94, 104, 114, 124};
const std::vector<size_t> kPlainStops{18, 21, 34, 44, 54, 64, 74, 84, 94, 104, 114};

std::string withCommas(long value) {
  std::string digits = std::to_string(value);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where a multiple of three digits remains: 1234567 gets one at i = 1 and i =
    // 4, giving 1,234,567. The value must not be negative, as a minus sign would count as a digit.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

}  // namespace

std::string loanHeading() {
  return placeWords({{"YEAR", 0}, {"PREMIUM", 9}, {"@ 8.00", 19}, {"AMOUNT", 29}, {"LOAN", 40}, {"OUTLAY", 49},
                     {"C.V.", 60}, {"C.V.", 70}, {"D.B.", 80}, {"VALUE", 90}, {"VALUE", 100}, {"BENEFIT", 109}});
}

std::string plainHeading() {
  return placeWords({{"YEAR", 0}, {"PREMIUM", 9}, {"INCREASE", 18}, {"COST", 30}, {"C.V.", 40}, {"C.V.", 50},
                     {"D.B.", 60}, {"VALUE", 70}, {"VALUE", 80}, {"BENEFIT", 89}});
}

std::string loanLine(const std::vector<std::string>& fields) { return windowLine(kLoanStops, fields); }
std::string plainLine(const std::vector<std::string>& fields) { return windowLine(kPlainStops, fields); }

std::string plainRow(int year, const std::string& premium, const std::string& firstValue,
                     const std::string& secondValue, const std::string& deathBenefit) {
  return plainLine({std::to_string(year), premium, "1,000", "-200", firstValue, secondValue, deathBenefit,
                    "9,999", "9,999", "500,000"});
}

std::string plainRows(int first, int last) {
  std::string text;
  for (int y = first; y <= last; ++y) {
    // Year 2 gets 8,000, 7,800 and 500,200. When first is above last, the text stays empty.
    text += plainRow(y, "5,000", withCommas(4000L * y), withCommas(3900L * y), withCommas(500000L + 100L * y)) + "\n";
  }
  return text;
}

}  // namespace qvx::test
