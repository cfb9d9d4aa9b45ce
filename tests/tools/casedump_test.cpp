// casedump end to end: its options, what it refuses to read and why, damage
// in files of a valid size, and the case files the converters write, which
// it must find sound and show within 80 columns, in brief lines, from
// standard input, and as JSON that tells what the text tells.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "converters/core/case_record.h"
#include "qvx/version.h"
#include "tests/support/converter_check.h"
#include "tests/support/test_support.h"
#include "tests/tools/converted_samples.h"

namespace qvx::test {
namespace {

RunResult casedump(const std::vector<std::string>& args) {
  RunOptions options;
  options.timeoutSeconds = 10;  // a FIFO or a device must not keep it waiting
  return run(binPath("casedump"), args, options);
}

constexpr const char* kUsage = "Usage: casedump [--json | --brief | --chart] FILE...";
constexpr const char* kUsageAfter = "       casedump --svg OUT FILE";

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
      {{"--help"}, 0, kUsage, ""},
      {{"-h", dir.file("C_AUTO_C.ADV")}, 0, kUsage, ""},
      {{"--version"}, 0, std::string("casedump (qvx) ") + kPackageVersion, ""},
      {{dir.file("C_AUTO_C.ADV"), "--bogus"}, 2, "", "casedump: unknown option \"--bogus\""},
      {{"-j", dir.file("C_AUTO_C.ADV")}, 2, "", "casedump: unknown option \"-j\""},
      {{}, 2, "", "casedump: no case file given"},
      {{"--json"}, 2, "", "casedump: no case file given"},
      {{"--brief", "--json", dir.file("C_AUTO_C.ADV")}, 2, "",
       "casedump: --json and --brief do not go together (the JSON holds every fact)"},
      {{"-", dir.file("C_AUTO_C.ADV"), "-"}, 2, "", "casedump: - (standard input) given more than once"},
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
      EXPECT_EQ(r.err, c.err + "\nTry 'casedump --help' for more information.\n");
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
      {dir.file("cases"), "a directory with no case files (*.ADV, *.SPD) in it"},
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
      // A directory stands for its case files: an array, empty here.
      EXPECT_EQ(r.out, json && c.path == dir.file("cases") ? "[]\n" : "");
      EXPECT_EQ(r.err, "casedump: " + c.path + ": " + c.cause + "\n");
    }
  }
  // The files that can be read are still shown; the status tells of the rest.
  dir.write("GOOD.ADV", advFile({}));
  RunResult r = casedump({dir.file("NONE.ADV"), dir.file("GOOD.ADV")});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(firstLine(r.out), dir.file("GOOD.ADV") + ": case file (.ADV), no rows");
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

// The value of `key` in compact JSON as its raw token ("\"Male\"", "250000").
std::string jsonToken(const std::string& json, const std::string& key) {
  size_t at = json.find("\"" + key + "\":");
  if (at == std::string::npos) return "(missing)";
  at += key.size() + 3;
  size_t end = at;
  if (json[at] == '"') {
    for (end = at + 1; json[end] != '"'; ++end)
      if (json[end] == '\\') ++end;
    ++end;
  } else if (json[at] == '[') {
    end = json.find(']', at) + 1;
  } else {
    end = json.find_first_of(",}", at);
  }
  return json.substr(at, end - at);
}

// A JSON string token as its text (the escapes the samples need), "null"
// as it stands.
std::string jsonText(const std::string& token) {
  if (token.empty() || token[0] != '"') return token;
  std::string text;
  for (size_t i = 1; i + 1 < token.size(); ++i) {
    if (token[i] == '\\') ++i;
    text += token[i];
  }
  return text;
}

size_t jsonRows(const std::string& json) {
  size_t n = 0;
  for (size_t at = 0; (at = json.find("{\"year\":", at)) != std::string::npos; ++at) ++n;
  return n;
}

// "3 (a meaning)", or "3" when the meaning is null.
std::string withMeaning(const std::string& json, const std::string& key) {
  const std::string meaning = jsonToken(json, key + "Meaning");
  return jsonToken(json, key) + (meaning == "null" ? "" : " (" + jsonText(meaning) + ")");
}

// The text after a field's label, its continuation lines joined on.
std::string textField(const std::string& text, const std::string& label) {
  std::string value;
  bool in = false;
  for (const std::string& line : lines(text)) {
    if (!in && line.starts_with("  " + label + std::string(17 - label.size(), ' '))) {
      value = line.substr(19);
      in = true;
    } else if (in && line.starts_with(std::string(19, ' '))) {
      value += " " + line.substr(19);
    } else if (in) {
      break;
    }
  }
  return value;
}

