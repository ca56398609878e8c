/*
 * Computes the pixels of fades and overlays, row by row, on BGRA32 and BGR24 frames. The fades
 * share one template that mixes each channel with a constant colour, and fading to white is the
 * same with all bits of the colour set. The two composite functions mix two frames instead, in
 * floating point with per-pixel alpha or in integers with one weight for the whole frame.
 */
#include "transitions/ColorFadeKernels.h"

#include "effects/FrameBlendKernels.h"
#include "frame/ImageBuffer.h"
#include "transitions/FrameRows.h"

namespace {

// NaN fails both comparisons and is refused like an amount outside the range.
bool AmountUsable(float x) { return x >= 0.0f && x <= 1.0f; }

// Bytes is both the pixel size and the number of channels faded, so the 24-bit form never uses
// c[3].
template <int Bytes>
int FadeToColorBytes(LImageBuffer& out, const LImageBuffer& source, float x, uint32_t colour) {
  if (!AmountUsable(x) || !source.IsValid() || !PrepareKernelDestination(out, source)) return 2;
  LConstRows s(source);
  LRows d(out);
  if (!s || !d) return 2;
  const float k = 1.0f - x;
  // Colour channels in memory order: blue, green, red, alpha.
  const float c[4] = {static_cast<float>(colour & 0xFF) * x, static_cast<float>((colour >> 8) & 0xFF) * x,
                      static_cast<float>((colour >> 16) & 0xFF) * x, static_cast<float>(colour >> 24) * x};
  for (int32_t y = 0; y < source.height; ++y) {
    const uint8_t* sr = s.Row(y);
    uint8_t* dr = d.Row(y);
    for (int32_t i = 0; i < source.width; ++i, sr += Bytes, dr += Bytes) {
      // With x = 0.25, a source byte of 200 and a colour byte of 100 give 200 x 0.75 + 25 = 175; a
      // fraction is cut off.
      for (int ch = 0; ch < Bytes; ++ch) dr[ch] = static_cast<uint8_t>(sr[ch] * k + c[ch]);
    }
  }
  return 0;
}

}  // namespace

int FadeToColor(LImageBuffer& out, const LImageBuffer& source, float amount, uint32_t colour) {
  if (source.format != kPixelBgra32) return 2;
  return FadeToColorBytes<4>(out, source, amount, colour);
}

int FadeToColor24(LImageBuffer& out, const LImageBuffer& source, float amount, uint32_t colour) {
  if (source.format != kPixelBgr24) return 2;
  return FadeToColorBytes<3>(out, source, amount, colour);
}

int FadeToWhite(LImageBuffer& out, const LImageBuffer& source, float amount) {
  return FadeToColor(out, source, amount, 0xFFFFFFFFu);
}

int FadeToWhite24(LImageBuffer& out, const LImageBuffer& source, float amount) {
  return FadeToColor24(out, source, amount, 0xFFFFFFFFu);
}

bool CompositeOver(LImageBuffer& out, const LImageBuffer& top, const LImageBuffer& bottom, float opacity) {
  if (top.format != kPixelBgra32 || !SameFrameShape(top, bottom) || !AmountUsable(opacity)) return false;
  if (!PrepareKernelDestination(out, top)) return false;
  LConstRows t(top), b(bottom);
  LRows d(out);
  if (!t || !b || !d) return false;
  for (int32_t y = 0; y < top.height; ++y) {
    const uint8_t* tr = t.Row(y);
    const uint8_t* br = b.Row(y);
    uint8_t* dr = d.Row(y);
    for (int32_t x = 0; x < top.width; ++x, tr += 4, br += 4, dr += 4) {
      // The weight of top for this pixel, 0..1: an alpha of 255 at opacity 0.5 gives 0.5.
      const float a = tr[3] * opacity * (1.0f / 255.0f);
      const float rest = 1.0f - a;
      for (int c = 0; c < 3; ++c) dr[c] = static_cast<uint8_t>(tr[c] * a + br[c] * rest + 0.5f);
      // Top counts as 255 here because its alpha is already in the weight; an opaque bottom
      // therefore stays opaque.
      dr[3] = static_cast<uint8_t>(255.0f * a + br[3] * rest + 0.5f);
    }
  }
  return true;
}

bool CompositeOver24(LImageBuffer& out, const LImageBuffer& top, const LImageBuffer& bottom, float opacity) {
  if (top.format != kPixelBgr24 || !SameFrameShape(top, bottom) || !AmountUsable(opacity)) return false;
  if (!PrepareKernelDestination(out, top)) return false;
  LConstRows t(top), b(bottom);
  LRows d(out);
  if (!t || !b || !d) return false;
  // The weights add up to 255, and (v + 1) x 257 >> 16 divides by 255 without a division. Opacity
  // 0.5 gives 128 and 127, so bytes 200 and 100 make 38300 and then 150.
  const uint32_t wt = static_cast<uint32_t>(opacity * 255.0f + 0.5f);
  const uint32_t wb = 255 - wt;
  const int64_t n = static_cast<int64_t>(top.width) * 3;
  for (int32_t y = 0; y < top.height; ++y) {
    const uint8_t* tr = t.Row(y);
    const uint8_t* br = b.Row(y);
    uint8_t* dr = d.Row(y);
    for (int64_t i = 0; i < n; ++i) dr[i] = static_cast<uint8_t>(((tr[i] * wt + br[i] * wb + 1) * 257) >> 16);
  }
  return true;
}
