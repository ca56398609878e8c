// Whole-frame kernels of the stylise nodes: Auto Levels' per-channel
// stretch, the brightness/contrast/gamma table of Color Adjustments, and
// Cartoon's flat colours with dark edges. BGRA32 frames; 0 done, 1
// cancelled, 2 invalid frame.
#pragma once

#include <cstdint>

class LProgressSink;
struct LImageBuffer;

// Stretches each of red, green and blue so that about 1% of the pixels
// clip at either end; a channel of one value becomes 128.
int32_t AutoLevelsImage(LProgressSink& sink, LImageBuffer& frame);

struct LColorAdjustSettings {
  int32_t brightness = 0;  // -255..255
  int32_t contrast = 0;    // -100..100
  double gamma = 1;        // 0.1..5
};
// B, G, R through BuildColorAdjustTable; neutral settings change nothing
// and build no table (*builtTable tells, when given).
int32_t ColorAdjustImage(const LColorAdjustSettings& settings, LProgressSink& sink, LImageBuffer& frame,
                         bool* builtTable = nullptr);

struct LCartoonSettings {
  int32_t colours = 11;        // palette size, 1..256
  int32_t edgeThreshold = 58;  // edge grey below it is no edge
  double blur = 5;             // radius of the blur before the edges
};
int32_t CartoonImage(const LCartoonSettings& settings, LProgressSink& sink, LImageBuffer& frame);
