// The non-local-means denoiser: every pixel becomes the weighted mean of the
// pixels in its search window, weighted by how alike their surrounding
// patches are. Patch distances come from a summed-area table per offset, so
// the cost does not grow with the patch size.
#pragma once

#include <cstdint>

class LProgressSink;
struct LImageBuffer;

struct LNonLocalMeansParams {
  float sigma = 0;      // the noise level
  float smoothing = 1;  // scales the weight fall-off
  int32_t patchRadius = 1;
  int32_t searchRadius = 3;
};

// 0 done (frames below 12 x 12 untouched), 1 cancelled, 2 failed (memory).
// Any format the pixel cursor reads and writes; alpha stays.
int32_t NonLocalMeansDenoise(const LNonLocalMeansParams& params, LProgressSink& sink, LImageBuffer& frame);
