// The line reader: one line at a time from a print file meant for a
// printer (lines end in line feeds, pages in form feeds), in the normalised
// form the parsers read, into a caller-owned zero-terminated buffer.
#pragma once

#include <cstddef>
#include <cstdio>

#include "platform/dos/file_reader.h"

namespace qvx::core {

// An open print file as the parsers see it. With `echo` set (the driver's
// debugEcho), every line read is echoed there, and "<<EOF>>" at the end;
// on a terminal its control characters are shown as \xNN (visible_text.h).
struct PrintFile {
  dos::DosFile file;
  FILE* echo = nullptr;
  // The C library's end-of-file indicator: a read has run into the end.
  bool atEnd() const { return file.atEnd(); }
};

// Reads one line: LF ends it (not stored); a form feed is stored and ends it;
// a backspace is dropped at the start of a line and ends it (not stored)
// otherwise; a zero byte is stored as a blank; every other byte is stored.
// Returns 1 when at least one byte was read, 0 at the end of the file. At
// most size - 1 bytes are stored: the rest of a longer line is read and
// dropped, so the next call starts at the next line.
int readReportLine(char* buffer, size_t size, PrintFile& file);
template <size_t N>
int readReportLine(char (&buffer)[N], PrintFile& file) {
  return readReportLine(buffer, N, file);
}

}  // namespace qvx::core
