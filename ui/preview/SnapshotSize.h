// The size of a snapshot picture: settings section "Snapshots", values
// "Width" and "Height" (1920 x 1080 without them), each kept within
// 16..16384 and the whole within a pixel budget, so that a hand-edited
// setting cannot ask the renderer for an impossible picture.
#pragma once

#include <cstdint>

inline constexpr int32_t kSnapshotMinSide = 16;
inline constexpr int32_t kSnapshotMaxSide = 16384;
inline constexpr int64_t kSnapshotMaxPixels = int64_t(8192) * 8192;

struct LSnapshotSize {
  int32_t width = 1920;
  int32_t height = 1080;
};

// Clamps the sides, then shrinks both in proportion to the pixel budget.
LSnapshotSize ClampSnapshotSize(int64_t width, int64_t height);
LSnapshotSize ReadSnapshotSize();
