// casedump [--json | --brief | --chart] FILE...: prints .ADV and .SPD case
// files as a person would want to read them; --brief one line per case
// file; --json the same facts as JSON (one object for one FILE, else an
// array); --chart the yearly rows as line charts. casedump --svg OUT FILE
// writes the chart of one case file as an SVG file. "-" reads one case file
// from standard input; a directory stands for the case files in it. Exit
// status 0 when every file was read and sound, 1 when some file could not
// be read or is damaged, or the SVG file could not be written (each cause on
// standard error, one line naming the path), 2 for a usage error.
//
// Names go to a terminal with their control characters quoted, as ls does;
// to a pipe or a file as they are.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/host/ascii.h"
#include "platform/host/file_kind.h"
#include "platform/host/host_entry.h"
#include "platform/host/option_reader.h"
#include "platform/host/terminal_width.h"
#include "platform/host/visible_text.h"
#include "qvx/version.h"
#include "tools/casedump/case_damage.h"
#include "tools/casedump/case_json.h"
#include "tools/casedump/case_load.h"
#include "tools/casedump/case_print.h"
#include "tools/casedump/chart_output.h"

namespace {

using qvx::host::nameFor;

constexpr const char* kUsage =
    "Usage: casedump [--json | --brief | --chart] FILE...\n"
    "       casedump --svg OUT FILE\n";
constexpr const char* kStandardInput = "(standard input)";

void usage(FILE* to) {
  std::fputs(kUsage, to);
  std::fputs("Shows case files (.ADV, .SPD): the header's fields with the meaning of each\n"
             "code, the summary flags, the yearly rows and arrays. FILE - reads one case file\n"
             "from standard input; a directory stands for the case files in it (*.ADV, *.SPD).\n"
             "  --brief     one line per case file: its name, form, rows, the years they\n"
             "              cover, face amount, insured and plan\n"
             "  --json      the same facts as JSON: an object, or an array for several files\n"
             "  --chart     the yearly rows as line charts of 80x24: the cash value, death\n"
             "              benefit and account value; an .SPD's two tables each in one\n"
             "  --svg OUT   the same chart of one FILE written to OUT as an SVG file (- for\n"
             "              standard output), whole or not at all\n"
             "  -h, --help  this text\n"
             "  --version   the package version\n"
             "Exit status 0, 1 when a file could not be read or is damaged or OUT could not\n"
             "be written, 2 for a usage error.\n",
             to);
}

int usageError(const std::string& message) { return qvx::host::usageError("casedump", message); }

void fault(const std::string& name, const std::string& cause) {
  std::fprintf(stderr, "casedump: %s: %s\n", nameFor(stderr, name).c_str(), cause.c_str());
}

// One case file to show: a path, or standard input.
struct Item {
  std::string path;  // empty for standard input
  bool standardInput = false;
  std::string shown() const { return standardInput ? kStandardInput : path; }
  std::string forJson() const { return standardInput ? "-" : path; }
};

bool isCaseFileName(const std::string& name) {
  const std::string upper = qvx::host::asciiUpper(name);
  return upper.size() > 4 && (upper.ends_with(".ADV") || upper.ends_with(".SPD"));
}

// The case files directly in `dir`, by name in byte order; false with the
// cause reported when the directory cannot be read or holds none.
bool caseFilesIn(const std::string& dir, std::vector<Item>& items) {
  std::vector<std::string> names;
  const bool listed = qvx::host::forEachName(qvx::host::HostEntry(nullptr, dir), [&](const char* name) {
    if (isCaseFileName(name)) names.push_back(name);
  });
  if (!listed) {
    fault(dir, std::strerror(errno));
    return false;
  }
  if (names.empty()) {
    fault(dir, "a directory with no case files (*.ADV, *.SPD) in it");
    return false;
  }
  std::sort(names.begin(), names.end());
  const std::string prefix = dir.ends_with('/') ? dir : dir + "/";
  for (const std::string& name : names) items.push_back(Item{prefix + name, false});
  return true;
}

bool isDirectory(const std::string& path) {
  qvx::host::FileKind kind{};
  return qvx::host::fileKindAt(path, kind) && kind == qvx::host::FileKind::directory;
}

// 0 (no width) for a pipe or a file; a terminal that tells none gets the
// text's own width.
size_t briefWidth() {
  if (!qvx::host::isTerminal(stdout)) return 0;
  const size_t columns = qvx::host::terminalColumns(stdout);
  return columns > 0 ? columns : qvx::casedump::kTextWidth;
}

}  // namespace

