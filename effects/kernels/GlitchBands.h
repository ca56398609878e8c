// The pixel work of the Glitch effect: bands of rows chosen by a fixed hash
// of the frame counter (modulo the prime 251) are shifted sideways, and red
// and blue are taken from pixels a split distance to either side.
#pragma once

#include <cstdint>

struct LImageBuffer;

struct LGlitchBands {
  int32_t period = 1;
  int32_t shift = 0;
  int32_t density = 0;
  int32_t hashA = 0;
  int32_t hashB = 0;
  int32_t phase = 0;

  void Init(int32_t width, int32_t height, double density, double bandHeight, double shiftWidth,
            uint64_t frameCounter);
  // The sideways shift of the row in pixels, 0 for rows that stay.
  int32_t RowShift(int32_t row) const;
};

struct LGlitchParams {
  double split = 0;       // [-1, 1]
  double density = 0;     // share of active bands; >= 1 all
  double bandHeight = 0;  // fraction of the frame height
  double shiftWidth = 0;  // largest shift as a fraction of the width
  uint64_t frameCounter = 0;

  // max(time, 0) x speed x 0.0625 as the counter; a speed or time that is
  // not finite, or a negative speed, counts as 0 and huge products saturate.
  void SetFrameCounter(double frameTime, double speed);
  // 0 done, 2 failed (temporary row, a failed conversion, format 7).
  // Formats without a kernel come back BGR24.
  int32_t Apply(LImageBuffer& image) const;
  bool ApplyGpu(LImageBuffer& image) const;
};

// int(W x split) / 4, split clamped to [-1, 1].
int32_t GlitchSplitDistance(int32_t width, double split);
