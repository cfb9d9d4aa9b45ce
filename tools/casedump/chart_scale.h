// Scaling a chart of yearly rows: the value axis with its ticks, and where a
// value or a row lies along a line of positions (a terminal's dots, an SVG's
// tenths of a pixel), so the terminal and the SVG draw the same picture.
// Pure and total: any int32 amounts, any number of rows, and every result
// lies within its line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qvx::casedump {

// From `low` to `high` in ticks `step` apart, 0 among them (amounts are
// read against 0: a cash value near the face amount is not drawn as a fall
// to nothing). Tick labels are counted in `unit`: 1, 1000, a million or a
// billion, the largest that divides the step.
struct ValueAxis {
  int64_t low = 0;
  int64_t high = 1;
  int64_t step = 1;
  int64_t unit = 1;
  int64_t intervals() const { return (high - low) / step; }
};

// The axis for values from `least` to `most` with at most `maxIntervals`
// steps (taken as at least 2, which a range across 0 needs): the smallest
// step of 1, 2 or 5 times a power of ten that keeps within them. All values
// 0 give the axis from 0 to 1.
ValueAxis valueAxis(int32_t least, int32_t most, int maxIntervals);
// The most steps of a chart's value axis, on a terminal and in the SVG
// alike, so both show the same ticks: on a terminal, three rows or more
// apart.
constexpr int kMostIntervals = 6;

// The most positions a line may have: far beyond any picture, and small
// enough that the arithmetic below cannot overflow.
constexpr int kMostPositions = 1 << 24;

// Where `value` lies on positions 0 to `positions` - 1 (at most
// kMostPositions), 0 at the axis's low end, rounded to the nearest; a value
// beyond the axis lies at its end.
int valuePosition(const ValueAxis& axis, int64_t value, int positions);

// Where row `index` of `count` lies on positions 0 to `positions` - 1: the
// first at 0, the last at the end, the others evenly between; one row alone
// in the middle.
int rowPosition(size_t index, size_t count, int positions);

// A tick as its label: the value in the axis's unit with thousands
// separators ("1,500", "-2").
std::string tickLabel(const ValueAxis& axis, int64_t tick);
// What the labels count: "" for the amounts themselves, "thousands",
// "millions", "billions".
const char* unitName(const ValueAxis& axis);

}  // namespace qvx::casedump
