// The Hand Drawn Overlay (119): brush strokes painted over a clip. Strokes
// belong to drawn frames, each shown from its time key until the next
// frame's; the render node paints every stroke's dabs as particles whose
// sprite is the brush's tip image.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "effects/ParticleEffectBase.h"
#include "effects/brush/BrushSettings.h"

struct LDrawnStrokePoint {
  uint8_t flag = 0;  // editor state, not written
  float x = 0, y = 0;  // fractions of the frame
  float inX = 0, inY = 0;
  float outX = 0, outY = 0;
};

struct LBrushStroke {
  std::vector<LDrawnStrokePoint> points;
  LBrushSettings brush;
};

struct LDrawnFrame {
  int64_t key = 0;  // ms from the clip's start
  std::vector<LBrushStroke> strokes;  // none: nothing is drawn from the key on
};

class LHandDrawnOverlayEffect final : public LParticleEffect {
 public:
  LHandDrawnOverlayEffect();
  LEffect* Clone() const override;
  bool Equals(const LEffect& other) const override;
  // Some stroke has a point.
  bool IsActive() const override;
  void WriteParams(LStringA* out) const override;
  void ReadParams(const char* text) override;
  LFrameSourcePtr& CreateRenderNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream,
                                    const LImageFormat& target) const override;

  // The frame within key +- 5 ms, else a new one in key order (with a copy
  // of the previous frame's strokes when asked).
  LDrawnFrame& GetOrAddFrame(int64_t key, bool copyPrevious);
  // Clears the drawing at the key (see the editor's erase); false when no
  // frame remains there.
  bool ClearFrameAt(int64_t key);
  // The frame shown at the time: within +- 5 ms, else the last one at or
  // before it; null when there is none.
  const LDrawnFrame* FrameAt(int64_t time) const;

  std::vector<LDrawnFrame> frames;  // ascending by key
};

// Six numbers "x,y,inX,inY,outX,outY", or twelve pieces whose pairs were
// written with a comma as the decimal separator; false otherwise.
bool ParseStrokePoint(const char* text, LDrawnStrokePoint* point);

class LParticleSystem;
struct LImageFormat;
// The particle system that paints the drawing's dabs at a frame size.
std::unique_ptr<LParticleSystem> MakeBrushStrokeSystem(const LHandDrawnOverlayEffect& effect,
                                                       const LImageFormat& format, int64_t durationMs);

// The built-in round tip of new strokes: a soft white disc, 500 x 500.
std::shared_ptr<LImageBuffer> DefaultBrushTip();
