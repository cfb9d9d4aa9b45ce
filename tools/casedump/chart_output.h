// casedump's --chart and --svg as the command gives them: the chart in the
// form the output can show, the SVG file whole or not at all, and the
// arguments --svg takes.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "converters/core/case_reader.h"

namespace qvx::casedump {

// The charts for `stream`: braille in a UTF-8 locale, else ASCII; colour
// only on a terminal, and never when the user has refused it (NO_COLOR).
std::string chartFor(FILE* stream, const std::string& name, const core::CaseFileContents& c);

// Whether `casedump --svg OUT FILE` names one FILE, and an OUT that is not
// a case file's name (a chart put in place of a case file would lose it);
// false with the usage error's text.
bool svgArgumentsFit(const std::string& out, const std::vector<std::string>& operands, std::string& why);

// The SVG of `c` at `out` ("-": standard output); false with the cause.
bool writeSvg(const std::string& out, const core::CaseFileContents& c, std::string& error);

}  // namespace qvx::casedump
