// Drives the Vantor parser in process, as the driver does: a print file read
// from memory in text mode, a workspace cleared before every call.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "converters/core/case_record.h"
#include "converters/core/report_parser.h"
#include "converters/vantor/vantor_parser.h"

namespace qvx::test {

struct RowFigures {
  int year;
  int32_t premium, withdrawal, cashValue, deathBenefit, accountValue;
};

class VantorParserTest : public ::testing::Test {
 protected:
  void SetUp() override { context.workspace = core::CaseWorkspace{&record, &loans, &credits, nullptr}; }

  // A new print file: the parser starts afresh and is called once.
  core::ParseResult start(const std::string& text) {
    text_ = std::make_unique<std::string>(text);
    file = std::make_unique<core::PrintFile>();
    file->file.openMemory(text_->data(), text_->size(), true);
    parser.startFile();
    return next();
  }
  // The next call on the same file, as after result 3.
  core::ParseResult next() {
    context.workspace.clear();
    return parser.parseReport(context, *file);
  }

  int rowsInUse() const {
    int n = 0;
    while (n < core::kYearRows && record.rows[n].year > 0) ++n;
    return n;
  }
  void expectRows(const std::vector<RowFigures>& rows) const {
    ASSERT_EQ(rowsInUse(), static_cast<int>(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) {
      SCOPED_TRACE("row " + std::to_string(i));
      const core::YearRow& r = record.rows[i];
      EXPECT_EQ(r.year, rows[i].year);
      EXPECT_EQ(r.premium, rows[i].premium);
      EXPECT_EQ(r.withdrawal, rows[i].withdrawal);
      EXPECT_EQ(r.cashValue, rows[i].cashValue);
      EXPECT_EQ(r.deathBenefit, rows[i].deathBenefit);
      EXPECT_EQ(r.accountValue, rows[i].accountValue);
    }
    if (rows.size() < core::kYearRows) {
      const core::YearRow& after = record.rows[rows.size()];
      EXPECT_EQ(after.premium, 0);
      EXPECT_EQ(after.withdrawal, 0);
      EXPECT_EQ(after.cashValue, 0);
    }
  }

  core::CaseRecord record;
  core::YearArray loans, credits;
  core::ParseContext context;
  vantor::VantorParser parser;
  std::unique_ptr<core::PrintFile> file;

 private:
  std::unique_ptr<std::string> text_;
};

}  // namespace qvx::test
