// The geometry of a brush stroke: cubic Bezier pieces from the stroke's
// points, then dab positions at equal spacing along them. The spacing
// carries over from one piece to the next, so a joint keeps the rhythm.
#pragma once

#include <cstdint>
#include <vector>

struct LBrushSettings;

// One point of a stroke with the handles entering and leaving it.
struct LStrokeHandlePoint {
  float x = 0, y = 0;
  float inX = 0, inY = 0;
  float outX = 0, outY = 0;
};

struct LStrokeSegment {
  float startX = 0, startY = 0;
  float control1X = 0, control1Y = 0;
  float control2X = 0, control2Y = 0;
  float endX = 0, endY = 0;
};

struct LStrokeDab {
  float x = 0, y = 0;
  float factor = 1.0f;
};

// The smallest distance between dabs and the most dabs of one stroke: a
// radius or spacing of 0, or a huge curve, would otherwise place dabs for ever.
inline constexpr float kLeastDabStep = 0.25f;
inline constexpr uint64_t kMostStrokeDabs = 1000000;

// One segment per pair of consecutive points (start, its out-handle, the
// next point's in-handle, the next point); one point gives none.
std::vector<LStrokeSegment> BuildStrokeSegments(const LStrokeHandlePoint* points, uint64_t count);

class LStrokeDabber {
 public:
  // The radius and offsets are read at every dab; the settings (for the
  // spacing flag) may be null.
  LStrokeDabber(const float& radius, const float& offsetX, const float& offsetY, const LBrushSettings* settings,
                float spacingFactor);

  // The first dab at the first segment's start, then every segment's dabs.
  std::vector<LStrokeDab> PlaceStroke(const std::vector<LStrokeSegment>& segments);
  void AddCurveDabs(const LStrokeSegment& segment, float startFactor, float endFactor);
  void AddLineDabs(float endX, float endY, float startFactor, float endFactor);

  const std::vector<LStrokeDab>& Dabs() const { return dabs_; }
  float CarriedDistance() const { return carried_; }

 private:
  bool AddDab(float x, float y, float factor);
  float Step() const;

  std::vector<LStrokeDab> dabs_;
  const float& radius_;
  const float& offsetX_;
  const float& offsetY_;
  const LBrushSettings* settings_;
  float spacingFactor_;
  float carried_ = 0;
  float lastDabX_ = 0, lastDabY_ = 0;
  float currentX_ = 0, currentY_ = 0;
  uint64_t evaluations_ = 0;
};
