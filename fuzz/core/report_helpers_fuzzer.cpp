// Any bytes as a print file: the line reader with small and normal buffers,
// the text clean-ups, number reading and the formatted scans the parsers use,
// and the case reader on the same bytes. Nothing may read or write out of
// bounds; the sanitizers and the guard bytes check that.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "converters/core/case_reader.h"
#include "converters/core/formatted_scan.h"
#include "converters/core/line_reader.h"
#include "converters/core/report_text.h"

using namespace qvx::core;

namespace {

void exerciseLine(char* line) {
  char copy[300];
  std::strncpy(copy, line, sizeof copy - 1);
  copy[sizeof copy - 1] = '\0';
  isBlankLine(copy);
  collapseBlanks(trimText(copy));
  stripChars(copy, " ,");
  roundToWhole(readNumber(copy) * 1000);

  char name[36] = {}, word[8] = {}, risk[11] = {}, mode[12] = {};
  int16_t a = 0, y = 0;
  Int32LE v[6]{};
  double rate = 0;
  scanFormatted(line, "%*14c%30c INITIAL DEATH BENEFIT: %s", {into(name), into(mode)});
  scanFormatted(line, "%s AGE %d%*1c%10c SINGLE PREMIUM %s", {into(word), into(a), into(risk), into(mode)});
  scanFormatted(line, " INTEREST OF %lf%%", {into(rate)});
  scanFormatted(line, "%d %d %ld %ld %*ld %ld %ld %ld",
                {into(a), into(y), into(v[0]), into(v[1]), into(v[2]), into(v[3]), into(v[4])});
  scanFormatted(line, "%*d %*s %s", {into(word)});
  roundToWhole(rate * 1000);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (size_t bufferSize : {size_t{1}, size_t{7}, size_t{256}}) {
    PrintFile file;
    file.file.openMemory(data, size, bufferSize != 7);
    char* buffer = static_cast<char*>(std::malloc(bufferSize));
    while (readReportLine(buffer, bufferSize, file) == 1) {
      if (bufferSize == 256) exerciseLine(buffer);
    }
    std::free(buffer);
  }
  CaseFileContents contents;
  std::string error;
  readCaseFile(std::string(reinterpret_cast<const char*>(data), size), size % 2 ? "x.SPD" : "x.ADV", contents, error);
  return 0;
}
