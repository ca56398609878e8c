// LColorSwatch: the clickable sample of a fill (a solid colour, a linear or
// radial gradient through colour stops, or a tiled pattern) that opens the
// owner's editor; LPatternGrid: the scrollable grid of the 57 patterns.
#pragma once

#include <cstdint>
#include <vector>

#include "project/clips/BlankClip.h"
#include "ui/control/Control.h"

class LColorSwatch;

inline constexpr int32_t kPatternCount = 57;
inline constexpr int32_t kFirstPatternResource = 3029;
inline constexpr int32_t kFillGradientRadial = 3;
inline constexpr int32_t kFillGradientLinear = 4;

class LColorSwatchOwner {
 public:
  virtual ~LColorSwatchOwner() = default;
  virtual void OnSwatchClick(LColorSwatch* swatch, int32_t x, int32_t y) = 0;
};

// One entry of a gradient's preset blend.
struct LBlendEntry {
  uint32_t colour = 0;  // COLORREF
  uint8_t alpha = 255;
  float position = 0.0f;
};

// The blend of the stops in order, with the first stop's colour (opaque)
// put before them when no stop lies at 0 and the last's after them when
// none lies at 1 (both within the float epsilon).
std::vector<LBlendEntry> BuildFillBlend(const std::vector<LGradientStop>& stops);
// The radial form of a blend: entry 0 the first colour at 0 (the rim),
// then each entry at 1 - a + a * p, a = |to - from| / radius.
std::vector<LBlendEntry> RadialFillBlend(const std::vector<LBlendEntry>& blend, float ratio);

class LColorSwatch : public LBufferedControl {
 public:
  explicit LColorSwatch(LColorSwatchOwner* owner) : owner(owner) {}

  // kind becomes 2; a new index empties the pattern cache.
  void SetPattern(uint64_t index);

  void OnMouseMove(int32_t x, int32_t y) override;
  void OnLButtonUp(int32_t x, int32_t y) override;
  void Draw(LDrawContext& context) override;

  LColorSwatchOwner* owner;
  int32_t kind = kBlankSolid;
  int32_t gradientType = kFillGradientLinear;
  std::vector<LGradientStop> stops;
  float fromX = 0, fromY = 0, toX = 0, toY = 0;
  uint32_t colour = 0;
  uint64_t patternIndex = 0;
  double patternScale = 10.0;
  bool patternSmooth = true;
  bool patternCacheValid = false;
};

class LPatternGrid : public LBufferedControl {
 public:
  // The cell under (x, y) for the pitch cellSize + gap, or -1.
  int32_t CellAt(int32_t x, int32_t y) const;

  void OnLButtonUp(int32_t x, int32_t y) override;
  void Draw(LDrawContext& context) override;

  bool rowFlow = true;
  int32_t perLine = 3;
  int32_t margin = 4;
  int32_t gap = 8;
  int32_t cellSize = 0;
  int32_t itemCount = kPatternCount;
  int32_t selected = 0;
  int32_t scrollX = 0;
  int32_t scrollY = 0;
  // Set by the owner: WM_COMMAND with this id when the selection changes.
  int32_t controlId = 0;
  int32_t commandsSent = 0;
};