// The converters' case files of both forms are sound, and every line of
// their text but the heading (which holds the path) fits 80 columns; named
// as in their folder, the headings fit too.
TEST_F(ConvertedSamples, CaseFilesAreSoundAndTheirTextFitsEightyColumns) {
  ASSERT_GE(caseFiles_.size(), 13u);
  RunResult r = casedump(caseFiles_);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("), loans\n"), std::string::npos);
  EXPECT_NE(r.out.find(": case file (.SPD), split dollar, "), std::string::npos);
  size_t headings = 0;
  for (const std::string& line : lines(r.out)) {
    if (line.starts_with(dir_->path())) {
      ++headings;
      continue;
    }
    EXPECT_LE(line.size(), 80u) << line;
  }
  EXPECT_EQ(headings, caseFiles_.size());
  for (const std::string& folder : folders_) {
    RunOptions options;
    options.cwd = folder;
    r = run(binPath("casedump"), dir_->list(folder.substr(dir_->path().size() + 1)), options);
    EXPECT_EQ(r.exitCode, 0);
    for (const std::string& line : lines(r.out)) EXPECT_LE(line.size(), 80u) << line;
  }
}

// A folder of case files, most of them under hexadecimal names: one line
// each, in the order of their names, with the facts the JSON gives.
TEST_F(ConvertedSamples, BriefGivesOneLinePerCaseFileOfAFolder) {
  for (const std::string& folder : folders_) {
    SCOPED_TRACE(folder);
    RunResult r = casedump({"--brief", folder});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    const std::vector<std::string> lines = test::lines(r.out);
    std::vector<std::string> files;
    for (const std::string& f : caseFiles_)
      if (f.starts_with(folder + "/")) files.push_back(f);
    ASSERT_EQ(lines.size(), files.size()) << r.out;
    for (size_t i = 0; i < files.size(); ++i) {
      SCOPED_TRACE(files[i]);
      const std::string& line = lines[i];
      EXPECT_TRUE(line.starts_with(files[i] + "  ")) << line;
      const std::string json = casedump({"--json", files[i]}).out;
      const auto unquoted = [](std::string t) { return t.substr(1, t.size() - 2); };
      const bool spd = jsonToken(json, "form") == "\"SPD\"";
      EXPECT_NE(line.find(spd ? "  .SPD  " : "  .ADV  "), std::string::npos);
      const size_t rows = jsonRows(json);
      EXPECT_NE(line.find(" " + std::to_string(rows) + " rows  1-" + std::to_string(rows) + " "), std::string::npos);
      EXPECT_NE(line.find("  " + unquoted(jsonToken(json, "insuredName")) + " "), std::string::npos);
      EXPECT_TRUE(line.ends_with("  " + unquoted(jsonToken(json, "planTitle"))));
      std::string face = line;
      face.erase(std::remove(face.begin(), face.end(), ','), face.end());
      EXPECT_NE(face.find(" " + jsonToken(json, "faceAmount") + "  "), std::string::npos);
    }
  }
}

