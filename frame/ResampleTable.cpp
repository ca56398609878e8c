#include "frame/ResampleTable.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/CheckedAlloc.h"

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

struct LRowTaps {
  int64_t first = 0;
  std::vector<int16_t> weights;
};

// The taps of output i, normalised, trimmed and (with padding) widened.
void BuildRow(LRowTaps& row, int64_t i, int64_t source, double scale, double f, double radius, int64_t capacity,
              bool padding) {
  double centre = (static_cast<double>(i) + 0.5) * scale;
  int64_t from = static_cast<int64_t>(centre - radius);
  int64_t to = static_cast<int64_t>(centre + radius);
  std::vector<double> w;
  int64_t first = -1;
  for (int64_t j = from; j <= to && j - from < capacity; ++j) {
    if (j < 0 || j >= source) continue;
    double v = CubicKernel((centre - static_cast<double>(j) - 0.5) / f);
    if (!(v > 0)) v = 0;  // negative lobes and non-numbers
    if (first < 0) first = j;
    w.push_back(v);
  }
  row.weights.clear();
  row.first = first < 0 ? 0 : first;
  double sum = 0;
  for (double v : w) sum += v;
  if (w.empty() || !(sum > 0)) return;
  for (double& v : w) v /= sum;

  // Drop leading and trailing taps whose running sum stays below 0.002.
  size_t lead = 0;
  for (double run = 0; lead < w.size(); ++lead) {
    run += w[lead];
    if (run >= 0.002) break;
  }
  size_t end = w.size();
  for (double run = 0; end > lead; --end) {
    run += w[end - 1];
    if (run >= 0.002) break;
  }
  row.first += static_cast<int64_t>(lead);
  for (size_t k = lead; k < end; ++k) row.weights.push_back(static_cast<int16_t>(w[k] * 16384.0));

  // The four-tap vector pass reads four samples from the first index.
  if (padding && source >= 4 && row.first > source - 4) {
    std::vector<int16_t> wide(4, 0);
    int64_t shift = row.first - (source - 4);
    for (size_t k = 0; k < row.weights.size() && shift + static_cast<int64_t>(k) < 4; ++k)
      wide[shift + k] = row.weights[k];
    row.first = source - 4;
    row.weights = wide;
  }
}

}  // namespace

bool BuildResampleTable(LResampleTable& table, int64_t source, int64_t destination, int64_t alignment,
                        bool padding) {
  table.Free();
  if (source <= 0 || destination <= 0 || alignment < 4 || alignment % 4 != 0) return false;
  double scale = static_cast<double>(source) / static_cast<double>(destination);
  double f = std::max(scale, 1.0);
  double radius = 2 * f;
  int64_t capacity = static_cast<int64_t>(2 * radius + 1);
  int64_t group = alignment / 4;
  int64_t outputs = padding ? (destination + group - 1) / group * group : destination;

  std::vector<LRowTaps> rows(static_cast<size_t>(destination));
  int64_t widest = 0;
  for (int64_t i = 0; i < destination; ++i) {
    BuildRow(rows[i], i, source, scale, f, radius, capacity, padding);
    widest = std::max<int64_t>(widest, static_cast<int64_t>(rows[i].weights.size()));
  }
  int64_t perRow = alignment / 2;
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
  uint8_t* aligned = raw + (alignment - reinterpret_cast<uintptr_t>(raw) % alignment) % alignment;
  for (int64_t i = 0; i < outputs; ++i) {
    auto* w = reinterpret_cast<ResampleTap*>(aligned + i * rowBytes);
    int64_t n = 0, first = 0;
    if (i < destination) {
      n = static_cast<int64_t>(rows[i].weights.size());
      first = rows[i].first;
      std::copy(rows[i].weights.begin(), rows[i].weights.end(), w);
    }
    entries[i] = {w, first, n};
  }
  table.entries = entries;
  table.weightBlock = reinterpret_cast<ResampleTap*>(raw);
  table.outputCount = outputs;
  table.maxTaps = widest;
  table.rowBytes = rowBytes;
  return true;
}
