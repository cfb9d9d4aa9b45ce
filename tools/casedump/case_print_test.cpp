// What casedump shows for each form, as text and as JSON.
#include "tools/casedump/case_print.h"

#include <gtest/gtest.h>

#include <cstring>

#include "converters/core/report_text.h"

namespace qvx::casedump {
namespace {

core::CaseFileContents sampleAdv() {
  core::CaseFileContents c;
  core::copyLimited(c.header.insuredName, "Jane \"JD\" Doe");
  c.header.faceAmount = 1250000;
  c.header.interestRate = 8250;
  c.header.summaryFlags = core::kPremiumChanges | core::kDeathBenefitChanges;
  core::YearRow r{};
  r.year = 1;
  r.premium = -1200;
  r.deathBenefit = 100000;
  c.rows.push_back(r);
  c.hasLoans = true;
  c.loanByYear.entry[4] = 1000;
  return c;
}

TEST(CasePrint, TextNamesFieldsAndSpellsOutFlags) {
  std::string text = formatText("C_AUTO_C.ADV", sampleAdv());
  EXPECT_NE(text.find("C_AUTO_C.ADV: case file (.ADV), 1 rows, loan array"), std::string::npos) << text;
  EXPECT_NE(text.find("Face amount      1,250,000"), std::string::npos);
  EXPECT_NE(text.find("Interest rate    8.250% (8250)"), std::string::npos);
  EXPECT_NE(text.find("0x05 (premium changes, death benefit changes)"), std::string::npos);
  EXPECT_NE(text.find("     1       -1,200            0            0        100,000"), std::string::npos) << text;
  EXPECT_NE(text.find("year   5           1,000"), std::string::npos) << text;
}

TEST(CasePrint, JsonIsEscapedAndComplete) {
  std::string json = formatJson("x.adv", sampleAdv());
  EXPECT_NE(json.find("\"insuredName\":\"Jane \\\"JD\\\" Doe\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"rows\":[{\"year\":1,\"premium\":-1200,"), std::string::npos);
  EXPECT_NE(json.find("\"loanByYear\":[0,0,0,0,1000,"), std::string::npos);
  EXPECT_NE(json.find("\"creditByYear\":null"), std::string::npos);

  core::CaseFileContents spd;
  spd.form = core::CaseFileContents::Form::spd;
  spd.planKind = core::kExecutiveBonusPlan;
  spd.header.planTitle[0] = '\x80';  // a PC character set byte
  core::SplitDollarRow r{};
  r.year = 1;
  r.receivableB = 7;
  spd.splitRows.push_back(r);
  json = formatJson("C_AUTO_C.SPD", spd);
  EXPECT_NE(json.find("\"form\":\"SPD\",\"planKind\":2"), std::string::npos) << json;
  EXPECT_NE(json.find("\"planTitle\":\"\\u0080\""), std::string::npos);
  EXPECT_NE(json.find("\"receivableB\":7}],\"damage\":[]}"), std::string::npos);
  EXPECT_NE(formatText("C_AUTO_C.SPD", spd).find("executive bonus, 1 rows"), std::string::npos);
}

}  // namespace
}  // namespace qvx::casedump
