// The case file writer byte for byte, the summary flags, the case file name
// with the move-aside rule, and the writer's failures, through the path the
// converters take: a batch of one print file.
#include "converters/core/case_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

#include "converters/core/case_batch.h"
#include "converters/core/case_destination.h"
#include "converters/core/case_reader.h"
#include "converters/core/report_text.h"
#include "converters/core/run_report.h"
#include "platform/dos/drives.h"
#include "platform/dos/held_file.h"
#include "platform/host/clock.h"
#include "platform/host/faults.h"
#include "tests/support/test_support.h"

namespace qvx::core {
namespace {

class CaseFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dos::initDrives();
    workspace = CaseWorkspace{&record, &loans, &credits, nullptr};
    workspace.clear();
    std::memset(&spd, 0, sizeof spd);
    out = open_memstream(&outText, &outSize);
    host::setClock(&clock);
  }
  void TearDown() override {
    host::setClock(nullptr);
    host::clearFaults();
    std::fclose(out);
    std::free(outText);
  }
  std::string output() {
    std::fflush(out);
    return std::string(outText, outSize);
  }
  void row(int i, int year, int32_t premium, int32_t withdrawal = 0, int32_t cash = 0, int32_t death = 0,
           int32_t account = 0) {
    YearRow& r = record.rows[i];
    r.year = static_cast<int16_t>(year);
    r.premium = premium;
    r.withdrawal = withdrawal;
    r.cashValue = cash;
    r.deathBenefit = death;
    r.accountValue = account;
  }
  // Writes the workspace as the converters do, a batch of one: its case
  // file staged, synced and placed, the destination synced, and only then
  // the print file deleted. True when the case file is in place (the print
  // file is gone); what the run said is in output().
  bool write(CaseDestination& destination) {
    source.write("WPUL1", "a print file");
    std::string prefix = source.path() + "/";
    RunReport report("testconv", out, out, false);
    EXPECT_NE(destination.lock(prefix + "WPUL1", "WPUL1"), CaseDestination::Lock::busy);
    CaseBatch batch(destination, report);
    auto held = std::make_unique<dos::HeldFile>();
    EXPECT_EQ(held->take(prefix.c_str(), "WPUL1"), dos::HeldFile::Taken::held);
    BatchedPrintFile& file = batch.add(std::move(held), "WPUL1", prefix + "WPUL1", report.openBlock());
    file.result = batch.stage(file, workspace) ? kConverted : kLeaveUnchanged;
    batch.commit();
    return !source.exists("WPUL1");
  }
  bool write() { return write(dest); }
  std::string writeAndRead(const std::string& name = "C_AUTO_C.ADV") {
    ::unlink(dir.file(name).c_str());  // not moved aside: these look at the new one alone
    EXPECT_TRUE(write()) << output();
    return dir.read(name);
  }

  test::TempDir dir;  // the destination
  test::TempDir source;
  CaseDestination dest{dir.path() + "/"};  // into dir
  host::FakeClock clock;
  CaseWorkspace workspace;
  CaseRecord record;
  YearArray loans, credits;
  SplitDollarRecord spd;
  FILE* out = nullptr;
  char* outText = nullptr;
  size_t outSize = 0;
};

// The first row with year 0 ends the table, so the 500 in row 1 is not reached and the file is the
// 160-byte header alone.
TEST_F(CaseFileTest, HeaderOnlyWhenTheFirstRowIsNotInUse) {
  copyLimited(record.header.planTitle, "SINGLE PREMIUM LIFE POLICY");
  row(1, 2, 500);  // behind a row of year 0: never written
  std::string bytes = writeAndRead();
  ASSERT_EQ(bytes.size(), 160u);
  EXPECT_EQ(bytes.substr(0, 26), "SINGLE PREMIUM LIFE POLICY");
}

// Rows 0 and 2 are the two written. Row 1 leaves no gap: the row for year 3 starts at 160 + 22 =
// 182. Offset 170 is the cash value of the first row, 10 bytes into it, where -2 is stored as fe
// ff ff ff.
TEST_F(CaseFileTest, RowsAreLittleEndianAndEmptyRowsAreSkipped) {
  row(0, 1, 0x01020304, 0, -2, 100000, 7);
  row(1, 2, 0);  // in use but all five amounts zero: skipped, the loop goes on
  row(2, 3, 1200);
  row(3, -1, 99);  // ends the table
  row(4, 5, 99);
  std::string bytes = writeAndRead();
  ASSERT_EQ(bytes.size(), 160u + 2 * 22);
  EXPECT_EQ(bytes.substr(160, 6), std::string("\x01\x00\x04\x03\x02\x01", 6));
  EXPECT_EQ(bytes.substr(170, 4), std::string("\xfe\xff\xff\xff", 4));
  EXPECT_EQ(bytes.substr(182, 2), std::string("\x03\x00", 2));
}

