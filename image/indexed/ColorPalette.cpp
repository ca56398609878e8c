/*
 * Owns a heap array of colour entries and replaces it whole whenever it grows or is copied. Reset
 * is the base: the sizing constructor and CopyFrom both go through it, and it drops the old
 * entries before it tries for new ones. Append instead builds the larger array first, so a failure
 * there costs nothing.
 */
#include "image/indexed/ColorPalette.h"

#include <cstring>

#include "base/containers/CheckedAlloc.h"

LColorPalette::LColorPalette(uint64_t n) { Reset(n); }

LColorPalette::~LColorPalette() { CheckedFree(entries); }

bool LColorPalette::Reset(uint64_t n) {
  CheckedFree(entries);
  entries = nullptr;
  count = 0;
  transparentIndex = kNoTransparentIndex;
  if (n == 0) return true;
  // Tested before the multiplication, which would otherwise wrap and give an array far smaller
  // than n entries. The old entries are gone by now, so a failed Reset or CopyFrom leaves an empty
  // palette.
  if (n > UINT64_MAX / sizeof(LPaletteColor)) {
    ReportAllocationFailure();
    return false;
  }
  entries = static_cast<LPaletteColor*>(CheckedMalloc(n * sizeof(LPaletteColor)));
  if (!entries) return false;
  for (uint64_t i = 0; i < n; ++i) entries[i] = LPaletteColor{};
  count = n;
  return true;
}

void LColorPalette::Shrink(uint64_t n) {
  if (n < count) count = n;
  // The array keeps its size; only count drops. A transparent entry that was cut off must be
  // forgotten, or the index would point past the end.
  if (transparentIndex >= count) transparentIndex = kNoTransparentIndex;
}

bool LColorPalette::Append(const LPaletteColor& colour) {
  auto* grown = static_cast<LPaletteColor*>(CheckedMalloc((count + 1) * sizeof(LPaletteColor)));
  if (!grown) return false;
  if (count) std::memcpy(grown, entries, count * sizeof(LPaletteColor));
  grown[count] = colour;
  CheckedFree(entries);
  entries = grown;
  ++count;
  return true;
}

bool LColorPalette::CopyFrom(const LColorPalette& source) {
  if (&source == this) return true;
  if (!Reset(source.count)) return false;
  if (count) std::memcpy(entries, source.entries, count * sizeof(LPaletteColor));
  transparentIndex = source.transparentIndex;
  return true;
}

uint32_t LColorPalette::FindNearest(uint8_t blue, uint8_t green, uint8_t red) const {
  uint32_t best = 0;
  int64_t bestDistance = INT64_MAX;
  for (uint64_t i = 0; i < count; ++i) {
    if (i == transparentIndex) continue;
    const int32_t db = int32_t{entries[i].blue} - blue;
    const int32_t dg = int32_t{entries[i].green} - green;
    const int32_t dr = int32_t{entries[i].red} - red;
    const int64_t distance = int64_t{db} * db + int64_t{dg} * dg + int64_t{dr} * dr;
    // Strictly less keeps the lowest index on ties. An exact match ends the search, since no later
    // entry can beat 0.
    if (distance < bestDistance) {
      bestDistance = distance;
      best = static_cast<uint32_t>(i);
      if (distance == 0) break;
    }
  }
  return best;
}
