// The motion-removal background of object removal: for every painted pixel
// the colour it shows most often over the whole clip, so a passing object
// disappears behind what stays. LImageOverlayFilter draws that background
// over every frame.
#pragma once

#include <cstdint>

#include "effects/EffectFilter.h"
#include "frame/ImageBuffer.h"

// At most this many distinct colours are counted for one pixel; later new
// colours of a pixel that has them all are not counted.
inline constexpr uint32_t kMaxHistogramColours = 64;

struct LMotionRemovalJob {
  LFrameSourcePtr source;
  const LImageBuffer* mask = nullptr;
  LImageBuffer* output = nullptr;  // gets the background (transparent where nothing is drawn)
};

// Scans the source once from 0; 0 done, 1 cancelled, 2 failed. The source
// is sought back to 0 afterwards.
int BuildMotionRemovalBackground(LProgressSink& sink, LMotionRemovalJob& job);

// Draws its image over each frame at (0, 0) by the image's alpha.
class LImageOverlayFilter : public LEffectFilter {
 public:
  LImageOverlayFilter(const LFrameSourcePtr& upstream, LImageBuffer& image);
  ~LImageOverlayFilter() override;
  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override;

 private:
  LImageBuffer image_;
};