// Index 4 is policy year 5, the last row in use, so its 1000 makes the writer append the loan
// array. The rows end at 160 + 5 * 22 = 270, where a zero row of 22 bytes separates them from the
// 400-byte array.
TEST_F(CaseFileTest, LoansAreAddedToWithdrawalsAndAppendedWithTheSeparator) {
  for (int i = 0; i < 5; ++i) row(i, i + 1, 1000, 0, 10 * i, 50000);
  loans.entry[4] = 1000;
  loans.entry[50] = 7;  // beyond the rows in use: does not decide, but is written
  std::string bytes = writeAndRead();
  ASSERT_EQ(bytes.size(), 160u + 5 * 22 + 422);
  CaseFileContents c;
  std::string error;
  // These 692 bytes also fit an .SPD file of 10 rows (352 + 340), so the .ADV name is what selects
  // the form here.
  ASSERT_TRUE(readCaseFile(bytes, "C_AUTO_C.ADV", c, error)) << error;
  EXPECT_EQ(int32_t{c.rows[4].withdrawal}, 1000);
  EXPECT_EQ(bytes.substr(270, 22), std::string(22, '\0'));
  EXPECT_TRUE(c.hasLoans);
  EXPECT_FALSE(c.hasCredits);
  EXPECT_EQ(int32_t{c.loanByYear.entry[50]}, 7);
  // The flags look at withdrawals before the loans are added.
  EXPECT_EQ(c.header.summaryFlags & kHasWithdrawals, 0);
}

TEST_F(CaseFileTest, CreditsAloneStillWriteTheLoanArray) {
  row(0, 1, 100);
  row(1, 2, 100);
  credits.entry[1] = 300;
  std::string bytes = writeAndRead();
  ASSERT_EQ(bytes.size(), 160u + 2 * 22 + 822);
  EXPECT_EQ(bytes.substr(160 + 44 + 22, 400), std::string(400, '\0'));
  CaseFileContents c;
  std::string error;
  ASSERT_TRUE(readCaseFile(bytes, "x.adv", c, error));
  EXPECT_EQ(int32_t{c.creditByYear.entry[1]}, 300);

  workspace.clear();
  row(0, 1, 100);
  loans.entry[3] = 5;  // index 3 is beyond n = 1
  EXPECT_EQ(writeAndRead().size(), 160u + 22);
}

TEST_F(CaseFileTest, SummaryFlags) {
  struct Case {
    const char* what;
    std::vector<std::array<int32_t, 3>> rows;  // premium, withdrawal, death benefit
    uint8_t flags;
  } cases[] = {
      {"level premium", {{100, 0, 5}, {100, 0, 5}, {100, 0, 5}}, 0},
      {"premium changes from year 3", {{100, 0, 5}, {100, 0, 5}, {50, 0, 5}}, kPremiumChanges},
      {"withdrawal in row 0 only", {{100, 9, 5}, {100, 0, 5}}, 0},
      {"withdrawal later", {{100, 0, 5}, {100, 9, 5}}, kHasWithdrawals},
      {"benefit changes for one year", {{1, 0, 5}, {1, 0, 6}, {1, 0, 5}}, 0},
      {"benefit changes and stays", {{1, 0, 5}, {1, 0, 6}, {1, 0, 6}}, kDeathBenefitChanges},
      {"change in the last row to non-zero", {{1, 0, 5}, {1, 0, 6}}, 0},
      {"change in the last row to zero", {{1, 0, 5}, {1, 0, 0}}, kDeathBenefitChanges},
  };
  for (const Case& c : cases) {
    workspace.clear();
    for (size_t i = 0; i < c.rows.size(); ++i) row(static_cast<int>(i), static_cast<int>(i) + 1, c.rows[i][0], c.rows[i][1], 0, c.rows[i][2]);
    EXPECT_EQ(computeSummaryFlags(record), c.flags) << c.what;
  }
  workspace.clear();
  for (int i = 0; i < 100; ++i) row(i, i + 1, 1, 0, 0, i < 99 ? 5 : 0);
  EXPECT_EQ(computeSummaryFlags(record), kDeathBenefitChanges) << "row 99 compares with an all-zero row 100";
  record.header.summaryFlags = 0x80;
  EXPECT_EQ(computeSummaryFlags(record) & 0x80, 0x80) << "starts from the byte already there";
}

