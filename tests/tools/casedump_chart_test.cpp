// casedump --chart and --svg end to end: the charts of the converters' case
// files within 80x24 in a UTF-8 locale and in plain ASCII, on a terminal in
// colour and nowhere else; their SVG well-formed, drawn by a renderer, its
// lines following the values row by row; and an SVG file written whole or
// not at all, never in place of what is not a regular file of the user's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "converters/core/case_record.h"
#include "tests/support/test_support.h"
#include "tests/support/tmux_session.h"
#include "tests/tools/converted_samples.h"
#include "tools/casedump/case_facts.h"

namespace qvx::test {
namespace {

RunResult casedump(const std::vector<std::string>& args, RunOptions options = {}) {
  options.timeoutSeconds = 10;
  return run(binPath("casedump"), args, options);
}

RunOptions inLocale(const char* lang) {
  RunOptions options;
  options.env = {{"LANG", lang}};
  options.unsetEnv = {"LC_ALL", "LC_CTYPE", "NO_COLOR"};
  return options;
}

// Every number that follows "key": in compact JSON, in order.
std::vector<long long> jsonNumbers(const std::string& json, const std::string& key) {
  std::vector<long long> numbers;
  const std::string token = "\"" + key + "\":";
  for (size_t at = json.find(token); at != std::string::npos; at = json.find(token, at + 1))
    numbers.push_back(std::atoll(json.c_str() + at + token.size()));
  return numbers;
}

bool installed(const std::string& program) {
  return run("/bin/sh", {"-c", "command -v " + program}).exitCode == 0;
}

// Each case file named as in its folder: one chart (two for an .SPD) of at
// most 24 lines of 80 columns, its years from the first to the last row,
// its legend naming the series; braille in UTF-8, plain ASCII in C, and no
// escape into a pipe.
TEST_F(ConvertedSamples, ChartsFitEightyByTwentyFourInEveryLocale) {
  for (const char* lang : {"C.UTF-8", "C"}) {
    for (const std::string& file : caseFiles_) {
      SCOPED_TRACE(file + " in " + lang);
      RunOptions options = inLocale(lang);
      options.cwd = file.substr(0, file.rfind('/'));
      const std::string name = file.substr(file.rfind('/') + 1);
      RunResult r = casedump({"--chart", name}, options);
      EXPECT_EQ(r.exitCode, 0);
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
      const bool spd = name.ends_with(".SPD");
      const std::vector<long long> years = jsonNumbers(casedump({"--json", file}).out, "year");
      ASSERT_FALSE(years.empty());
      const std::vector<std::vector<std::string>> charts = paragraphs(r.out);
      ASSERT_EQ(charts.size(), spd ? 2u : 1u) << r.out;
      for (size_t i = 0; i < charts.size(); ++i) {
        const std::vector<std::string>& chart = charts[i];
        EXPECT_LE(chart.size(), 24u);
        for (const std::string& line : chart) EXPECT_LE(casedump::displayWidth(line), 80u) << line;
        EXPECT_TRUE(chart.front().starts_with(name + (spd ? i == 0 ? ", first yearly table: " : ", second yearly table: " : ": ")))
            << chart.front();
        const std::string& yearLine = chart[chart.size() - 2];
        EXPECT_EQ(yearLine.substr(yearLine.find_first_not_of(' ')).find(std::to_string(years.front()) + " "), 0u)
            << yearLine;
        EXPECT_TRUE(yearLine.ends_with(" " + std::to_string(years.back()))) << yearLine;
        const std::string& legend = chart.back();
        for (const char* series : spd   ? i == 0 ? std::vector<const char*>{"Equity", "Benefit"}
                                                 : std::vector<const char*>{"Receivable A", "Receivable B"}
                                  : std::vector<const char*>{"Cash value", "Death benefit"})
          EXPECT_NE(legend.find(series), std::string::npos) << legend;
      }
      if (lang[1] == '.') {
        EXPECT_NE(r.out.find("\xe2\xa3"), std::string::npos) << "braille dots";
      } else {
        for (char c : r.out) ASSERT_TRUE(c == '\n' || (c >= ' ' && c < 127)) << r.out;
      }
    }
  }
}

// The SVG of every case file: well-formed, drawn by a renderer, named for
// screen readers, and each series one polyline whose points follow the
// file's values row by row on the scale its tick labels give.
TEST_F(ConvertedSamples, SvgIsWellFormedRendersAndFollowsTheValues) {
  if (!installed("xmllint") || !installed("rsvg-convert"))
    GTEST_SKIP() << "xmllint or rsvg-convert is missing (libxml2-utils, librsvg2-bin): the SVG check is skipped";
  for (const std::string& file : caseFiles_) {
    SCOPED_TRACE(file);
    const std::string out = dir_->file("chart.svg");
    RunResult r = casedump({"--svg", out, file});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out + r.err, "");
    EXPECT_EQ(run("/bin/sh", {"-c", "xmllint --noout \"$0\"", out}).exitCode, 0);
    RunResult png = run("/bin/sh", {"-c", "rsvg-convert \"$0\" | head -c 8", out});
    EXPECT_EQ(png.out, "\x89PNG\r\n\x1a\n");
    const std::string svg = readFile(out);
    const std::string json = casedump({"--json", file}).out;
    const std::vector<long long> years = jsonNumbers(json, "year");
    std::string insured = json.substr(json.find("\"insuredName\":\"") + 15);
    insured.erase(insured.find('"'));
    for (size_t amp = insured.find('&'); amp != std::string::npos; amp = insured.find('&', amp + 1))
      insured.insert(amp + 1, "amp;");
    EXPECT_NE(svg.find("<title id=\"title\">" + insured + ", "), std::string::npos) << insured;
    EXPECT_NE(svg.find(", years 1 to " + std::to_string(years.back()) + "</title>"), std::string::npos);
    EXPECT_NE(svg.find("<desc id=\"desc\">Line chart of the illustration for "), std::string::npos);

    // Each panel holds its own value axis and lines.
    size_t polylines = 0;
    const std::string panelStart = "<g transform=\"translate(";
    for (size_t at = svg.find(panelStart); at != std::string::npos;) {
      const size_t next = svg.find(panelStart, at + 1);
      const std::string panel = svg.substr(at, next == std::string::npos ? std::string::npos : next - at);
      at = next;
      // The scale from the lowest and the highest tick: y from the amount.
      std::vector<std::pair<double, double>> ticks;  // amount, y
      for (size_t t = panel.find("data-value=\""); t != std::string::npos; t = panel.find("data-value=\"", t + 1)) {
        const size_t y = panel.rfind(" y=\"", t);
        ticks.emplace_back(std::atof(panel.c_str() + t + 12), std::atof(panel.c_str() + y + 4));
      }
      ASSERT_GE(ticks.size(), 2u);
      const auto [v0, y0] = ticks.front();
      const auto [v1, y1] = ticks.back();
      for (size_t p = panel.find("<polyline"); p != std::string::npos; p = panel.find("<polyline", p + 1)) {
        ++polylines;
        const size_t keyAt = panel.find("data-series=\"", p) + 13;
        const std::string key = panel.substr(keyAt, panel.find('"', keyAt) - keyAt);
        SCOPED_TRACE(key);
        const std::vector<long long> values = jsonNumbers(json, key);
        ASSERT_EQ(values.size(), years.size());
        const size_t pointsAt = panel.find("points=\"", p) + 8;
        const std::string points = panel.substr(pointsAt, panel.find('"', pointsAt) - pointsAt);
        std::vector<std::pair<double, double>> xy;
        for (size_t q = 0; q < points.size(); q = points.find(' ', q) + 1) {
          xy.emplace_back(std::atof(points.c_str() + q), std::atof(points.c_str() + points.find(',', q) + 1));
          if (points.find(' ', q) == std::string::npos) break;
        }
        ASSERT_EQ(xy.size(), values.size()) << "one point a row";
        const double spacing = xy.size() > 1 ? (xy.back().first - xy.front().first) / double(xy.size() - 1) : 0;
        for (size_t i = 0; i < xy.size(); ++i) {
          EXPECT_NEAR(xy[i].second, y0 + (double(values[i]) - v0) * (y1 - y0) / (v1 - v0), 0.11) << "row " << i;
          EXPECT_NEAR(xy[i].first, xy.front().first + double(i) * spacing, 0.11) << "row " << i;
        }
      }
    }
    EXPECT_EQ(polylines, file.ends_with(".SPD") ? 4u : svg.find("\"accountValue\"") != std::string::npos ? 3u : 2u);
  }
}

// An .ADV of `rows` rows, the first of year `firstYear`, the cash value
// growing by `growth` a year under a level death benefit.
std::string advFile(int rows, int16_t firstYear = 1, int32_t growth = 1000) {
  core::CaseHeader header{};
  std::strcpy(header.insuredName, "JANE Q AGENT");
  std::string bytes = bytesOf(header);
  for (int i = 0; i < rows; ++i) {
    core::YearRow r{};
    r.year = static_cast<int16_t>(firstYear + i);
    r.cashValue = growth * i;
    r.deathBenefit = 100000;
    bytes += bytesOf(r);
  }
  return bytes;
}

TEST(CasedumpChart, UsageErrors) {
  TempDir dir;
  dir.write("C_AUTO_C.ADV", advFile(3));
  dir.mkdir("cases");
  const std::string file = dir.file("C_AUTO_C.ADV");
  struct Case {
    std::vector<std::string> args;
    std::string err;  // the first line
  } cases[] = {
      {{"--svg"}, "casedump: --svg needs the file to write (--svg OUT FILE)"},
      {{"--svg=", file}, "casedump: --svg needs the file to write (--svg OUT FILE)"},
      {{"--svg", "chart.svg"}, "casedump: no case file given"},
      {{"--svg", "chart.svg", file, file}, "casedump: --svg charts one case file: give one FILE (--svg OUT FILE)"},
      {{"--svg", dir.file("cases")}, "casedump: no case file given"},
      {{"--svg", "chart.svg", dir.file("cases")}, "casedump: --svg charts one case file: " + dir.file("cases") +
                                                       " is a directory"},
      // The case file itself, or another, is never taken for OUT.
      {{"--svg", file, file}, "casedump: --svg " + file +
                                  ": a case file's name; the chart goes to a file of its own (--svg OUT FILE)"},
      {{"--svg=27b25a80.spd", file}, "casedump: --svg 27b25a80.spd: a case file's name; the chart goes to a file of "
                                     "its own (--svg OUT FILE)"},
      {{"--svg", "a.svg", "--svg=b.svg", file}, "casedump: --svg given more than once (a chart goes to one OUT)"},
      {{"--chart", "--svg", "a.svg", file}, "casedump: --chart and --svg do not go together (one form at a time)"},
      {{"--brief", "--chart", file}, "casedump: --brief and --chart do not go together (one form at a time)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    RunOptions options;
    options.cwd = dir.path();
    RunResult r = casedump(c.args, options);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(firstLine(r.err), c.err);
  }
  EXPECT_EQ(dir.list(), (std::vector<std::string>{"C_AUTO_C.ADV", "cases"})) << "nothing written";
  EXPECT_EQ(readFile(file), advFile(3));
}

// OUT is replaced whole or not at all, only when it is a regular file of
// the user's; nothing is made from a case file that is damaged or cannot
// be read.
TEST(CasedumpChart, TheSvgFileIsWrittenWholeOrNotAtAll) {
  TempDir dir;
  dir.write("C_AUTO_C.ADV", advFile(30));
  dir.write("DAMAGED.ADV", advFile(3, 0));
  dir.write("ODD.ADV", std::string(161, 'x'));
  const std::string file = dir.file("C_AUTO_C.ADV");
  const std::string svg = casedump({"--svg", "-", file}).out;
  ASSERT_TRUE(svg.starts_with("<?xml ")) << svg;
  struct Case {
    const char* what;
    std::function<void()> prepare;  // before the run, in the folder
    std::vector<std::string> args;
    int64_t fileSizeLimit;
    std::string err;
    std::string chart;  // what chart.svg holds afterwards ("" none)
  } cases[] = {
      {"a new file", [] {}, {"--svg", "chart.svg", file}, -1, "", svg},
      {"an old chart", [&] { dir.write("chart.svg", "old"); }, {"--svg", "chart.svg", file}, -1, "", svg},
      {"from standard input", [] {}, {"--svg", "chart.svg", "-"}, -1, "", svg},
      {"a full disk",
       [&] { dir.write("chart.svg", "old"); },
       {"--svg", "chart.svg", file},
       1000,
       "casedump: chart.svg: File too large\n",
       "old"},
      {"a link planted at OUT",
       [&] {
         dir.write("mine", "mine");
         ASSERT_EQ(::symlink("mine", dir.file("chart.svg").c_str()), 0);
       },
       {"--svg", "chart.svg", file},
       -1,
       "casedump: chart.svg: a symbolic link, which is not replaced\n",
       "mine"},
      {"a damaged case file",
       [] {},
       {"--svg", "chart.svg", dir.file("DAMAGED.ADV")},
       -1,
       "casedump: " + dir.file("DAMAGED.ADV") +
           ": damaged: row 1 of 3 has year 0; a row is written only while its year is above 0\n"
           "casedump: chart.svg: not written, as the case file is damaged\n",
       ""},
      {"no case file",
       [] {},
       {"--svg", "chart.svg", dir.file("ODD.ADV")},
       -1,
       "casedump: " + dir.file("ODD.ADV") +
           ": size 161 bytes fits neither case file form (.ADV: 160 + 22 per row, plus 422 or 822; .SPD: 352 + 34 "
           "per row)\n",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ::unlink(dir.file("chart.svg").c_str());
    ::unlink(dir.file("mine").c_str());
    c.prepare();
    RunOptions options;
    options.cwd = dir.path();
    options.fileSizeLimit = c.fileSizeLimit;
    options.input = readFile(file);
    RunResult r = casedump(c.args, options);
    EXPECT_EQ(r.exitCode, c.err.empty() ? 0 : 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(dir.exists("chart.svg") ? dir.read("chart.svg") : "", c.chart);
    for (const std::string& name : dir.list()) EXPECT_NE(name[0], '.') << "a temporary left: " << name;
  }
}

// Colour on a terminal only, and not when refused; a pipe never gets it.
TEST(CasedumpChart, ColourOnATerminalUnlessRefused) {
  TempDir dir;
  dir.write("C_AUTO_C.ADV", advFile(30));
  const std::string file = dir.file("C_AUTO_C.ADV");
  struct Case {
    const char* name;
    const char* value;
    bool colour;
  } cases[] = {{"NO_COLOR", nullptr, true}, {"NO_COLOR", "", true}, {"NO_COLOR", "1", false}, {"TERM", "dumb", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + "=" + (c.value != nullptr ? c.value : "(unset)"));
    RunOptions options = inLocale("C.UTF-8");
    options.unsetEnv.push_back("NO_COLOR");
    if (c.value != nullptr) options.env[c.name] = c.value;
    options.terminal = OnTerminal::output;
    RunResult shown = run(binPath("casedump"), {"--chart", file}, options);
    EXPECT_EQ(shown.exitCode, 0);
    EXPECT_EQ(shown.out.find("\x1b[32m") != std::string::npos, c.colour) << shown.out;
    if (!c.colour) {
      EXPECT_EQ(shown.out.find('\x1b'), std::string::npos);
    }
  }
}

// On a real terminal of 80x24 the tallest chart and the prompt after it
// fit: nothing wraps or scrolls away, and the colours are there.
TEST(CasedumpChart, FitsARealTerminalOfEightyByTwentyFour) {
  if (TmuxSession::tmuxPath().empty()) GTEST_SKIP() << "tmux is not installed: the terminal test is skipped";
  TempDir dir;
  dir.write("C_AUTO_C.ADV", advFile(40, 1, 3000));  // 0 to 120,000: six ticks, 19 rows
  RunOptions options = inLocale("C.UTF-8");
  options.cwd = dir.path();
  const std::vector<std::string> chart = lines(casedump({"--chart", "C_AUTO_C.ADV"}, options).out);
  ASSERT_EQ(chart.size(), 23u);
  TmuxSession pane(dir.path());
  ASSERT_TRUE(pane.start("#!/bin/sh\n"
                         "cd '" + dir.path() + "'\n"
                         "export LANG=C.UTF-8\n"
                         "unset LC_ALL LC_CTYPE NO_COLOR\n"
                         "'" + binPath("casedump") + "' --chart C_AUTO_C.ADV\n"
                         "printf DONE\n"
                         "exec sleep 60\n",
                         80, 24));
  ASSERT_TRUE(pane.waitFor("DONE")) << pane.capture();
  const std::vector<std::string> screen = lines(pane.capture());
  ASSERT_GE(screen.size(), chart.size() + 1);
  for (size_t i = 0; i < chart.size(); ++i) EXPECT_EQ(screen[i], chart[i]) << "row " << i;
  EXPECT_EQ(screen[chart.size()], "DONE");
  EXPECT_NE(pane.capture(true).find("\x1b[32m"), std::string::npos) << "in colour";
}

}  // namespace
}  // namespace qvx::test