// The text and the JSON of every case file tell the same: each text field,
// each code with its meaning, the flags by name, the rate, the rows.
TEST_F(ConvertedSamples, JsonAndTextAgree) {
  for (const std::string& file : caseFiles_) {
    SCOPED_TRACE(file);
    const std::string text = casedump({file}).out;
    const std::string json = casedump({"--json", file}).out;
    const auto withoutNote = [](std::string t) {
      size_t note = t.find(" (fills its field: possibly cut)");
      return note == std::string::npos ? t : t.substr(0, note);
    };
    EXPECT_EQ(textField(text, "Plan title"), jsonText(jsonToken(json, "planTitle")));
    EXPECT_EQ(withoutNote(textField(text, "Insured")), jsonText(jsonToken(json, "insuredName")));
    EXPECT_EQ(textField(text, "Insured").ends_with("possibly cut)"),
              jsonToken(json, "possiblyCut").find("insuredName") != std::string::npos);
    EXPECT_EQ(textField(text, "Issue age"), jsonToken(json, "issueAge"));
    const std::string sexMeaning = jsonToken(json, "sexMeaning");
    EXPECT_EQ(textField(text, "Sex"),
              jsonText(jsonToken(json, "sexText")) + (sexMeaning == "null" ? "" : " (" + jsonText(sexMeaning) + ")"));
    EXPECT_EQ(textField(text, "Risk class"), jsonText(jsonToken(json, "riskClass")));
    EXPECT_EQ(textField(text, "Premium mode"), jsonText(jsonToken(json, "premiumMode")));
    std::string face = textField(text, "Face amount");
    face.erase(std::remove(face.begin(), face.end(), ','), face.end());
    EXPECT_EQ(face, jsonToken(json, "faceAmount"));
    const std::string percent = jsonToken(json, "interestRatePercent");
    EXPECT_EQ(textField(text, "Interest rate"),
              (percent == "null" ? std::string("not set") : percent + "%") + " (" + jsonToken(json, "interestRate") + ")");
    EXPECT_EQ(textField(text, "MEC status"), withMeaning(json, "mecStatus"));
    EXPECT_EQ(textField(text, "Age at year end"), withMeaning(json, "ageAtYearEnd"));
    EXPECT_EQ(textField(text, "Source code"), "\"" + jsonText(jsonToken(json, "sourceCode")) + "\"");
    EXPECT_EQ(textField(text, "LE age"), jsonToken(json, "leAge"));
    std::string names = jsonToken(json, "summaryFlagNames");  // ["a","b"] against "0x05 (a, b)"
    names = names == "[]" ? "none" : names.substr(2, names.size() - 4);
    for (size_t at; (at = names.find("\",\"")) != std::string::npos;) names.replace(at, 3, ", ");
    char flags[8];
    std::snprintf(flags, sizeof flags, "0x%02x", std::stoi(jsonToken(json, "summaryFlags")));
    EXPECT_EQ(textField(text, "Summary flags"), std::string(flags) + " (" + names + ")");
    const size_t rows = jsonRows(json);
    EXPECT_NE(firstLine(text).find(", " + std::to_string(rows) + " rows (years 1 to " + std::to_string(rows) + ")"),
              std::string::npos)
        << firstLine(text);
  }
}

// "-" reads one case file from standard input, as much as a case file can
// hold and no more: a writer that goes on does not keep it waiting.
TEST_F(ConvertedSamples, StandardInputGivesOneCaseFile) {
  const std::string& file = caseFiles_.front();
  RunOptions options;
  options.input = readFile(file);
  options.timeoutSeconds = 10;
  RunResult fromFile = casedump({file});
  RunResult r = run(binPath("casedump"), {"-"}, options);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "(standard input)" + fromFile.out.substr(file.size())) << r.out;
  r = run(binPath("casedump"), {"--json", "-"}, options);
  EXPECT_EQ(r.out, "{\"file\":\"-\"" + casedump({"--json", file}).out.substr(10 + file.size()));
  r = run(binPath("casedump"), {"--brief", "--", "-"}, options);
  EXPECT_TRUE(r.out.starts_with("(standard input)  .")) << r.out;

  struct Case {
    std::string input;
    bool holdOpen;
    std::string err;
  } cases[] = {
      {"", false, "casedump: (standard input): empty file (0 bytes), not a case file\n"},
      {std::string(3183, '\0'), true, "casedump: (standard input): larger than any case file (more than 3182 bytes)\n"},
      {std::string(161, 'x'), false,
       "casedump: (standard input): size 161 bytes fits neither case file form (.ADV: 160 + 22 per row, plus 422 or "
       "822; .SPD: 352 + 34 per row)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    options.input = c.input;
    options.holdInputOpen = c.holdOpen;
    r = run(binPath("casedump"), {"-"}, options);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
}

// A path of any length heads its text whole, and a UTF-8 name is written in
// the JSON as the characters it holds.
TEST(Casedump, LongAndUtf8NamesAreShownWhole) {
  TempDir dir;
  std::string sub = "case-files-of-the-agency";
  std::string path = sub;
  for (int i = 0; i < 24; ++i) path += "/" + sub;
  dir.mkdir(path);
  const std::string file = dir.file(path + "/Müller, Jürgen €.ADV");
  ASSERT_GT(file.size(), 600u);
  writeFile(file, advFile({row(1, 1200)}));
  RunResult r = casedump({file});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(firstLine(r.out), file + ": case file (.ADV), 1 row (year 1)");
  r = casedump({"--json", file});
  EXPECT_TRUE(r.out.starts_with("{\"file\":\"" + file + "\",")) << r.out.substr(0, 700);
  const std::string latin1 = dir.file("M\xfcller.ADV");
  writeFile(latin1, advFile({}));
  r = casedump({"--json", latin1});
  EXPECT_TRUE(r.out.starts_with("{\"file\":\"" + dir.file("M\\udcfcller.ADV") + "\",")) << r.out;
}

}  // namespace
}  // namespace qvx::test
