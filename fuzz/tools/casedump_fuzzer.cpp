// Any bytes as a case file for casedump, and as a name or a line for a
// terminal. Besides the sanitizers' checks: no line of the text but its
// heading runs past 80 columns, nor the heading of a sound file of the years
// a converter writes under a case file's name, a brief line cut for a
// terminal ends there, and no control character survives the terminal forms.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "converters/core/case_reader.h"
#include "platform/host/visible_text.h"
#include "tools/casedump/case_damage.h"
#include "tools/casedump/case_facts.h"
#include "tools/casedump/case_json.h"
#include "tools/casedump/case_print.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

// Whether a control character (or a stray byte) is left, tabs aside when
// `tabs` allows them.
bool holdsControls(const std::string& text, bool tabs) {
  for (size_t at = 0; at < text.size();) {
    uint32_t codePoint = 0;
    size_t n = qvx::host::utf8Sequence(text, at, codePoint);
    if (n == 0) return true;
    if (qvx::host::isControlCharacter(codePoint) && !(tabs && codePoint == '\t')) return true;
    at += n;
  }
  return false;
}

size_t longestLineAfterTheFirst(const std::string& text) {
  size_t longest = 0;
  size_t at = text.find('\n');
  for (size_t end; at != std::string::npos && at + 1 < text.size(); at = end) {
    end = text.find('\n', at + 1);
    longest = std::max(longest, (end == std::string::npos ? text.size() : end) - at - 1);
  }
  return longest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string name = size % 2 == 0 ? "C_AUTO_C.ADV" : "C_AUTO_C.SPD";
  qvx::core::CaseFileContents contents;
  std::string error;
  if (qvx::core::readCaseFile(bytes, name, contents, error)) {
    const bool sound = qvx::casedump::findDamage(bytes, contents).empty();
    const std::string text = qvx::casedump::formatText(name, contents);
    check(longestLineAfterTheFirst(text) <= qvx::casedump::kTextWidth);
    const std::optional<qvx::casedump::YearSpan> years = qvx::casedump::yearSpan(contents);
    if (sound && (!years || years->last <= qvx::core::kYearRows))
      check(text.find('\n') <= qvx::casedump::kTextWidth);
    qvx::casedump::formatJson(bytes.substr(0, 64), contents);
    const qvx::casedump::BriefLine line = qvx::casedump::briefLine(name, contents);
    const std::string cut = qvx::casedump::formatBrief({line}, 80);
    check(cut == qvx::casedump::formatBrief({line}) || cut.size() <= 81);
  }
  check(!holdsControls(qvx::host::quotedName(bytes), false));
  check(!holdsControls(qvx::host::visibleLine(bytes), true));
  const std::string json = qvx::casedump::jsonName(bytes);
  for (char c : json) check(static_cast<unsigned char>(c) >= 0x20);
  return 0;
}
