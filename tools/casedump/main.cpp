// casedump [--json] FILE...: prints .ADV and .SPD case files as a person would
// want to read them; --json prints the same as JSON (one object, or an array
// of objects for several files). Exit status 0 when every file was read and
// sound, 1 when some file could not be read or is damaged (each cause on
// standard error, one line naming the path), 2 for a usage error.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/host/option_reader.h"
#include "qvx/version.h"
#include "tools/casedump/case_damage.h"
#include "tools/casedump/case_load.h"
#include "tools/casedump/case_print.h"

namespace {

constexpr const char* kUsage = "usage: casedump [--json] FILE...\n";

void usage(FILE* to) {
  std::fputs(kUsage, to);
  std::fputs("Shows case files (.ADV, .SPD): header fields, summary flags, yearly rows and arrays.\n"
             "  --json     the same as JSON: an object, or an array for several files\n"
             "  --help     this text\n"
             "  --version  the package version\n"
             "Exit status 0, 1 when a file could not be read or is damaged, 2 for a usage error.\n",
             to);
}

int usageError(const std::string& message) {
  std::fprintf(stderr, "casedump: %s\n%s", message.c_str(), kUsage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  bool json = false;
  std::vector<std::string> files;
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
      case qvx::host::Argument::Kind::option:
        if (std::strcmp(arg.text, "--json") != 0)
          return usageError("unknown option \"" + std::string(arg.text) + "\" (--help lists the options)");
        json = true;
        break;
      case qvx::host::Argument::Kind::operand:
        files.push_back(arg.text);
        break;
    }
  }
  if (files.empty()) return usageError("no case file given");

  int status = 0;
  std::vector<std::string> objects;
  for (const std::string& name : files) {
    std::string bytes, error;
    qvx::core::CaseFileContents contents;
    if (!qvx::casedump::loadCaseFile(name, bytes, error) || !qvx::core::readCaseFile(bytes, name, contents, error)) {
      std::fprintf(stderr, "casedump: %s: %s\n", name.c_str(), error.c_str());
      status = 1;
      continue;
    }
    std::vector<std::string> damage = qvx::casedump::findDamage(bytes, contents);
    if (json) {
      objects.push_back(qvx::casedump::formatJson(name, contents, damage));
    } else {
      std::fputs(qvx::casedump::formatText(name, contents).c_str(), stdout);
      std::fflush(stdout);
    }
    for (const std::string& fault : damage) std::fprintf(stderr, "casedump: %s: damaged: %s\n", name.c_str(), fault.c_str());
    if (!damage.empty()) status = 1;
  }
  if (json && files.size() == 1) {
    if (!objects.empty()) std::printf("%s\n", objects[0].c_str());
  } else if (json) {
    std::printf("[");
    for (size_t i = 0; i < objects.size(); ++i) std::printf("%s%s", i ? ",\n" : "", objects[i].c_str());
    std::printf("]\n");
  }
  return status;
}
