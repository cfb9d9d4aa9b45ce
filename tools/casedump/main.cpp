// casedump FILE...: prints .ADV and .SPD case files as a person would want to
// read them; --json prints the same as JSON (one object, or an array of
// objects for several files).
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/casedump/case_print.h"

namespace {

int usage() {
  std::fputs("usage: casedump [--json] FILE...\n"
             "Shows case files (.ADV, .SPD): header fields, summary flags, yearly rows and arrays.\n",
             stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  bool json = false;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--json") == 0) {
      json = true;
    } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      usage();
      return 0;
    } else {
      files.push_back(argv[i]);
    }
  }
  if (files.empty()) return usage();
  int status = 0;
  std::vector<std::string> objects;
  for (const std::string& name : files) {
    std::ifstream in(name, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "casedump: %s: %s\n", name.c_str(), std::strerror(errno));
      status = 1;
      continue;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    qvx::core::CaseFileContents contents;
    std::string error;
    if (!qvx::core::readCaseFile(bytes.str(), name, contents, error)) {
      std::fprintf(stderr, "casedump: %s: %s\n", name.c_str(), error.c_str());
      status = 1;
      continue;
    }
    if (json) {
      objects.push_back(qvx::casedump::formatJson(name, contents));
    } else {
      std::fputs(qvx::casedump::formatText(name, contents).c_str(), stdout);
    }
  }
  if (json && files.size() == 1 && objects.size() == 1) {
    std::printf("%s\n", objects[0].c_str());
  } else if (json) {
    std::printf("[");
    for (size_t i = 0; i < objects.size(); ++i) std::printf("%s%s", i ? ",\n" : "", objects[i].c_str());
    std::printf("]\n");
  }
  return status;
}
