// Naming and writing case files.
//
// caseFileName gives the path of "C_AUTO_C.ADV" (or ".SPD" for a split-dollar
// illustration) in the destination directory, or beside the print file, and
// first moves an earlier case file of that name aside to a name made from the
// current time in hexadecimal. writeCaseFile lays the workspace down byte for
// byte under a temporary name and puts it in place once it is on disk, never
// replacing anything; on any failure it reports it and leaves no file behind.
// An earlier case file that could not be moved aside is never replaced: the
// new one is then reported as not created. With run.verbose each earlier case
// file moved aside is named on run.err, with its new name.
//
// One run at a time writes into a directory: claimCaseDirectory takes an
// advisory lock on it for the rest of the run (waiting, with a message, while
// another run holds it) and removes what runs that died left there.
#pragma once

#include <cstdint>
#include <string>

#include "converters/core/case_record.h"
#include "converters/core/converter.h"

namespace qvx::core {

// The directory part of the case file path for a print file ("" for the
// current directory); see caseFileName.
std::string caseDirectory(const ConverterRun& run, const char* sourcePath, const char* foundName);

// Locks the case directory of this print file for the rest of the run. True
// when it had to wait for another run (which may have changed what the
// directories hold).
bool claimCaseDirectory(ConverterRun& run, const char* sourcePath, const char* foundName);

// `sourcePath` is the print file's full path, `foundName` its bare name as the
// directory search returned it.
std::string caseFileName(ConverterRun& run, const char* sourcePath, const char* foundName);

// Writes the .SPD form when run.workspace.splitDollar is set, else the .ADV
// form. True when the whole file is on disk; false when not (reported).
[[nodiscard]] bool writeCaseFile(ConverterRun& run, const std::string& path);

uint8_t computeSummaryFlags(const CaseRecord& record);

// Whether the case file that writeCaseFile would write holds a yearly row:
// a row in use whose five amounts are all 0 is left out of an .ADV file.
bool writesYearlyRows(const CaseWorkspace& ws);

}  // namespace qvx::core
