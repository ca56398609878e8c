/*
 * Tints a picture separately in its dark, middle and bright tones. The constructor fills the tone
 * weights, SetColorBalanceFactors turns nine sliders into factors, and ApplyColorBalance joins
 * both into a gain table that it applies to each pixel.
 */
#include "effects/kernels/ColorBalance.h"

#include <algorithm>
#include <cstdlib>

#include "base/threads/ProgressSink.h"
#include "frame/ImageBuffer.h"
#include "frame/PixelFormat.h"

// The three weights add up to 1 at every brightness, for example 0.5, 0.5 and 0 at 64, so factors
// of 1 change nothing.
LColorBalanceState::LColorBalanceState() {
  for (int i = 0; i < 256; ++i) {
    shadowWeight[i] = std::max(0.0f, (128.0f - i) / 128.0f);
    midWeight[i] = 1.0f - std::abs(i - 128) / 128.0f;
    highWeight[i] = std::max(0.0f, (i - 128.0f) / 128.0f);
  }
}

void SetColorBalanceFactors(LColorBalanceState& s, const float p[9]) {
  for (int c = 0; c < 3; ++c) {
    const int a = (c + 1) % 3, b = (c + 2) % 3;
    // All sliders at 0 give factors of 1. With red alone at 0.5, the shadow factors of green and
    // blue drop to 0 while red stays at 1; in the highlights red rises to 2 and the others stay at
    // 1.
    s.shadow[c] = std::clamp(2.0f * (p[c] - std::max(p[a], p[b]) + 0.5f), 0.0f, 1.0f);
    s.mid[c] = std::clamp(0.5f * (p[3 + c] - (p[3 + a] + p[3 + b]) / 2 + 1) + 0.5f, 0.0f, 1.0f);
    s.high[c] = std::clamp(2.0f * (p[6 + c] - std::min(p[6 + a], p[6 + b]) + 0.5f), 1.0f, 2.0f);
  }
}

int32_t ApplyColorBalance(const LColorBalanceState& s, LProgressSink& sink, LImageBuffer& frame) {
  if (!frame.IsValid() || frame.format != kPixelBgra32) return 2;
  if (sink.IsCancelled()) return 1;
  uint8_t* bits = frame.GetBits();
  if (!bits) return 2;
  // The gain of each channel for each brightness, once per frame.
  float gain[3][256];
  for (int i = 0; i < 256; ++i)
    for (int c = 0; c < 3; ++c)
      gain[c][i] = s.shadowWeight[i] * s.shadow[c] + s.midWeight[i] * s.mid[c] + s.highWeight[i] * s.high[c];
  for (int32_t y = 0; y < frame.height; ++y) {
    uint8_t* q = bits + static_cast<uint64_t>(y) * frame.stride0;
    for (int32_t x = 0; x < frame.width; ++x, q += 4) {
      // Brightness is the plain mean, taken before any channel changes, so all three use the same
      // table column.
      const int i = (q[0] + q[1] + q[2]) / 3;
      // q is B, G, R; the gains are red, green, blue.
      for (int c = 0; c < 3; ++c) {
        const float v = q[2 - c] * gain[c][i];
        q[2 - c] = static_cast<uint8_t>(v >= 255.0f ? 255.0f : (v > 0 ? v : 0.0f));
      }
    }
  }
  return 0;
}
