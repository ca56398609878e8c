// The render nodes that add film artefacts, grain or light: Old Film
// (flicker, monochrome, spots, lines and shake), Noise, Shadow and
// Spotlight, with the spotlight kernel.
#pragma once

#include <cstdint>
#include <vector>

class LEffect;
class LFrameSourcePtr;
class LProgressSink;
struct LImageBuffer;

// The node of one of these effects over upstream; false for other effects.
bool BuildFilmLightNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream, const LEffect& effect);

// Old Film's shake: the positions (0..1 over the clip) of its jitter points
// for a clip lengthMs long, one every 60 ms, at most kMostJitterPoints.
inline constexpr int64_t kMostJitterPoints = 100000;
std::vector<double> OldFilmJitterPositions(int64_t lengthMs);

// The spotlight's values: centre in percent from the middle, radius percent
// of the shorter side, softness, colour, axis scales (1..100), opacity.
struct LSpotlightValues {
  double x = 0, y = 0, radius = 50, softness = 1;
  uint8_t red = 0, green = 0, blue = 0;
  double scaleX = 100, scaleY = 100, opacity = 1;
};
// Darkens or colours a BGRA32 frame outside an ellipse: 0 done, 2 unusable
// (nothing for opacity 0 or a radius below one pixel).
int32_t DrawSpotlight(const LSpotlightValues& values, LImageBuffer& frame);

// Noise's grain over a BGRA32 frame: intensity, saturation and coverage in
// percent; the generator is the calling thread's.
void AddGrain(LImageBuffer& frame, double intensity, double saturation, double coverage);
