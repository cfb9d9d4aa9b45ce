// A case file's charts as one standalone SVG document, for a browser or a
// printout: the same series and scaling as on a terminal (chart_series.h,
// chart_scale.h), an .SPD's two charts one above the other. Nothing in it is
// fetched or run: no script, no style sheet, no image, no link.
//
// For screen readers the document's <title> names the insured, the plan
// and the years, and its <desc> tells each series' first, last and highest
// value. For programs each series is one polyline with one point per
// yearly row, named by data-series (the field's name, as in the JSON), and
// each tick label carries its amount (data-value) or its year (data-year).
// The case file's texts are in the PC character set and are written as the
// characters it shows.
#pragma once

#include <string>

#include "converters/core/case_reader.h"

namespace qvx::casedump {

std::string formatSvg(const core::CaseFileContents& c);

}  // namespace qvx::casedump
