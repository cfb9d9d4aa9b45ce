// The converter driver: the program that each of vantorconv, survconv and
// zephconv is, linked with one report parser and its settings.
//
// It takes "/VER" and "/DEBUG" (any letter case, anywhere on the command
// line) and up to two arguments, the source and the destination directory;
// finds the print files by the converter's patterns; opens each new one (the
// archive bit set); hands it to the parser; writes each converted
// illustration as a case file; then deletes the print file or clears its
// archive bit. Each print file is held from its open to its end
// (dos/held_file.h), so another run beside it passes it over, and it is
// tested for changes again right before the delete or the archive change.
// When an illustration was not converted it ends with a keypress prompt, so
// the agent sees the messages, and holds no lock while it waits.
//
// The driver walks the listing and drives the parser; the case files go
// through their destination (case_destination.h) in batches that share
// their syncs (case_batch.h); a watch's wake-ups are its loop's
// (watch_loop.h); everything the run says, on standard output and standard
// error, is said by its report (run_report.h).
#pragma once

#include <cstdio>

#include "converters/core/converter_settings.h"
#include "converters/core/report_parser.h"

namespace qvx::core {

// Runs the converter with argv as given to main; returns the exit status: 0
// all converted (or nothing to convert), 1 not enough memory, 2 a usage
// error or a source directory that cannot be searched, 3 something left
// undone (an illustration not converted, a case file not written, a print
// file not deleted or left for the next run), 4 a watch whose source
// directory went away. The driver's messages go to `out`; usage errors,
// notes and the summary of what was left undone go to `err`.
int runConverter(const ConverterSettings& settings, ReportParser& parser, int argc, char** argv,
                 FILE* out = stdout, FILE* err = stderr);

}  // namespace qvx::core
