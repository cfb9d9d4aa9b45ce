// The three converters killed at random moments while they work, and
// started again until their sources are empty: every illustration must end
// in a case file (a second one after a kill is allowed), and every case file
// must be whole and one illustration's own. Once with one run at a time,
// once with two runs at once on the same source and destination, once with
// two runs at once on the same source into two destinations. A run killed
// while it deletes a print file leaves it under a hidden name, which the
// next run gives back: a source that never empties (a print file lost from
// sight) fails the test rather than keeping it running.
//
// The kill moments come from a seed (QVX_KILL_SEED, or a fixed one), which
// a failure names, so a failure replays the same moments; the program's own
// speed still varies from run to run.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "tests/support/converter_check.h"
#include "tests/support/test_support.h"

namespace qvx::test {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kFilesPerKind = 100;

struct Sample {
  const char* file;
  const char* name;  // the insured's name as the report prints it
};

struct Kind {
  const char* program;
  const char* family;
  std::vector<Sample> samples;
  // The print file name for number i, to the converter's patterns.
  std::string (*printName)(const Sample&, int);
};

std::string fourDigits(int i) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%04d", i);
  return digits;
}

const Kind kKinds[] = {
    {"vantorconv",
     "vantor",
     {{"WPSP0001", "MARGARET A HOLLOWAY"},
      {"WPSP0002", "HAROLD T VANDERMEER"},
      {"WPUL0001", "ROBERT J KESSLER"},
      {"WPUL0002", "ELLEN M CASTELLANO"},
      {"WPUL0003", "WALTER P BRANDT"},
      {"WPUL0004", "SUSAN K OYELARAN"}},
     [](const Sample& s, int i) { return std::string(s.file, 4) + fourDigits(i); }},
    {"survconv",
     "surv",
     {{"WL0001.TXT", "JOHN A. MCDONALD"}, {"WL0002.TXT", "ROBERT J. O'NEIL-SMITH"}},
     [](const Sample&, int i) { return "WL" + fourDigits(i) + ".TXT"; }},
    {"zephconv",
     "zeph",
     {{"ZEPHEB04.TXT", "Angela F. Marchetti"},
      {"ZEPHSD03.TXT", "Harold T. Brennan"},
      {"ZEPHSD05.TXT", "Michael J. Oyelaran"},
      {"ZEPHUL02.TXT", "Catherine M. Delacroix"},
      {"ZEPHWL01.TXT", "Robert J. Sample"}},
     [](const Sample&, int i) { return "ZP" + fourDigits(i) + ".TXT"; }},
};

// The sample with the insured's name made unique (its last four letters
// become the number), so every print file gives case files of its own.
std::string uniquePrintFile(const Kind& kind, const Sample& sample, int i) {
  std::string text = samplePrintFile(kind.family, sample.file);
  std::string name = sample.name;
  std::string unique = name.substr(0, name.size() - 4) + fourDigits(i);
  size_t found = 0;
  for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + unique.size())) {
    text.replace(at, name.size(), unique);
    ++found;
  }
  EXPECT_GT(found, 0u) << sample.file << " does not print " << name;
  return text;
}

class KillTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* replay = std::getenv("QVX_KILL_SEED");
    seed = replay != nullptr && replay[0] != '\0' ? static_cast<uint32_t>(std::strtoul(replay, nullptr, 10)) : 1994;
    random.seed(seed);
    root.mkdir("cases");
    root.mkdir("cases2");
    root.mkdir("state");
    options.env["XDG_STATE_HOME"] = root.file("state");
    for (const Kind& kind : kKinds) {
      std::string source = std::string("in-") + kind.family;
      root.mkdir(source);
      root.mkdir(std::string("reference-in-") + kind.family);
      root.mkdir(std::string("reference-") + kind.family);
      for (int i = 0; i < kFilesPerKind; ++i) {
        const Sample& sample = kind.samples[static_cast<size_t>(i) % kind.samples.size()];
        std::string text = uniquePrintFile(kind, sample, i);
        root.write(source + "/" + kind.printName(sample, i), text);
        root.write(std::string("reference-in-") + kind.family + "/" + kind.printName(sample, i), text);
      }
    }
  }

  // The case files of an undisturbed run of each converter, and how long
  // the run took (the kill moments are drawn from that span).
  void convertReferences() {
    for (const Kind& kind : kKinds) {
      Clock::time_point start = Clock::now();
      RunResult r = run(binPath(kind.program), {root.file(std::string("reference-in-") + kind.family),
                                                root.file(std::string("reference-") + kind.family) + "/"},
                        options);
      span[kind.program] = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
      ASSERT_EQ(r.exitCode, 0) << kind.program << ": " << r.out;
      for (const std::string& name : root.list(std::string("reference-") + kind.family))
        expected.insert(root.read(std::string("reference-") + kind.family + "/" + name));
    }
    size_t caseFiles = 0;
    for (const Kind& kind : kKinds) caseFiles += root.list(std::string("reference-") + kind.family).size();
    ASSERT_EQ(expected.size(), caseFiles) << "the print files must give distinct case files";
  }

  // Within the first fifth of an undisturbed run: several kills for each
  // kind, at start-up too.
  Clock::time_point killMoment(const Kind& kind) {
    std::uniform_int_distribution<int64_t> pick(0, span[kind.program].count() / 5 + 5);
    return Clock::now() + std::chrono::milliseconds(pick(random));
  }

  Background* start(const Kind& kind, const std::string& destination) {
    ++starts;
    return new Background(binPath(kind.program),
                          {root.file(std::string("in-") + kind.family), root.file(destination) + "/"}, options);
  }

  // Runs one converter of the kind per destination at once, each killed at
  // a moment of its own and started again, until the source is empty and
  // none runs.
  void convertUnderKills(const Kind& kind, const std::vector<std::string>& destinations) {
    std::string source = std::string("in-") + kind.family;
    std::vector<std::unique_ptr<Background>> runs(destinations.size());
    std::vector<Clock::time_point> kills(runs.size());
    int finishing = 0;  // starts without a kill
    for (;;) {
      bool anyRunning = false;
      for (size_t i = 0; i < runs.size(); ++i) {
        if (runs[i] && runs[i]->running()) {
          anyRunning = true;
          if (Clock::now() >= kills[i]) {
            runs[i]->kill();
            runs[i]->wait();
            kills[i] = Clock::time_point::max();
            ++killed;
            for (const std::string& name : root.list(source)) claimsLeft += name.find("~qvxdel") != std::string::npos;
          }
          continue;
        }
        std::vector<std::string> left = root.list(source);
        if (left.empty()) continue;
        // Past a few hundred starts, let them finish so the test ends; a
        // handful of undisturbed runs must then empty the source.
        if (starts >= 400 && ++finishing > 10) {
          ADD_FAILURE() << kind.program << ": undisturbed runs leave " << left.size() << " entries, the first "
                        << left[0];
          return;
        }
        runs[i].reset(start(kind, destinations[i]));
        kills[i] = starts < 400 ? killMoment(kind) : Clock::time_point::max();
        anyRunning = true;
      }
      if (!anyRunning) break;
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    // The next run that writes into a destination removes what a killed
    // run left there: one more print file for each, converted undisturbed.
    std::set<std::string> each(destinations.begin(), destinations.end());
    for (const std::string& destination : each) {
      const Sample& sample = kind.samples[0];
      root.write(source + "/" + kind.printName(sample, 0), uniquePrintFile(kind, sample, 0));
      std::unique_ptr<Background> last(start(kind, destination));
      RunResult r = last->wait();
      EXPECT_EQ(r.exitCode, 0) << kind.program << " into " << destination << ": " << r.out << r.err;
    }
  }

  void expectEveryIllustrationWholeInACaseFile() {
    std::set<std::string> found;
    for (const char* dir : {"cases", "cases2"}) {
      for (const std::string& name : root.list(dir)) {
        EXPECT_NE(name[0], '.') << "a temporary file is left: " << name;
        std::string bytes = root.read(std::string(dir) + "/" + name);
        EXPECT_EQ(expected.count(bytes), 1u) << name << " (" << bytes.size()
                                             << " bytes) is not the whole case file of one illustration";
        found.insert(bytes);
      }
    }
    size_t lost = 0;
    for (const std::string& bytes : expected) lost += found.count(bytes) == 0 ? 1u : 0u;
    EXPECT_EQ(lost, 0u) << "illustrations without a case file";
  }

  TempDir root;
  RunOptions options;
  uint32_t seed = 0;
  std::mt19937 random;
  std::map<std::string, std::chrono::milliseconds> span;
  std::set<std::string> expected;
  int starts = 0;
  int killed = 0;
  int claimsLeft = 0;  // kills that left a print file under its hidden name
};

TEST_F(KillTest, OneRunAtATime) {
  SCOPED_TRACE("QVX_KILL_SEED=" + std::to_string(seed));
  ASSERT_NO_FATAL_FAILURE(convertReferences());
  for (const Kind& kind : kKinds) convertUnderKills(kind, {"cases"});
  expectEveryIllustrationWholeInACaseFile();
  RecordProperty("starts", starts);
  RecordProperty("killed", killed);
  RecordProperty("claimsLeft", claimsLeft);
  EXPECT_GT(killed, 0);
}

TEST_F(KillTest, TwoRunsAtOnceOnOneSourceAndDestination) {
  SCOPED_TRACE("QVX_KILL_SEED=" + std::to_string(seed));
  ASSERT_NO_FATAL_FAILURE(convertReferences());
  for (const Kind& kind : kKinds) convertUnderKills(kind, {"cases", "cases"});
  expectEveryIllustrationWholeInACaseFile();
  RecordProperty("starts", starts);
  RecordProperty("killed", killed);
  RecordProperty("claimsLeft", claimsLeft);
  EXPECT_GT(killed, 0);
}

TEST_F(KillTest, TwoRunsAtOnceOnOneSourceIntoTwoDestinations) {
  SCOPED_TRACE("QVX_KILL_SEED=" + std::to_string(seed));
  ASSERT_NO_FATAL_FAILURE(convertReferences());
  for (const Kind& kind : kKinds) convertUnderKills(kind, {"cases", "cases2"});
  expectEveryIllustrationWholeInACaseFile();
  RecordProperty("starts", starts);
  RecordProperty("killed", killed);
  RecordProperty("claimsLeft", claimsLeft);
  EXPECT_GT(killed, 0);
}

}  // namespace
}  // namespace qvx::test
