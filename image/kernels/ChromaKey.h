// The chroma keyer: pixels near a key colour become transparent, by RGB
// distance (weighted 4 G, 2 R, 3 B) or by the distance of their full-range
// BT.601 chroma; between the two thresholds only alpha falls.
#pragma once

#include <cstdint>

class LProgressSink;
struct LImageBuffer;

struct LChromaKey {
  uint8_t keyBlue = 0, keyGreen = 255, keyRed = 0;
  uint8_t rgbDistance = 0;  // 1 RGB distance, 0 chroma distance
  int32_t low = 0, high = 1;  // T0 < T1, in distance units
  float feather = 0;          // 0..1; the keyer's caller feathers
  int32_t keyCb = 0, keyCr = 0;

  // Mode 0 RGB, 1 chroma, anything else: RGB for a near-grey key (spread
  // below 5), chroma otherwise. The key colour must be set first.
  void SetMode(int32_t mode);
  // From the tolerance bytes; lo >= hi becomes lo' = min(hi, 254), hi' =
  // lo + 1 (at most 255), so T0 < T1 always.
  void SetThresholds(uint8_t lo, uint8_t hi);
  // One BGRA pixel: transparent black below T0, unchanged from T1, else
  // only a lower alpha.
  void KeyPixel(const uint8_t source[4], uint8_t destination[4]) const;
  // Every pixel of a BGRA32 frame in place: 0 done, 1 cancelled, 2 not a
  // usable BGRA32 frame.
  int32_t KeyFrame(LProgressSink& sink, LImageBuffer& frame) const;
};

// Full-range BT.601 chroma in fixed point, as the keyer computes it.
int32_t KeyChromaBlue(int32_t r, int32_t g, int32_t b);
int32_t KeyChromaRed(int32_t r, int32_t g, int32_t b);
