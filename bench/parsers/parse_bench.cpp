// Parse-only throughput of the three report parsers: the sample print files
// of examples/print/<family>, read from memory in the converter's input mode
// and parsed as the driver parses them (a cleared workspace before each call,
// again while the parser gives 3), with no file system and no case writer.
// Reported as bytes of print text per second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "converters/core/case_record.h"
#include "converters/core/report_parser.h"
#include "converters/surv/survivorship_parser.h"
#include "converters/vantor/vantor_parser.h"
#include "converters/zeph/zeph_parser.h"

namespace {

using namespace qvx;

std::vector<std::string> samples(const char* family) {
  std::vector<std::filesystem::path> paths;
  for (const auto& e : std::filesystem::directory_iterator(std::string(QVX_SOURCE_DIR) + "/examples/print/" + family))
    if (e.path().filename().string()[0] != '.') paths.push_back(e.path());
  std::sort(paths.begin(), paths.end());
  std::vector<std::string> texts;
  for (const auto& p : paths) {
    std::string text(std::filesystem::file_size(p), '\0');
    FILE* in = std::fopen(p.c_str(), "rb");
    if (in == nullptr) continue;
    text.resize(std::fread(text.data(), 1, text.size(), in));
    std::fclose(in);
    texts.push_back(text);
  }
  return texts;
}

template <typename Parser>
void parseSamples(benchmark::State& state, const char* family, bool textMode) {
  const std::vector<std::string> texts = samples(family);
  if (texts.empty()) {
    state.SkipWithError("no sample print files");
    return;
  }
  static core::CaseRecord record;
  static core::YearArray loans, credits;
  static core::PrintFile file;
  static Parser parser;
  core::ParseContext context;
  context.workspace = core::CaseWorkspace{&record, &loans, &credits, nullptr};
  context.out = std::fopen("/dev/null", "w");
  int64_t bytes = 0;
  for (auto _ : state) {
    for (const std::string& text : texts) {
      file.file.openMemory(text.data(), text.size(), textMode);
      parser.startFile();
      core::ParseResult result;
      do {
        context.workspace.clear();
        result = parser.parseReport(context, file);
        benchmark::DoNotOptimize(record);
      } while (result == core::kConvertedMore);
      file.file.close();
      bytes += static_cast<int64_t>(text.size());
    }
  }
  state.SetBytesProcessed(bytes);
  state.counters["files"] = static_cast<double>(texts.size());
  std::fclose(context.out);
}

void parseVantor(benchmark::State& state) {
  parseSamples<vantor::VantorParser>(state, "vantor", !vantor::kVantorSettings.binaryInput);
}
void parseSurv(benchmark::State& state) {
  parseSamples<surv::SurvivorshipParser>(state, "surv", !surv::kSurvivorshipSettings.binaryInput);
}
void parseZeph(benchmark::State& state) {
  parseSamples<zeph::ZephParser>(state, "zeph", !zeph::kZephSettings.binaryInput);
}

}  // namespace

BENCHMARK(parseVantor)->Name("parse/vantor");
BENCHMARK(parseSurv)->Name("parse/surv");
BENCHMARK(parseZeph)->Name("parse/zeph");
BENCHMARK_MAIN();
