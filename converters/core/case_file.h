// Naming and writing case files.
//
// caseFileName gives the path of "C_AUTO_C.ADV" (or ".SPD" for a split-dollar
// illustration) in the destination directory, or beside the print file, and
// first moves an earlier case file of that name aside to a name made from the
// current time in hexadecimal. writeCaseFile lays the workspace down byte for
// byte and releases the file to disk; on any failure it reports it and leaves
// no file behind.
#pragma once

#include <cstdint>

#include "converters/core/case_record.h"
#include "converters/core/converter.h"

namespace qvx::core {

// `sourcePath` is the print file's full path, `foundName` its bare name as the
// directory search returned it. The returned text is valid until the next call.
const char* caseFileName(ConverterRun& run, const char* sourcePath, const char* foundName);

// Writes the .SPD form when run.workspace.splitDollar is set, else the .ADV
// form. Returns 1 when the whole file is on disk, 0 when not (reported).
int writeCaseFile(ConverterRun& run, const char* path);

uint8_t computeSummaryFlags(const CaseRecord& record);

}  // namespace qvx::core
