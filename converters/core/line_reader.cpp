// The line reader; see line_reader.h.
#include "converters/core/line_reader.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/host/visible_text.h"

namespace qvx::core {

namespace {

// Bytes that the line rules treat otherwise than storing them.
bool lineRuleByte(unsigned char c) { return c == '\n' || c == '\f' || c == '\b' || c == 0; }

}  // namespace

int readReportLine(char* buffer, size_t size, PrintFile& file) {
  size_t stored = 0;  // counts what a longer buffer would hold, so the rules stay the same
  size_t room = size > 0 ? size - 1 : 0;
  bool readAny = false;
  for (;;) {
    // A run of bytes that are simply stored, taken at once.
    size_t n = 0;
    const unsigned char* run = file.file.plainBytes(n);
    size_t plain = 0;
    while (plain < n && !lineRuleByte(run[plain])) ++plain;
    if (plain > 0) {
      if (stored < room) std::memcpy(buffer + stored, run, std::min(plain, room - stored));
      stored += plain;
      readAny = true;
      file.file.consume(plain);
      continue;
    }
    int c = file.file.getByte();
    if (c < 0) break;
    readAny = true;
    if (c == '\n') break;
    if (c == '\f') {
      if (stored < room) buffer[stored] = '\f';
      ++stored;
      break;
    }
    if (c == '\b') {
      if (stored == 0) continue;
      break;
    }
    if (stored < room) buffer[stored] = c == 0 ? ' ' : static_cast<char>(c);
    ++stored;
  }
  if (size > 0) buffer[stored < room ? stored : room] = '\0';
  if (file.echo != nullptr) {
    if (readAny) {
      // A print file's printer codes would act on a terminal; shown there.
      std::fputs(host::lineFor(file.echo, size > 0 ? buffer : "").c_str(), file.echo);
      std::fputc('\n', file.echo);
    } else {
      std::fputs("<<EOF>>\n", file.echo);
    }
  }
  return readAny ? 1 : 0;
}

}  // namespace qvx::core
