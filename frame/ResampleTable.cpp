/*
 * Computes, for one image axis, which source samples feed each output sample and with what 16-bit
 * weights. BuildResampleTable derives the scale and filter radius, has BuildRow fill a temporary
 * flat block row by row using CubicKernel, and then copies the rows into one aligned block sized
 * by the widest row. The table owns that block and the entries pointing into it, so both are
 * released together.
 */
#include "frame/ResampleTable.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/containers/Array.h"
#include "base/containers/CheckedAlloc.h"

void LResampleTable::Free() {
  CheckedFree(entries);
  CheckedFree(weightBlock);
  entries = nullptr;
  weightBlock = nullptr;
  outputCount = 0;
  maxTaps = 0;
  rowBytes = 0;
}

double CubicKernel(double x) {
  double t = std::fabs(x);
  if (t <= 1) return 1.5 * t * t * t - 2.5 * t * t + 1;
  if (t < 2) return -0.5 * t * t * t + 2.5 * t * t - 4 * t + 2;
  return 0;
}

namespace {

// The taps of output i into weights (room for capacity + 4), normalised,
// trimmed and (with padding) widened; scratch holds capacity doubles.
// Returns the tap count and sets *firstIndex.
int64_t BuildRow(int16_t* weights, double* scratch, int64_t* firstIndex, int64_t i, int64_t source, double scale,
                 double f, double radius, int64_t capacity, bool padding) {
  double centre = (static_cast<double>(i) + 0.5) * scale;
  // The cast truncates towards zero, so a window starting before the image may begin at a negative
  // j, which the loop skips.
  int64_t from = static_cast<int64_t>(centre - radius);
  int64_t to = static_cast<int64_t>(centre + radius);
  int64_t n = 0, first = -1;
  double sum = 0;
  for (int64_t j = from; j <= to && j - from < capacity; ++j) {
    if (j < 0 || j >= source) continue;
    // Sample j has its centre at j + 0.5. Dividing by f stretches the kernel when shrinking, so
    // that the skipped samples still contribute.
    double v = CubicKernel((centre - static_cast<double>(j) - 0.5) / f);
    if (!(v > 0)) v = 0;  // negative lobes and non-numbers
    if (first < 0) first = j;
    scratch[n++] = v;
    sum += v;
  }
  *firstIndex = first < 0 ? 0 : first;
  // No usable weight means an empty row, and leaving here also avoids dividing by a zero sum.
  if (n == 0 || !(sum > 0)) return 0;
  for (int64_t k = 0; k < n; ++k) scratch[k] /= sum;

  // Drop leading and trailing taps whose running sum stays below 0.002.
  int64_t lead = 0;
  // The tap that brings the sum to 0.002 is kept: 0.001, 0.0005, 0.4 loses its first two taps. As
  // the weights sum to about 1, at least one tap survives both loops.
  for (double run = 0; lead < n; ++lead) {
    run += scratch[lead];
    if (run >= 0.002) break;
  }
  int64_t end = n;
  for (double run = 0; end > lead; --end) {
    run += scratch[end - 1];
    if (run >= 0.002) break;
  }
  *firstIndex += lead;
  int64_t count = end - lead;
  // Fixed point with 16384 as one, so even a lone tap of weight 1.0 fits int16_t.
  for (int64_t k = 0; k < count; ++k) weights[k] = static_cast<int16_t>(scratch[lead + k] * 16384.0);

  // The four-tap vector pass reads four samples from the first index.
  if (padding && source >= 4 && *firstIndex > source - 4) {
    int16_t wide[4] = {0, 0, 0, 0};
    // With source 10, first index 8 and two taps, shift is 2: the row becomes 0, 0, w0, w1
    // starting at index 6. Taps end inside the source, so shift + count is at most 4.
    int64_t shift = *firstIndex - (source - 4);
    for (int64_t k = 0; k < count && shift + k < 4; ++k) wide[shift + k] = weights[k];
    std::copy(wide, wide + 4, weights);
    *firstIndex = source - 4;
    count = 4;
  }
  return count;
}

}  // namespace

bool BuildResampleTable(LResampleTable& table, int64_t source, int64_t destination, int64_t alignment,
                        bool padding) {
  table.Free();
  if (source <= 0 || destination <= 0 || alignment < 4 || alignment % 4 != 0) return false;
  double scale = static_cast<double>(source) / static_cast<double>(destination);
  double f = std::max(scale, 1.0);
  double radius = 2 * f;
  // The most integers the window can span: 5 when enlarging (radius 2), 9 when halving (radius 4).
  int64_t capacity = static_cast<int64_t>(2 * radius + 1);
  int64_t group = alignment / 4;
  // With alignment 16 a group is 4 outputs, so 10 outputs become 12.
  int64_t outputs = padding ? (destination + group - 1) / group * group : destination;

  // Rows are built into one flat block first: capacity (+ 4 for widening)
  // weights each.
  int64_t stride = capacity + 4;
  LArray<int16_t> flat;
  LArray<int64_t> firsts, counts;
  LArray<double> scratch;
  flat.SetSizeDiscard(static_cast<uint64_t>(destination * stride));
  firsts.SetSizeDiscard(static_cast<uint64_t>(destination));
  counts.SetSizeDiscard(static_cast<uint64_t>(destination));
  scratch.SetSizeDiscard(static_cast<uint64_t>(capacity + 1));
  if (!flat.used || !firsts.used || !counts.used || !scratch.used) return false;
  int64_t widest = 0;
  for (int64_t i = 0; i < destination; ++i) {
    counts[i] = BuildRow(flat.items + i * stride, scratch.items, &firsts[i], i, source, scale, f, radius, capacity,
                         padding);
    widest = std::max(widest, counts[i]);
  }
  int64_t perRow = alignment / 2;
  // With alignment 16 a row holds a multiple of 8 weights: 5 taps take 8, 9 take 16. Row bytes are
  // thus a multiple of the alignment, which keeps each row aligned once the first is.
  int64_t rowTaps = std::max<int64_t>(1, (widest + perRow - 1) / perRow) * perRow;
  int64_t rowBytes = rowTaps * 2;

  auto* entries = static_cast<LResampleContribution*>(CheckedMalloc(sizeof(LResampleContribution) * outputs));
  // One spare alignment's worth so the block can start on the boundary.
  uint64_t blockBytes = static_cast<uint64_t>(outputs * rowBytes + alignment);
  auto* raw = static_cast<uint8_t*>(CheckedMalloc(blockBytes));
  if (!entries || !raw) {
    CheckedFree(entries);
    CheckedFree(raw);
    return false;
  }
  std::memset(raw, 0, blockBytes);
  // The outer remainder turns a full step into 0 when raw is already aligned.
  uint8_t* aligned = raw + (alignment - reinterpret_cast<uintptr_t>(raw) % alignment) % alignment;
  for (int64_t i = 0; i < outputs; ++i) {
    auto* w = reinterpret_cast<ResampleTap*>(aligned + i * rowBytes);
    int64_t n = 0, first = 0;
    // Rows past the destination length keep zero taps but still point at zeroed weights.
    if (i < destination) {
      n = counts[i];
      first = firsts[i];
      std::copy(flat.items + i * stride, flat.items + i * stride + n, w);
    }
    entries[i] = {w, first, n};
  }
  table.entries = entries;
  // The unaligned start is stored because Free must pass on the pointer that was allocated.
  table.weightBlock = reinterpret_cast<ResampleTap*>(raw);
  table.outputCount = outputs;
  table.maxTaps = widest;
  table.rowBytes = rowBytes;
  return true;
}