int main(int argc, char** argv) {
  bool json = false, brief = false, chart = false, standardInput = false;
  const char* svg = nullptr;  // OUT
  std::vector<std::string> forms;  // the options that choose a form, as given
  std::vector<std::string> operands;
  qvx::host::OptionReader reader(argc, argv);
  qvx::host::Argument arg{};
  while (reader.next(arg)) {
    switch (arg.kind) {
      case qvx::host::Argument::Kind::help:
        usage(stdout);
        return 0;
      case qvx::host::Argument::Kind::version:
        qvx::printVersion("casedump");
        return 0;
      case qvx::host::Argument::Kind::option: {
        std::string form = arg.text;
        if (std::strcmp(arg.text, "--json") == 0) {
          json = true;
        } else if (std::strcmp(arg.text, "--brief") == 0) {
          brief = true;
        } else if (std::strcmp(arg.text, "--chart") == 0) {
          chart = true;
        } else if (std::strcmp(arg.text, "--svg") == 0 || std::strncmp(arg.text, "--svg=", 6) == 0) {
          // OUT is the next argument whatever it looks like, as getopt takes it.
          form = "--svg";
          if (svg != nullptr) return usageError("--svg given more than once (a chart goes to one OUT)");
          if (arg.text[5] == '=') {
            svg = arg.text + 6;
          } else if (arg.index + 1 < argc) {
            svg = argv[arg.index + 1];
            reader.skip(1);
          } else {
            return usageError("--svg needs the file to write (--svg OUT FILE)");
          }
        } else {
          return usageError("unknown option \"" + nameFor(stderr, arg.text) + "\"");
        }
        if (std::find(forms.begin(), forms.end(), form) == forms.end()) forms.push_back(form);
        break;
      }
      case qvx::host::Argument::Kind::operand:
        // "-" is standard input, after "--" too, as for other commands; a
        // file of that name is "./-".
        if (std::strcmp(arg.text, "-") == 0) {
          if (standardInput) return usageError("- (standard input) given more than once");
          standardInput = true;
        }
        operands.push_back(arg.text);
        break;
    }
  }
  if (operands.empty()) return usageError("no case file given");
  if (json && brief) return usageError("--json and --brief do not go together (the JSON holds every fact)");
  if (forms.size() > 1) return usageError(forms[0] + " and " + forms[1] + " do not go together (one form at a time)");
  if (svg != nullptr) {
    std::string why;
    if (!qvx::casedump::svgArgumentsFit(svg, operands, why)) return usageError(why);
    if (isDirectory(operands[0])) return usageError("--svg charts one case file: " + nameFor(stderr, operands[0]) + " is a directory");
  }

  int status = 0;
  std::vector<Item> items;
  for (const std::string& operand : operands) {
    if (operand == "-") {
      items.push_back(Item{"", true});
    } else if (isDirectory(operand)) {
      if (!caseFilesIn(operand, items)) status = 1;
    } else {
      items.push_back(Item{operand, false});
    }
  }
  const bool oneObject = operands.size() == 1 && items.size() == 1 && !isDirectory(operands[0]);

  std::vector<std::string> objects;
  std::vector<qvx::casedump::BriefLine> briefLines;
  size_t charted = 0;
  for (const Item& item : items) {
    std::string bytes, error;
    qvx::core::CaseFileContents contents;
    const bool loaded = item.standardInput ? qvx::casedump::loadStandardInput(bytes, error)
                                           : qvx::casedump::loadCaseFile(item.path, bytes, error);
    if (!loaded || !qvx::core::readCaseFile(bytes, item.path, contents, error)) {
      fault(item.shown(), error);
      status = 1;
      continue;
    }
    std::vector<std::string> damage = qvx::casedump::findDamage(bytes, contents);
    if (svg != nullptr) {
      // Nothing is made of a damaged file.
      for (const std::string& d : damage) fault(item.shown(), "damaged: " + d);
      if (!damage.empty() || !qvx::casedump::writeSvg(svg, contents, error)) {
        fault(svg, damage.empty() ? error : "not written, as the case file is damaged");
        status = 1;
      }
      continue;
    }
    if (chart) {
      if (charted++ > 0) std::fputs("\n", stdout);
      std::fputs(qvx::casedump::chartFor(stdout, nameFor(stdout, item.shown()), contents).c_str(), stdout);
      std::fflush(stdout);
    } else if (json) {
      objects.push_back(qvx::casedump::formatJson(item.forJson(), contents, damage));
    } else if (brief) {
      briefLines.push_back(qvx::casedump::briefLine(nameFor(stdout, item.shown()), contents));
    } else {
      std::fputs(qvx::casedump::formatText(nameFor(stdout, item.shown()), contents).c_str(), stdout);
      std::fflush(stdout);
    }
    for (const std::string& d : damage) fault(item.shown(), "damaged: " + d);
    if (!damage.empty()) status = 1;
  }
  if (brief) {
    std::fputs(qvx::casedump::formatBrief(briefLines, briefWidth()).c_str(), stdout);
  } else if (json && oneObject) {
    if (!objects.empty()) std::printf("%s\n", objects[0].c_str());
  } else if (json) {
    std::printf("[");
    for (size_t i = 0; i < objects.size(); ++i) std::printf("%s%s", i ? ",\n" : "", objects[i].c_str());
    std::printf("]\n");
  }
  return status;
}
