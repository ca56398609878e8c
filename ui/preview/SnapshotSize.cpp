/*
 * Reads the snapshot size from the settings and bounds it by side and by pixel count.
 */
#include "ui/preview/SnapshotSize.h"

#include <algorithm>
#include <cmath>

#include "base/system/SettingsAccess.h"

LSnapshotSize ClampSnapshotSize(int64_t width, int64_t height) {
  int64_t w = std::clamp<int64_t>(width, kSnapshotMinSide, kSnapshotMaxSide);
  int64_t h = std::clamp<int64_t>(height, kSnapshotMinSide, kSnapshotMaxSide);
  if (w * h > kSnapshotMaxPixels) {
    // The square root shares the cut between both sides: 16384 x 16384 gives 0.5, so 8192 x 8192.
    // Truncation keeps the product within the budget.
    const double f = std::sqrt(double(kSnapshotMaxPixels) / double(w * h));
    w = std::max<int64_t>(kSnapshotMinSide, int64_t(double(w) * f));
    h = std::max<int64_t>(kSnapshotMinSide, int64_t(double(h) * f));
  }
  return {int32_t(w), int32_t(h)};
}

LSnapshotSize ReadSnapshotSize() {
  return ClampSnapshotSize(ReadSettingInt(u"Snapshots", u"Width", 1920), ReadSettingInt(u"Snapshots", u"Height", 1080));
}
