// The case record, its yearly rows, the yearly arrays and the split-dollar
// record: the data that travels from a report parser to the case file.
//
// The layouts are the file formats that the presentation software reads, so
// every offset and width is binding. Integers are little-endian two's
// complement whatever the host; they are held in Int16LE / Int32LE, which
// have alignment 1 and no padding, so each structure has exactly the byte
// layout of the file and is written as it lies in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qvx::core {

// Sums and differences of amounts are taken in 32-bit two's complement, as
// the original arithmetic did; these never overflow into undefined behaviour.
inline int32_t wrapAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t wrapSub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline int32_t wrapNeg(int32_t a) { return wrapSub(0, a); }
inline int16_t wrapAdd16(int16_t a, int16_t b) {
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint16_t>(a) + static_cast<uint16_t>(b)));
}
inline int16_t wrapSub16(int16_t a, int16_t b) {
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint16_t>(a) - static_cast<uint16_t>(b)));
}

struct Int16LE {
  uint8_t b[2];
  operator int16_t() const { return static_cast<int16_t>(static_cast<uint16_t>(b[0] | (b[1] << 8))); }
  Int16LE& operator=(int16_t v) {
    uint16_t u = static_cast<uint16_t>(v);
    b[0] = static_cast<uint8_t>(u);
    b[1] = static_cast<uint8_t>(u >> 8);
    return *this;
  }
  Int16LE& operator|=(int16_t v) { return *this = static_cast<int16_t>(*this | v); }
};

struct Int32LE {
  uint8_t b[4];
  operator int32_t() const {
    return static_cast<int32_t>(uint32_t{b[0]} | (uint32_t{b[1]} << 8) | (uint32_t{b[2]} << 16) |
                                (uint32_t{b[3]} << 24));
  }
  Int32LE& operator=(int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(u >> (8 * i));
    return *this;
  }
  Int32LE& operator+=(int32_t v) { return *this = wrapAdd(*this, v); }
  Int32LE& operator-=(int32_t v) { return *this = wrapSub(*this, v); }
};

// summaryFlags bits.
enum : uint8_t {
  kPremiumChanges = 1,
  kHasWithdrawals = 2,
  kDeathBenefitChanges = 4,
};

struct CaseHeader {
  char planTitle[73];     // 0: no terminator when the title has 73 characters or more
  uint8_t zero73;         // 73
  Int16LE mecStatus;      // 74
  char sourceCode[2];     // 76: two characters, no terminator
  Int16LE leAge;          // 78
  uint8_t summaryFlags;   // 80: the file adds the bits the writer computes
  char insuredName[36];   // 81
  Int16LE issueAge;       // 117
  char sexText[8];        // 119
  char riskClass[11];     // 127
  Int32LE faceAmount;     // 138
  Int32LE interestRate;   // 142: thousandths of a percent
  char premiumMode[12];   // 146
  Int16LE ageAtYearEnd;   // 158
};

struct YearRow {
  Int16LE year;  // in use while > 0
  Int32LE premium;
  Int32LE withdrawal;
  Int32LE cashValue;
  Int32LE deathBenefit;
  Int32LE accountValue;
};

constexpr int kYearRows = 100;

struct CaseRecord {
  CaseHeader header;
  YearRow rows[kYearRows];
};

// loanByYear and creditByYear: index = policy year - 1.
struct YearArray {
  Int32LE entry[kYearRows];
};

struct SplitDollarRow {
  Int16LE year;  // in use while > 0
  Int32LE premium;
  Int32LE reimbursement;
  Int32LE payable;
  Int32LE equity;
  Int32LE benefit;
  Int32LE premium2;
  Int32LE receivableA;
  Int32LE receivableB;
};

constexpr int kSplitDollarRows = 80;

// planKind values.
enum : uint8_t { kSplitDollarPlan = 0, kExecutiveBonusPlan = 2 };

struct SplitDollarRecord {
  uint8_t planKind;
  uint8_t zero1[191];
  CaseHeader caseHeader;  // the file has the case record's header here
  SplitDollarRow rows[kSplitDollarRows];
};

// The data of the illustration being converted. The driver allocates record,
// loanByYear and creditByYear once, and clears them and sets splitDollar to
// none before every parser call. A SplitDollarRecord belongs to the parser
// that fills it.
struct CaseWorkspace {
  CaseRecord* record = nullptr;
  YearArray* loanByYear = nullptr;
  YearArray* creditByYear = nullptr;
  SplitDollarRecord* splitDollar = nullptr;  // none: the .ADV form is written

  void clear() {
    std::memset(record, 0, sizeof *record);
    std::memset(loanByYear, 0, sizeof *loanByYear);
    std::memset(creditByYear, 0, sizeof *creditByYear);
    splitDollar = nullptr;
  }
};

static_assert(sizeof(Int16LE) == 2 && alignof(Int16LE) == 1);
static_assert(sizeof(Int32LE) == 4 && alignof(Int32LE) == 1);
static_assert(sizeof(CaseHeader) == 160);
static_assert(offsetof(CaseHeader, mecStatus) == 74);
static_assert(offsetof(CaseHeader, sourceCode) == 76);
static_assert(offsetof(CaseHeader, leAge) == 78);
static_assert(offsetof(CaseHeader, summaryFlags) == 80);
static_assert(offsetof(CaseHeader, insuredName) == 81);
static_assert(offsetof(CaseHeader, issueAge) == 117);
static_assert(offsetof(CaseHeader, sexText) == 119);
static_assert(offsetof(CaseHeader, riskClass) == 127);
static_assert(offsetof(CaseHeader, faceAmount) == 138);
static_assert(offsetof(CaseHeader, interestRate) == 142);
static_assert(offsetof(CaseHeader, premiumMode) == 146);
static_assert(offsetof(CaseHeader, ageAtYearEnd) == 158);
static_assert(sizeof(YearRow) == 22);
static_assert(offsetof(YearRow, premium) == 2);
static_assert(offsetof(YearRow, withdrawal) == 6);
static_assert(offsetof(YearRow, cashValue) == 10);
static_assert(offsetof(YearRow, deathBenefit) == 14);
static_assert(offsetof(YearRow, accountValue) == 18);
static_assert(sizeof(CaseRecord) == 2360);
static_assert(offsetof(CaseRecord, rows) == 160);
static_assert(sizeof(YearArray) == 400);
static_assert(sizeof(SplitDollarRow) == 34);
static_assert(offsetof(SplitDollarRow, reimbursement) == 6);
static_assert(offsetof(SplitDollarRow, payable) == 10);
static_assert(offsetof(SplitDollarRow, equity) == 14);
static_assert(offsetof(SplitDollarRow, benefit) == 18);
static_assert(offsetof(SplitDollarRow, premium2) == 22);
static_assert(offsetof(SplitDollarRow, receivableA) == 26);
static_assert(offsetof(SplitDollarRow, receivableB) == 30);
static_assert(sizeof(SplitDollarRecord) == 3072);
static_assert(offsetof(SplitDollarRecord, caseHeader) == 192);
static_assert(offsetof(SplitDollarRecord, rows) == 352);

}  // namespace qvx::core
