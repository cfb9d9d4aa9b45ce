// Printing a case file for people: the whole file as aligned text, or one
// brief line. The text fits 80 columns: long texts wrap under their field,
// and a table whose amounts would run past column 80 with thousands
// separators is printed without them. The heading keeps within 80 for a
// case file named as in its folder (up to 12 characters: C_AUTO_C.SPD,
// 27b25a80.ADV) with the years a converter writes (1 to 100); a longer path
// makes it longer. The file name is taken as given: the caller has made it
// fit for where it goes (visible_text.h).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "converters/core/case_reader.h"

namespace qvx::casedump {

constexpr size_t kTextWidth = 80;

std::string formatText(const std::string& name, const core::CaseFileContents& c);

// The facts of the brief line, in its order: the file name, the form, the
// number of rows, the years they cover, the face amount, the insured and
// the plan (the texts as the case file holds them, shown when printed).
struct BriefLine {
  std::string name, form, rows, years, face, insured, plan;
};
BriefLine briefLine(const std::string& name, const core::CaseFileContents& c);

// The lines in aligned columns, the plan last. With `width` (a terminal's),
// lines longer than that have their plan cut, and the insured as well when
// the plan would keep too little, each with "..." to say so; 0 keeps every
// line whole.
std::string formatBrief(const std::vector<BriefLine>& lines, size_t width = 0);

}  // namespace qvx::casedump
