/*
 * Lays a drawn curtain and its mirror image over whichever clip is showing. Render copies the
 * clip, asks CurtainStepAt for the width and drape of this moment, has DrawCurtain paint the left
 * curtain and then flips that same buffer for the right side. The clips change at 0.5, while the
 * curtains meet in the middle without drape.
 */
#include "transitions/CurtainRenderer.h"

#include <algorithm>
#include <cmath>

#include "base/text/NumberText.h"
#include "frame/ImageBuffer.h"
#include "transitions/FadeRenderers.h"
#include "transitions/FrameRects.h"
#include "transitions/FrameRows.h"
#include "transitions/TransitionParams.h"

namespace {

constexpr double kClosingScale = 2.857142857142857;  // 1 / 0.35
constexpr double kDrapeScale = 9.999999999999996;    // 1 / 0.1 in double precision

}  // namespace

LCurtainStep CurtainStepAt(double p, int32_t frameWidth) {
  const double w = frameWidth;
  const int32_t half = static_cast<int32_t>(RoundDouble(w * 0.5));
  // Closing: a frame 1000 wide at 0.2 gets 0.2 x 0.5 x 1000 / 0.35, cut to 285 pixels.
  if (p <= 0.35) return {static_cast<int32_t>(p * 0.5 * w * kClosingScale), 0.3};
  // At full width the drape falls from 0.3 to 0, passing 0.15 at 0.4; the later branches run the
  // same course backwards with 1 - p.
  if (p <= 0.45) return {half, 0.3 - (p - 0.35) * kDrapeScale * 0.3};
  if (p < 0.55) return {half, 0.0};
  if (p < 0.65) return {half, 0.3 - ((1.0 - p) - 0.35) * kDrapeScale * 0.3};
  return {static_cast<int32_t>((1.0 - p) * 0.5 * w * kClosingScale), 0.3};
}

LCurtainRenderer::LCurtainRenderer(const char16_t* text) {
  LTransitionColor colour;
  if (text) ParseTransitionColor(&colour, text);
  // The parsed colour word holds red in its lowest byte, unlike the pixel word of the fade
  // kernels.
  red = static_cast<uint8_t>(colour.rgb & 0xFF);
  green = static_cast<uint8_t>((colour.rgb >> 8) & 0xFF);
  blue = static_cast<uint8_t>((colour.rgb >> 16) & 0xFF);
  alpha = colour.alpha;
}

bool LCurtainRenderer::SupportsPixelFormat(int32_t format) { return IsBgra32Format(format); }

void LCurtainRenderer::DrawCurtain(LImageBuffer& curtain, double drape, bool closing) const {
  LRows rows(curtain);
  if (!rows) return;
  const int32_t wc = curtain.width, h = curtain.height;
  const int32_t g = static_cast<int32_t>((1.0 - drape) * wc);
  const int32_t inner = g + ((wc - g) * 4) / 5;
  const int32_t end = g;
  for (int32_t i = 0; i < h; ++i) {
    uint8_t* row = rows.Row(i);
    const double t = closing ? static_cast<double>(i) / h : static_cast<double>(h - i) / h;
    // A quadratic curve from the full width through inner to end. With wc = 200 and drape 0.3, g
    // is 140 and inner 188, so the edge at t = 0.5 is 50 + 94 + 35 = 179.
    const double rw = RoundDouble((1 - t) * (1 - t) * wc + 2 * (1 - t) * t * inner + t * t * end);
    const double light = (static_cast<double>(i) / h) * 0.2 + 0.8;
    const double scale = std::trunc(rw) / wc;
    int32_t last = -1;
    for (int32_t k = 0; k < wc; ++k) {
      double f = k / (wc * 0.125);
      f -= std::floor(f);
      // Eight folds across the cloth, lighter towards the bottom, plus a grain that depends on the
      // position alone and so does not flicker between frames. The sum can pass 1, hence the
      // clamp.
      double shade = (std::sin(f * 3.14159265359) * 0.3 + 0.7) * light + ((13 * i + 7 * k) % 100) * 0.001;
      shade = shade < 0 ? 0 : (shade > 1 ? 1 : shade);
      // The whole cloth is squeezed into the row's width, so several k may share a pixel and the
      // last one wins.
      const int32_t x = static_cast<int32_t>(RoundDouble(k * scale));
      if (x < 0 || x >= wc) continue;
      uint8_t* px = row + 4 * int64_t(x);
      px[0] = static_cast<uint8_t>(blue * shade);
      px[1] = static_cast<uint8_t>(green * shade);
      px[2] = static_cast<uint8_t>(red * shade);
      px[3] = alpha;
      last = x > last ? x : last;
    }
    for (int32_t x = last + 1; x < wc; ++x) std::fill_n(row + 4 * int64_t(x), 4, uint8_t{0});
  }
}

bool LCurtainRenderer::Render(LImageBuffer& out, const LImageBuffer& a, const LImageBuffer& b, double p) {
  if (!TransitionFramesMatch(out, a, b) || !IsBgra32Format(a.format)) return false;
  if (!out.CopyPixels(p <= 0.5 ? a : b)) return false;
  const LCurtainStep step = CurtainStepAt(p, a.width);
  if (!(step.width > 0)) return true;
  LImageBuffer curtain;
  curtain.Allocate(LImageFormat(kPixelBgra32, step.width, a.height));
  // Without memory for the curtain the picture underneath stands.
  if (!curtain.IsValid()) return true;
  curtain.Clear();
  DrawCurtain(curtain, step.drape, p <= 0.5);
  BlendImageRectOver(out, curtain, 0, 0);
  // Flipping must wait until the left curtain has been blended, since both sides use this buffer.
  MirrorImageHorizontally(curtain);
  BlendImageRectOver(out, curtain, int64_t(a.width) - step.width, 0);
  return true;
}
