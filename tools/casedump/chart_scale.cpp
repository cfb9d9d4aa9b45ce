// Scaling a chart; see chart_scale.h.
#include "tools/casedump/chart_scale.h"

#include <algorithm>
#include <cmath>

#include "tools/casedump/case_facts.h"

namespace qvx::casedump {
namespace {

// Both operands are at least 0 and the divisor above 0.
int64_t ceilDiv(int64_t n, int64_t d) { return (n + d - 1) / d; }

}  // namespace

// For -1200 to 98000 in at most 6 steps, a step of 10000 needs 1 + 10 and 20000 needs 1 + 5, so
// the axis runs from -20000 to 100000 in thousands.
ValueAxis valueAxis(int32_t least, int32_t most, int maxIntervals) {
  // Widened to 64 bits first, because the least int32 has no positive counterpart when negated
  // below.
  const int64_t low = std::min<int64_t>(0, std::min(least, most));
  const int64_t high = std::max<int64_t>(0, std::max(least, most));
  ValueAxis axis;
  if (low == 0 && high == 0) return axis;
  // Each side of 0 takes at least one step, so with 1 allowed the loop below would never end for a
  // range across 0.
  const int64_t allowed = std::max(maxIntervals, 2);
  const auto intervalsOf = [&](int64_t step) { return ceilDiv(-low, step) + ceilDiv(high, step); };
  // 1, 2, 5, 10, 20, ...: the range is below 2^33, so 10^10 always does.
  int64_t power = 1, step = 1;
  for (int k = 0; intervalsOf(step) > allowed; ++k) {
    if (k % 3 == 2) power *= 10;
    step = (k % 3 == 0 ? 2 : k % 3 == 1 ? 5 : 1) * power;
  }
  axis.step = step;
  // Each side is rounded outwards in whole steps from 0, which keeps 0 on a tick.
  axis.low = -ceilDiv(-low, step) * step;
  axis.high = ceilDiv(high, step) * step;
  for (int64_t unit : {int64_t{1000000000}, int64_t{1000000}, int64_t{1000}}) {
    if (step % unit == 0) {
      axis.unit = unit;
      break;
    }
  }
  return axis;
}

// Adding half the divisor rounds to the nearest, halves upwards: 25 on an axis from 0 to 100 with
// 11 positions is 2.5 and gives 3.
int valuePosition(const ValueAxis& axis, int64_t value, int positions) {
  const int64_t last = std::clamp(positions, 1, kMostPositions) - 1;
  const int64_t range = axis.high - axis.low;
  if (range <= 0) return 0;
  const int64_t offset = std::clamp(value, axis.low, axis.high) - axis.low;
  // Below 2^34 times 2^24, twice: far inside 64 bits.
  return static_cast<int>((2 * offset * last + range) / (2 * range));
}

// Four rows on 11 positions lie at 0, 3, 7 and 10. An index past the end counts as the last row.
int rowPosition(size_t index, size_t count, int positions) {
  const uint64_t last = static_cast<uint64_t>(std::clamp(positions, 1, kMostPositions) - 1);
  if (count <= 1) return static_cast<int>(last / 2);
  const uint64_t span = count - 1;
  const uint64_t at = std::min<uint64_t>(index, span);
  if (span <= kMostPositions) return static_cast<int>((2 * at * last + span) / (2 * span));  // below 2^50
  // More rows than any line has positions: near enough in floating point.
  return static_cast<int>(std::llround(static_cast<long double>(at) / static_cast<long double>(span) *
                                       static_cast<long double>(last)));
}

// The division is exact for a tick of the axis, since the unit divides the step.
std::string tickLabel(const ValueAxis& axis, int64_t tick) { return amountText(tick / axis.unit); }

const char* unitName(const ValueAxis& axis) {
  switch (axis.unit) {
    case 1000: return "thousands";
    case 1000000: return "millions";
    case 1000000000: return "billions";
    default: return "";
  }
}

}  // namespace qvx::casedump
