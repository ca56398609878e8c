/*
 * Builds window tables by evaluating a shape function at each index in double precision and
 * storing floats. The table owns its memory through raw, while data is the aligned pointer that
 * gets filled; moves hand over both and leave the source empty.
 */
#include "audio/WindowTables.h"

#include <cmath>
#include <utility>

#include "audio/AlignedFloatPair.h"
#include "base/containers/CheckedAlloc.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

template <typename Shape>
LWindowTable MakeWindow(uint64_t n, Shape shape) {
  LWindowTable table;
  table.data = AllocAlignedFloats(n, &table.raw);
  // A refused allocation returns with size still 0, so loops over size do nothing.
  if (!table.data) return table;
  table.size = n;
  for (uint64_t i = 0; i < n; ++i) table.data[i] = static_cast<float>(shape(static_cast<double>(i)));
  return table;
}

}  // namespace

LWindowTable::~LWindowTable() { CheckedFree(raw); }

LWindowTable::LWindowTable(LWindowTable&& other) noexcept
    : data(std::exchange(other.data, nullptr)),
      size(std::exchange(other.size, 0)),
      raw(std::exchange(other.raw, nullptr)) {}

LWindowTable& LWindowTable::operator=(LWindowTable&& other) noexcept {
  // Without this test a self-move would free the block and keep pointers to it.
  if (this != &other) {
    CheckedFree(raw);
    data = std::exchange(other.data, nullptr);
    size = std::exchange(other.size, 0);
    raw = std::exchange(other.raw, nullptr);
  }
  return *this;
}

LWindowTable MakeHammingWindow(uint64_t n) {
  const double period = static_cast<double>(n);
  return MakeWindow(n, [period](double i) { return 0.54 - 0.46 * std::cos(2.0 * kPi * i / period); });
}

// Dividing by n leaves out the closing zero: n = 4 gives 0, 0.5, 1, 0.5.
LWindowTable MakeHannWindow(uint64_t n) {
  const double period = static_cast<double>(n);
  return MakeWindow(n, [period](double i) { return 0.5 * (1.0 - std::cos(2.0 * kPi * i / period)); });
}

LWindowTable MakeSineWindow(uint64_t n) {
  // With n = 1 the span would be 0 and the shape would divide by it.
  if (n < 2) return LWindowTable();
  const double span = static_cast<double>(n - 1);
  return MakeWindow(n, [span](double i) { return std::cos(kPi * i / span - kPi / 2.0); });
}
