// casedump's --chart and --svg; see chart_output.h.
#include "tools/casedump/chart_output.h"

#include <cerrno>
#include <cstring>

#include "platform/host/ascii.h"
#include "platform/host/output_style.h"
#include "platform/host/visible_text.h"
#include "platform/host/whole_file.h"
#include "tools/casedump/chart_svg.h"
#include "tools/casedump/chart_text.h"

namespace qvx::casedump {

std::string chartFor(FILE* stream, const std::string& name, const core::CaseFileContents& c) {
  return formatChart(name, c, ChartStyle{host::utf8Locale(), host::colourFor(stream)});
}

bool svgArgumentsFit(const std::string& out, const std::vector<std::string>& operands, std::string& why) {
  if (out.empty()) {
    why = "--svg needs the file to write (--svg OUT FILE)";
    return false;
  }
  // Without a slash rfind gives npos, and npos + 1 is 0, so the whole of OUT is taken. Upper case
  // lets "x.adv" be refused too.
  const std::string upper = host::asciiUpper(out.substr(out.rfind('/') + 1));
  if (upper.ends_with(".ADV") || upper.ends_with(".SPD")) {
    why = "--svg " + host::nameFor(stderr, out) + ": a case file's name; the chart goes to a file of its own (--svg OUT FILE)";
    return false;
  }
  // Comes after the check of OUT, so "--svg C_AUTO_C.ADV" with OUT forgotten is told about the
  // case file's name and not about a missing FILE.
  if (operands.size() != 1) {
    why = "--svg charts one case file: give one FILE (--svg OUT FILE)";
    return false;
  }
  return true;
}

bool writeSvg(const std::string& out, const core::CaseFileContents& c, std::string& error) {
  const std::string svg = formatSvg(c);
  if (out != "-") return host::writeWholeFile(out, svg, error);
  // fwrite may only fill the buffer, so a full disk can show up as late as the flush. Both must
  // succeed, and the first failure leaves its cause in errno.
  if (std::fwrite(svg.data(), 1, svg.size(), stdout) == svg.size() && std::fflush(stdout) == 0) return true;
  error = std::strerror(errno);
  return false;
}

}  // namespace qvx::casedump
