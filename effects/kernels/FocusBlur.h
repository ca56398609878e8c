// LFocusBlur: a blur that grows with the distance from a focus area. Modes
// 0 (a sharp circle) and 3 (a sharp rectangle) blur the rest through a map
// of per-pixel radii and three rounds of variable box passes; modes 1
// (rotational) and 2 (radial) average along a line whose length grows with
// the distance from the centre, rows split over threads. BGRA32, CPU.
#pragma once

#include <cstdint>
#include <vector>

class LProgressSink;
struct LImageBuffer;

struct LFocusGeometry {
  float inner = 0, outer = 0;        // sharp up to inner, full blur from outer
  float centreX = 0, centreY = 0;    // pixels
  int32_t width = 0, height = 0;
};

class LFocusBlur {
 public:
  // Keeps the map only when the geometry and mode are unchanged; modes 1
  // and 2 free it.
  void SetParams(const LFocusGeometry& geometry, int32_t mode);
  // 0 done, 1 cancelled, 2 failed (a frame that is not BGRA32 of the set
  // size, an unknown mode, no memory).
  int32_t Apply(LProgressSink& sink, LImageBuffer& frame);

  float maximumRadius = 0;  // pixels
  const std::vector<float>& Map() const { return map_; }

 private:
  int32_t BuildMap(LProgressSink& sink);
  int32_t DirectionalBlur(LProgressSink& sink, LImageBuffer& frame);
  int32_t VariableBlur(LProgressSink& sink, LImageBuffer& frame);

  LFocusGeometry geometry_;
  int32_t mode_ = 0;
  std::vector<float> map_;
  bool mapValid_ = false;
};
