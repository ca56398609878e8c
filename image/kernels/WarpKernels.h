// Whole-picture moves of pixels: the wave displacement of Waves, the ripple
// of Ripple and the flips. CPU forms (no usable GPU here); four-byte pixels
// unless said.
#pragma once

#include <cstdint>

struct LImageBuffer;

struct LWaveSettings {
  int32_t horizontalCount = 1;
  int32_t verticalCount = 1;
  double widthAmplitude = 0;   // percent of the width
  double heightAmplitude = 0;  // percent of the height
  double phase = 0;            // radians
};
// destination (given the source's size, else untouched) = the source moved
// by the two sine waves, sampled bilinearly; outside pixels transparent black.
void WarpWaves(LImageBuffer& destination, const LImageBuffer& source, const LWaveSettings& settings);

// destination (of the source's size, else untouched) = the source shifted
// by four periods of sine across each side, ax and ay fractions of the sides.
void ApplyRippleDisplacement(double ax, double ay, LImageBuffer& destination, const LImageBuffer& source);

// Mode 0 copy, 1 left-right mirror, 2 upside down, 3 both; in place when
// destination is source. Packed formats 0 to 9; 0 done, 2 unsupported.
int32_t FlipImage(int32_t mode, const LImageBuffer& source, LImageBuffer& destination);
