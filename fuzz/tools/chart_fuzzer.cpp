// Any amounts, numbers of rows and lines for casedump's chart scaling, and
// the charts drawn from rows made of the same bytes. Besides the
// sanitizers' checks: the axis holds 0 and both values on round ticks
// within the steps allowed, every position lies on its line in the order
// of the values and rows, and every chart keeps to 80x24.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "converters/core/case_reader.h"
#include "tools/casedump/case_facts.h"
#include "tools/casedump/case_print.h"
#include "tools/casedump/chart_scale.h"
#include "tools/casedump/chart_svg.h"
#include "tools/casedump/chart_text.h"

namespace {

using namespace qvx::casedump;

// Aborts directly rather than through assert, so the checks still run in a build that defines
// NDEBUG.
void check(bool ok) {
  if (!ok) std::abort();
}

// The fuzzer's bytes as numbers, zero once they run out.
class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  template <typename T>
  T next() {
    T value{};
    // at_ moves on by the full size even after a short read, so it can pass size_; the inner min
    // keeps the subtraction from wrapping. With 3 bytes, a first int32_t copies 3 and leaves its
    // last byte zero, and the next copies none.
    const size_t n = std::min(sizeof value, size_ - std::min(at_, size_));
    std::memcpy(&value, data_ + at_, n);
    at_ += sizeof value;
    return value;
  }
  bool more() const { return at_ < size_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

void checkScaling(Bytes& in) {
  const auto a = in.next<int32_t>(), b = in.next<int32_t>();
  const int maxIntervals = in.next<uint8_t>() % 12;
  const int positions = in.next<int32_t>();
  const ValueAxis axis = valueAxis(a, b, maxIntervals);
  check(axis.step > 0 && axis.low <= 0 && axis.high >= 0);
  check(axis.low <= std::min(a, b) && axis.high >= std::max(a, b));
  check(axis.low % axis.step == 0 && axis.high % axis.step == 0);
  // Two intervals are allowed even when 0 or 1 was asked for: values such as -5 and 5 need a tick
  // on each side of 0.
  check(axis.intervals() >= 1 && axis.intervals() <= std::max(maxIntervals, 2));
  check(axis.step % axis.unit == 0 && tickLabel(axis, axis.low).size() <= 14 && tickLabel(axis, axis.high).size() <= 14);

  // positions may be zero or negative; the clamp makes such a line one position long, so last is
  // 0.
  const int last = std::clamp(positions, 1, kMostPositions) - 1;
  const int pa = valuePosition(axis, a, positions), pb = valuePosition(axis, b, positions);
  check(pa >= 0 && pa <= last && pb >= 0 && pb <= last);
  // Each half applies only when its order holds; equal values meet both, so pa must equal pb.
  check((a > b || pa <= pb) && (a < b || pa >= pb));
  check(valuePosition(axis, axis.low, positions) == 0 && valuePosition(axis, axis.high, positions) == last);

  const auto count = in.next<uint64_t>();
  auto i = in.next<uint64_t>(), j = in.next<uint64_t>();
  if (i > j) std::swap(i, j);
  const int ri = rowPosition(i, count, positions), rj = rowPosition(j, count, positions);
  check(ri >= 0 && ri <= rj && rj <= last);
  // A single row is both first and last and can't sit at both ends; a count of 0 would wrap count
  // - 1.
  if (count > 1) check(rowPosition(0, count, positions) == 0 && rowPosition(count - 1, count, positions) == last);
}

std::string withoutEscapes(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\x1b') {
      // Leaves i on the closing 'm', which the loop's ++i then steps over.
      i = text.find('m', i);
      check(i != std::string::npos);
      continue;
    }
    out += text[i];
  }
  return out;
}

void checkCharts(Bytes& in) {
  const auto flags = in.next<uint8_t>();
  qvx::core::CaseFileContents c;
  c.form = (flags & 1) != 0 ? qvx::core::CaseFileContents::Form::spd : qvx::core::CaseFileContents::Form::adv;
  const size_t most = c.form == qvx::core::CaseFileContents::Form::adv ? 100 : 80;
  // A row takes 14 bytes; a last one cut short is filled with zeros.
  while (in.more() && c.rows.size() < most && c.splitRows.size() < most) {
    const auto year = in.next<int16_t>();
    const auto first = in.next<int32_t>(), second = in.next<int32_t>(), third = in.next<int32_t>();
    if (c.form == qvx::core::CaseFileContents::Form::adv) {
      qvx::core::YearRow r{};
      r.year = year;
      r.cashValue = first;
      r.deathBenefit = second;
      r.accountValue = third;
      c.rows.push_back(r);
    } else {
      qvx::core::SplitDollarRow r{};
      r.year = year;
      r.equity = r.receivableB = first;
      r.benefit = second;
      r.receivableA = third;
      c.splitRows.push_back(r);
    }
  }
  const ChartStyle style{(flags & 2) != 0, (flags & 4) != 0};
  // Escapes go first, so that the width below counts only what shows.
  const std::string text = withoutEscapes(formatChart("C_AUTO_C.ADV", c, style));
  size_t lines = 0;
  for (size_t at = 0, end; at < text.size(); at = end + 1) {
    end = text.find('\n', at);
    check(end != std::string::npos);
    const std::string line = text.substr(at, end - at);
    // A blank line restarts the count, so the limit holds for each block of lines, not for the
    // whole text.
    lines = line.empty() ? 0 : lines + 1;
    check(lines <= kMostChartLines);
    check(displayWidth(line) <= kTextWidth);
  }
  check(formatSvg(c).ends_with("</svg>\n"));
}

}  // namespace

// Both checks read from one Bytes: scaling takes the first 37 bytes, the flags are the 38th, and
// rows start after it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Bytes in(data, size);
  checkScaling(in);
  checkCharts(in);
  return 0;
}
