// Builds survivorship print file text for the tests: the two table headings
// from their word positions and table lines laid out to the column windows.
// Both are typed here independently of the parser's constants, so a slip in
// either shows.
#pragma once

#include <string>
#include <vector>

namespace qvx::test {

std::string loanHeading();
std::string plainHeading();

// Each field right-aligned at the end of its window ("" leaves it blank).
std::string loanLine(const std::vector<std::string>& fields);
std::string plainLine(const std::vector<std::string>& fields);

// A plain-layout table line for year `year` with premium, first and second
// cash value and death benefit.
std::string plainRow(int year, const std::string& premium, const std::string& firstValue,
                     const std::string& secondValue, const std::string& deathBenefit);
// Plain rows for the years first..last, with figures that grow by year.
std::string plainRows(int first, int last);

}  // namespace qvx::test
