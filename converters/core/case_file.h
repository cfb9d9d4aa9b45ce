// The bytes of a case file: the .ADV form (the case header, the yearly rows
// in use, and the yearly arrays when any entry of theirs counts) or the .SPD
// form (the split-dollar record with a copy of the case header), laid down
// byte for byte as the presentation software reads them. Writing never
// changes the workspace it is written from: the summary flags and each
// row's written withdrawal are worked out in copies.
#pragma once

#include <cstdint>

#include "converters/core/case_record.h"
#include "platform/dos/file_writer.h"

namespace qvx::core {

// ".SPD" when the workspace holds a split-dollar part, else ".ADV".
const char* caseExtension(const CaseWorkspace& ws);

// Writes the .SPD form when ws.splitDollar is set, else the .ADV form. False
// (errno set) when a write did not complete.
[[nodiscard]] bool writeCaseBytes(const CaseWorkspace& ws, dos::DosWriter& w);

uint8_t computeSummaryFlags(const CaseRecord& record);

// Whether the case file of the workspace holds a yearly row: a row in use
// whose five amounts are all 0 is left out of an .ADV file.
bool writesYearlyRows(const CaseWorkspace& ws);

}  // namespace qvx::core