TEST_F(CaseFileTest, SplitDollarFormCarriesTheHeaderAndEightyRowsAtMost) {
  copyLimited(record.header.insuredName, "Jane Doe");
  record.header.summaryFlags = 3;
  spd.planKind = kExecutiveBonusPlan;
  for (int i = 0; i < 80; ++i) spd.rows[i].year = static_cast<int16_t>(i + 1);
  spd.rows[0].premium2 = 42;
  workspace.splitDollar = &spd;
  std::string bytes = writeAndRead("C_AUTO_C.SPD");
  ASSERT_EQ(bytes.size(), 352u + 80 * 34);
  EXPECT_EQ(bytes[0], 2);
  EXPECT_EQ(bytes.substr(1, 191), std::string(191, '\0'));
  EXPECT_EQ(std::memcmp(bytes.data() + 192, &record.header, 160), 0);
  EXPECT_EQ(static_cast<uint8_t>(bytes[192 + 80]), 3) << "no flags computed for this form";
  CaseFileContents c;
  std::string error;
  ASSERT_TRUE(readCaseFile(bytes, "C_AUTO_C.SPD", c, error));
  EXPECT_EQ(int32_t{c.splitRows[0].premium2}, 42);
}

TEST_F(CaseFileTest, CaseFileNameFollowsTheDestinationRule) {
  struct Case {
    std::optional<std::string> destination;
    const char* source;
    const char* found;
    const char* expected;  // the directory of its C_AUTO_C.ADV
  } cases[] = {
      {"C:\\CASES\\", "C:\\IN\\WPUL0001", "WPUL0001", "C:\\CASES\\"},
      {"C:\\CASES", "C:\\IN\\WPUL0001", "WPUL0001", "C:\\"},
      {std::nullopt, "C:\\IN\\WPUL0001", "WPUL0001", "C:\\IN\\"},
      {"/home/cases/", "/HOME/IN/WPUL0001", "WPUL0001", "/home/cases/"},
      {std::nullopt, "A:WPUL0001", "WPUL0001", "A:"},
      {std::nullopt, "WPUL0001", "WPUL0001", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(caseDirectory(c.destination, c.source, c.found), c.expected) << c.source;
}

TEST_F(CaseFileTest, AnEarlierCaseFileIsMovedAsideToTheTimeInHex) {
  dir.write("C_AUTO_C.ADV", "first");
  dir.write("C_AUTO_C.SPD", "split");
  dir.write("27B25A80.ADV", "taken");  // the case-blind match counts as taken
  clock.hostSeconds = 666000000;
  test::ScopedEnv xdg("XDG_STATE_HOME", dir.file("state").c_str());
  row(0, 1, 5);
  ASSERT_TRUE(write()) << output();
  EXPECT_EQ(dir.read("27b25a81.ADV"), "first");
  EXPECT_EQ(dir.read("27B25A80.ADV"), "taken");
  EXPECT_EQ(dir.read("C_AUTO_C.ADV").size(), 160u + 22);
  EXPECT_EQ(dir.read("C_AUTO_C.SPD"), "split") << ".SPD moves only when an .SPD is written";
}

TEST_F(CaseFileTest, CasesWrittenWithinOneSecondGetConsecutiveNames) {
  clock.hostSeconds = 0x10;
  test::ScopedEnv xdg("XDG_STATE_HOME", dir.file("state").c_str());
  row(0, 1, 5);
  for (int i = 0; i < 4; ++i) {
    dir.write("C_AUTO_C.ADV", std::to_string(i));
    ASSERT_TRUE(write()) << output();
  }
  EXPECT_EQ(dir.read("10.ADV") + dir.read("11.ADV") + dir.read("12.ADV") + dir.read("13.ADV"), "0123");
  clock.hostSeconds = 0x20;  // a later second starts from its own count
  dir.write("C_AUTO_C.ADV", "4");
  ASSERT_TRUE(write()) << output();
  EXPECT_EQ(dir.read("20.ADV"), "4");
}

// An earlier case file that cannot be moved aside (a full directory, a
// directory that forbids it) stays as it is, whatever the error: the new
// case is not written, and the print file stays for the next run.
TEST_F(CaseFileTest, AnEarlierCaseFileThatCannotBeMovedIsNeverReplaced) {
  test::ScopedEnv xdg("XDG_STATE_HOME", dir.file("state").c_str());
  row(0, 1, 5);
  for (int error : {EACCES, ENOSPC, EPERM}) {
    SCOPED_TRACE(error);
    dir.write("C_AUTO_C.ADV", "earlier");
    host::planFault(host::FaultOp::rename, 1, error, true);
    size_t before = output().size();
    EXPECT_FALSE(write());  // must return
    host::clearFaults();
    EXPECT_EQ(output().substr(before),
              "Unable to create " + dir.file("C_AUTO_C.ADV") + ".\n" + std::strerror(error) + "\n");
    EXPECT_EQ(dir.list(), std::vector<std::string>{"C_AUTO_C.ADV"});
    EXPECT_EQ(dir.read("C_AUTO_C.ADV"), "earlier");
    EXPECT_TRUE(source.exists("WPUL1"));
  }
}

// Thousands of names ahead of the clock taken by earlier runs are passed
// over through the directory's index, not tried one rename at a time.
TEST_F(CaseFileTest, TakenNamesAreFoundInTheIndexNotByRenaming) {
  clock.hostSeconds = 0x10000;
  for (int i = 0; i < 1000; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "%x.ADV", 0x10000 + i);
    dir.write(name, "");
  }
  dir.write("C_AUTO_C.ADV", "earlier");
  test::ScopedEnv xdg("XDG_STATE_HOME", dir.file("state").c_str());
  row(0, 1, 5);
  // One rename is all the move may take: the second is the placing's.
  host::planFault(host::FaultOp::rename, 2, EIO, true);
  EXPECT_FALSE(write());
  host::clearFaults();
  EXPECT_EQ(dir.read("103e8.ADV"), "earlier");
  EXPECT_FALSE(dir.exists("C_AUTO_C.ADV"));
}

// A link at the case file's name, to a file elsewhere or to nowhere, is moved
// aside as it stands; the case file is written in the directory itself.
TEST_F(CaseFileTest, ALinkAtTheCaseFileNameIsMovedNotFollowed) {
  dir.mkdir("cases");
  dir.write("elsewhere/VICTIM", "not a case file");
  clock.hostSeconds = 0x20;
  CaseDestination linked(dir.file("cases") + "/");
  test::ScopedEnv xdg("XDG_STATE_HOME", dir.file("state").c_str());
  row(0, 1, 5);
  for (const char* target : {"../elsewhere/VICTIM", "../elsewhere/NEW"}) {
    SCOPED_TRACE(target);
    ::unlink(dir.file("cases/C_AUTO_C.ADV").c_str());
    ASSERT_EQ(::symlink(target, dir.file("cases/C_AUTO_C.ADV").c_str()), 0);
    ASSERT_TRUE(write(linked)) << output();
    struct stat st;
    ASSERT_EQ(::lstat(dir.file("cases/C_AUTO_C.ADV").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_size, 182);
  }
  EXPECT_EQ(dir.list("elsewhere"), std::vector<std::string>{"VICTIM"});
  EXPECT_EQ(dir.read("elsewhere/VICTIM"), "not a case file");
  char target[64] = {};
  EXPECT_GT(::readlink(dir.file("cases/21.ADV").c_str(), target, sizeof target - 1), 0) << "moved as a link";
  EXPECT_STREQ(target, "../elsewhere/NEW");
}

// Whenever the run could be killed while it writes, the case file's name
// holds nothing or the whole file, never a short one.
std::string watchedCaseFile;
// One entry per watched operation: the size found at the case file's name, or -1 when nothing is
// there. It is global because the callback receives only the operation.
std::vector<long> sizesWhileWriting;
void noteCaseFileSize(host::FaultOp op) {
  if (op != host::FaultOp::write && op != host::FaultOp::sync && op != host::FaultOp::close) return;
  struct stat st;
  sizesWhileWriting.push_back(::lstat(watchedCaseFile.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1);
}

TEST_F(CaseFileTest, TheNameNeverHoldsAShortFile) {
  for (int i = 0; i < 10; ++i) row(i, i + 1, 1000);
  watchedCaseFile = dir.file("C_AUTO_C.ADV");
  sizesWhileWriting.clear();
  host::watchOperations(noteCaseFileSize);
  EXPECT_TRUE(write());
  host::watchOperations(nullptr);
  ASSERT_FALSE(sizesWhileWriting.empty());
  for (long size : sizesWhileWriting) EXPECT_TRUE(size == -1 || size == 160 + 10 * 22) << size;
  EXPECT_EQ(sizesWhileWriting.front(), -1);
  EXPECT_EQ(dir.read("C_AUTO_C.ADV").size(), 160u + 10 * 22);
  EXPECT_EQ(dir.list(), std::vector<std::string>{"C_AUTO_C.ADV"}) << "no temporary file is left";
}

TEST_F(CaseFileTest, FailuresAreReportedAndLeaveNoFile) {
  row(0, 1, 5);
  CaseDestination missing(dir.file("nodir") + "/");
  EXPECT_FALSE(write(missing));
  EXPECT_EQ(output(), "Unable to create " + dir.file("nodir/C_AUTO_C.ADV") + ".\nNo such file or directory\n");

  dir.mkdir("C_AUTO_C.ADV");  // a directory where the file should be
  EXPECT_FALSE(write());
  EXPECT_NE(output().find("Is a directory"), std::string::npos);
  ::rmdir(dir.file("C_AUTO_C.ADV").c_str());

  struct Case {
    host::FaultOp op;
    int error;
    const char* message;
  } faults[] = {{host::FaultOp::write, ENOSPC, "No space left on device"},
                {host::FaultOp::sync, EIO, "Input/output error"}};
  for (const Case& f : faults) {
    host::planFault(f.op, 1, f.error);
    std::string path = dir.file("C_AUTO_C.ADV");
    size_t before = output().size();
    EXPECT_FALSE(write());
    EXPECT_EQ(output().substr(before), "Error writing " + path + ".\n" + f.message + "\n");
    EXPECT_FALSE(dir.exists("C_AUTO_C.ADV"));
    EXPECT_TRUE(source.exists("WPUL1"));
    host::clearFaults();
  }
}

// What a case file is written from stays as it was: a second writer of the
// same workspace (the loans added to the withdrawals once more, the flags
// taken in) would write other bytes.
TEST_F(CaseFileTest, WritingTwiceGivesTheSameBytes) {
  for (bool split : {false, true}) {
    SCOPED_TRACE(split ? ".SPD" : ".ADV");
    workspace.clear();
    copyLimited(record.header.planTitle, "LEVEL PREMIUM");
    row(0, 1, 100, 0, 10, 5000);
    row(1, 2, 200, 50, 20, 6000);
    row(2, 3, 200, 0, 30, 6000);
    loans.entry[0] = 7;
    loans.entry[1] = 11;
    credits.entry[2] = 3;
    const char* name = "C_AUTO_C.ADV";
    if (split) {
      spd.planKind = kSplitDollarPlan;
      spd.rows[0].year = 1;
      spd.rows[0].premium = 42;
      workspace.splitDollar = &spd;
      name = "C_AUTO_C.SPD";
    }
    CaseRecord recordBefore = record;
    SplitDollarRecord spdBefore = spd;
    std::string first = writeAndRead(name);
    EXPECT_EQ(writeAndRead(name), first);
    EXPECT_EQ(std::memcmp(&record, &recordBefore, sizeof record), 0);
    EXPECT_EQ(std::memcmp(&spd, &spdBefore, sizeof spd), 0);
    EXPECT_EQ(int32_t{record.rows[1].withdrawal}, 50);
  }
}

TEST(CaseReader, RefusesSizesOfNeitherForm) {
  CaseFileContents c;
  std::string error;
  // In turn: empty, one byte short of a header, one byte over, one row more than the 100 allowed,
  // and a size that is no whole number of rows in either form.
  for (size_t size : {0u, 159u, 161u, 160u + 101 * 22, 352u + 81 * 34 + 1}) {
    EXPECT_FALSE(readCaseFile(std::string(size, '\0'), "C_AUTO_C.ADV", c, error)) << size;
  }
  // 556 bytes fit both forms: the extension decides.
  ASSERT_TRUE(readCaseFile(std::string(556, '\0'), "c_auto_c.spd", c, error));
  EXPECT_EQ(c.form, CaseFileContents::Form::spd);
  // (556 - 352) / 34 = 6 rows; read as .ADV below, (556 - 160) / 22 = 18 rows.
  EXPECT_EQ(c.splitRows.size(), 6u);
  ASSERT_TRUE(readCaseFile(std::string(556, '\0'), "C_AUTO_C.ADV", c, error));
  EXPECT_EQ(c.rows.size(), 18u);
}

}  // namespace
}  // namespace qvx::core
