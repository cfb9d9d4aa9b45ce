// The environment's word on UTF-8 and colour; see output_style.h.
#include "platform/host/output_style.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <string>

#include "platform/host/visible_text.h"

namespace qvx::host {

bool utf8Locale() {
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  const std::string kept = current != nullptr ? current : "C";
  // A locale that is not installed leaves the C locale, whose set is ASCII.
  const bool utf8 = std::setlocale(LC_CTYPE, "") != nullptr && std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  std::setlocale(LC_CTYPE, kept.c_str());
  return utf8;
}

bool colourRefused() {
  const char* noColor = std::getenv("NO_COLOR");
  const char* term = std::getenv("TERM");
  return (noColor != nullptr && noColor[0] != '\0') || (term != nullptr && std::strcmp(term, "dumb") == 0);
}

bool colourFor(FILE* stream) { return isTerminal(stream) && !colourRefused(); }

}  // namespace qvx::host
