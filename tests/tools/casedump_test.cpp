// casedump end to end: its options, what it refuses to read and why, damage
// in files of a valid size, and the case files the converters write, which
// it must find sound.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "converters/core/case_record.h"
#include "qvx/version.h"
#include "tests/support/test_support.h"

namespace qvx::test {
namespace {

RunResult casedump(const std::vector<std::string>& args) {
  RunOptions options;
  options.timeoutSeconds = 10;  // a FIFO or a device must not keep it waiting
  return run(binPath("casedump"), args, options);
}

std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

template <typename T>
std::string bytesOf(const T& value) {
  return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

core::YearRow row(int16_t year, int32_t premium) {
  core::YearRow r{};
  r.year = year;
  r.premium = premium;
  r.deathBenefit = 100000;
  return r;
}

// An .ADV file: a header, the rows, and, when `loans`, the separator and a
// loan array with one entry.
std::string advFile(const std::vector<core::YearRow>& rows, bool loans = false) {
  core::CaseHeader header{};
  std::strcpy(header.planTitle, "Vantor Flexible Premium Adjustable Life");
  std::string bytes = bytesOf(header);
  for (const core::YearRow& r : rows) bytes += bytesOf(r);
  if (loans) {
    core::YearArray loan{};
    loan.entry[1] = 2500;
    bytes += std::string(sizeof(core::YearRow), '\0') + bytesOf(loan);
  }
  return bytes;
}

std::string spdFile(uint8_t planKind, const std::vector<int16_t>& years) {
  core::SplitDollarRecord record{};
  record.planKind = planKind;
  std::string bytes = bytesOf(record).substr(0, offsetof(core::SplitDollarRecord, rows));
  for (int16_t year : years) {
    core::SplitDollarRow r{};
    r.year = year;
    r.premium = 5000;
    bytes += bytesOf(r);
  }
  return bytes;
}

TEST(Casedump, HelpVersionAndUsageErrors) {
  TempDir dir;
  dir.write("C_AUTO_C.ADV", advFile({row(1, 1200)}));
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string out;  // the first line
    std::string err;  // the first line
  };
  const Case cases[] = {
      {{"--help"}, 0, "usage: casedump [--json] FILE...", ""},
      {{"-h", dir.file("C_AUTO_C.ADV")}, 0, "usage: casedump [--json] FILE...", ""},
      {{"--version"}, 0, std::string("casedump (qvx) ") + kPackageVersion, ""},
      {{dir.file("C_AUTO_C.ADV"), "--bogus"}, 2, "", "casedump: unknown option \"--bogus\" (--help lists the options)"},
      {{"-j", dir.file("C_AUTO_C.ADV")}, 2, "", "casedump: unknown option \"-j\" (--help lists the options)"},
      {{}, 2, "", "casedump: no case file given"},
      {{"--json"}, 2, "", "casedump: no case file given"},
      // After "--" every argument is a file.
      {{"--", "--json"}, 1, "", "casedump: --json: No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
    RunResult r = casedump(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_EQ(firstLine(r.out), c.out);
    EXPECT_EQ(firstLine(r.err), c.err);
    if (c.exitCode == 2) {
      EXPECT_EQ(r.err, c.err + "\nusage: casedump [--json] FILE...\n");
    }
  }
}

TEST(Casedump, WhatIsNoCaseFileGetsItsOwnMessageAndIsNeverReadWhole) {
  TempDir dir;
  dir.mkdir("cases");
  dir.write("EMPTY.ADV", "");
  dir.write("ODD.ADV", std::string(161, 'x'));
  dir.write("BIG.ADV", std::string(3183, '\0'));  // one byte more than the largest case file
  ASSERT_EQ(mkfifo(dir.file("PIPE.ADV").c_str(), 0600), 0);
  struct Case {
    std::string path;
    std::string cause;
  };
  const Case cases[] = {
      {dir.file("cases"), "is a directory, not a case file"},
      {dir.file("EMPTY.ADV"), "empty file (0 bytes), not a case file"},
      {dir.file("NONE.ADV"), "No such file or directory"},
      {dir.file("ODD.ADV"),
       "size 161 bytes fits neither case file form (.ADV: 160 + 22 per row, plus 422 or 822; .SPD: 352 + 34 per row)"},
      {dir.file("BIG.ADV"), "larger than any case file (more than 3182 bytes)"},
      {dir.file("PIPE.ADV"), "a FIFO, not a case file"},
      {"/dev/zero", "a character device, not a case file"},
  };
  for (const Case& c : cases) {
    for (bool json : {false, true}) {
      SCOPED_TRACE(c.path + (json ? " --json" : ""));
      RunResult r = json ? casedump({"--json", c.path}) : casedump({c.path});
      EXPECT_EQ(r.exitCode, 1);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, "casedump: " + c.path + ": " + c.cause + "\n");
    }
  }
  // The files that can be read are still shown; the status tells of the rest.
  dir.write("GOOD.ADV", advFile({}));
  RunResult r = casedump({dir.file("NONE.ADV"), dir.file("GOOD.ADV")});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(firstLine(r.out), dir.file("GOOD.ADV") + ": case file (.ADV), 0 rows");
  r = casedump({"--json", dir.file("NONE.ADV"), dir.file("GOOD.ADV")});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out.substr(0, 10 + dir.file("GOOD.ADV").size()), "[{\"file\":\"" + dir.file("GOOD.ADV")) << r.out;
  EXPECT_EQ(r.err, "casedump: " + dir.file("NONE.ADV") + ": No such file or directory\n");
}

TEST(Casedump, ReportsWhatNoCaseWriterPutsInAFileOfAValidSize) {
  TempDir dir;
  std::string titleRunsOn = advFile({row(1, 1200)});
  titleRunsOn[73] = 'x';
  std::string separatorNotZero = advFile({row(1, 1200), row(2, 1200)}, true);
  separatorNotZero[160 + 2 * 22 + 3] = 1;
  std::string spdPadding = spdFile(0, {1});
  spdPadding[100] = 'x';
  struct Case {
    std::string name;
    std::string bytes;
    std::vector<std::string> damage;  // empty: sound
  };
  const Case cases[] = {
      {"C_AUTO_C.ADV", advFile({row(1, 1200), row(2, 1200)}, true), {}},
      {"HEADER.ADV", advFile({}), {}},
      {"C_AUTO_C.SPD", spdFile(core::kExecutiveBonusPlan, {1, 2, 3}), {}},
      {"YEAR0.ADV", advFile({row(1, 1200), row(0, 1300)}),
       {"row 2 of 2 has year 0; a row is written only while its year is above 0"}},
      {"NEGATIVE.ADV", advFile({row(1, 1), row(-3, 1), row(3, 1), row(0, 1)}, true),
       {"2 of 4 rows have a year of 0 or less (the first, row 2: year -3); a row is written only while its year is "
        "above 0"}},
      {"TITLE.ADV", titleRunsOn, {"header byte 73 (after the plan title) is not zero"}},
      {"SEPARATOR.ADV", separatorNotZero, {"the separator row before the yearly arrays is not all zero"}},
      {"KIND.SPD", spdFile(7, {1, 0}),
       {"plan kind 7 is neither 0 (split dollar) nor 2 (executive bonus)",
        "row 2 of 2 has year 0; a row is written only while its year is above 0"}},
      {"PADDING.SPD", spdPadding, {"bytes 1 to 191 of the split-dollar header are not all zero"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir.write(c.name, c.bytes);
    const std::string path = dir.file(c.name);
    std::string err, json;
    for (const std::string& d : c.damage) {
      err += "casedump: " + path + ": damaged: " + d + "\n";
      json += (json.empty() ? "\"" : ",\"") + d + "\"";
    }
    RunResult r = casedump({path});
    EXPECT_EQ(r.exitCode, c.damage.empty() ? 0 : 1);
    EXPECT_EQ(firstLine(r.out).substr(0, path.size() + 1), path + ":");  // shown all the same
    EXPECT_EQ(r.err, err);
    r = casedump({"--json", path});
    EXPECT_EQ(r.exitCode, c.damage.empty() ? 0 : 1);
    EXPECT_NE(r.out.find(",\"damage\":[" + json + "]}\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, err);
  }
}

// Every sample print file, converted by its converter: casedump reads each
// case file, finds it sound and exits 0. (The survivorship samples have loans,
// so the separator row is there and must not count as a damaged row.)
TEST(Casedump, TheConvertersCaseFilesAreSound) {
  TempDir dir;
  const char* const families[] = {"vantor", "surv", "zeph"};
  std::vector<std::string> caseFiles;
  for (const char* family : families) {
    const std::string in = std::string(family) + "-in", out = std::string(family) + "-out";
    dir.mkdir(in);
    dir.mkdir(out);
    for (const auto& sample : std::filesystem::directory_iterator(sourcePath(std::string("examples/print/") + family)))
      writeFile(dir.file(in + "/" + sample.path().filename().string()), readFile(sample.path().string()));
    RunResult r = run(binPath(std::string(family) + "conv"), {dir.file(in), dir.file(out) + "/"});
    ASSERT_EQ(r.exitCode, 0) << family << ": " << r.out;
    for (const std::string& name : dir.list(out)) caseFiles.push_back(dir.file(out + "/" + name));
  }
  ASSERT_GE(caseFiles.size(), 13u);
  RunResult r = casedump(caseFiles);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("loan array"), std::string::npos);
  EXPECT_NE(r.out.find("split-dollar case file (.SPD)"), std::string::npos);
}

}  // namespace
}  // namespace qvx::test
