// The colour balance kernel: each channel scaled by a gain mixed from
// shadow, midtone and highlight factors by the pixel's brightness.
#pragma once

#include <cstdint>

class LProgressSink;
struct LImageBuffer;

struct LColorBalanceState {
  LColorBalanceState();  // fills the weight tables; every factor 1
  float shadowWeight[256];
  float midWeight[256];
  float highWeight[256];
  float shadow[3] = {1, 1, 1};  // red, green, blue; 0..1
  float mid[3] = {1, 1, 1};     // 0..1
  float high[3] = {1, 1, 1};    // 1..2
};

// p: shadows red, green, blue, midtones r, g, b, highlights r, g, b (-1..1).
void SetColorBalanceFactors(LColorBalanceState& state, const float p[9]);

// BGRA32 in place. 0 done, 1 cancelled (before the pass), 2 invalid frame.
int32_t ApplyColorBalance(const LColorBalanceState& state, LProgressSink& sink, LImageBuffer& frame);
