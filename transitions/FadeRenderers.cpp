/*
 * Mixes two clips of equal shape by a progress p from 0 to 1. The three renderers differ in where
 * their settings come from: an effect id, a colour text, or a custom text that also gives a flag
 * and a position. Render first checks that the frames match, then hands the pixels to a kernel,
 * either directly or through two shared helpers, one fading through a colour and one laying a clip
 * over the other. Nothing is kept between frames, so progress values may come in any order.
 */
#include "transitions/FadeRenderers.h"

#include "effects/FrameBlendKernels.h"
#include "frame/ImageBuffer.h"
#include "transitions/ColorFadeKernels.h"
#include "transitions/TransitionParams.h"

namespace {

// Both comparisons are false for NaN, so it is refused along with values outside 0 to 1.
bool ProgressUsable(double p) { return p >= 0.0 && p <= 1.0; }

bool AcceptsFadeFormat(int32_t format) { return (format >= 0 && format <= 9) || format == kPixelI420; }

// The colour fade of the through-colour types on the phase's clip.
bool RenderColourFade(LImageBuffer& out, const LImageBuffer& a, const LImageBuffer& b, double p, uint32_t colour) {
  if (!ProgressUsable(p)) return false;
  LFadePhase phase = FadePhaseOf(p);
  const LImageBuffer& source = phase.useB ? b : a;
  // The fade kernels report success as 0, while the compositing kernels in RenderOver return a
  // bool directly.
  if (a.format == kPixelBgr24) return FadeToColor24(out, source, phase.r, colour) == 0;
  if (a.format == kPixelBgra32) return FadeToColor(out, source, phase.r, colour) == 0;
  return false;
}

// Fade Out Left (A over B, opacity 1 - p) and Fade In Right (B over A,
// opacity p).
bool RenderOver(LImageBuffer& out, const LImageBuffer& top, const LImageBuffer& bottom, double opacity) {
  // Callers pass p or 1 - p, which lie within 0 to 1 for the same progress, so this one test
  // covers p for both.
  if (!ProgressUsable(opacity)) return false;
  if (top.format == kPixelBgra32) return CompositeOver(out, top, bottom, static_cast<float>(opacity));
  if (top.format == kPixelBgr24) return CompositeOver24(out, top, bottom, static_cast<float>(opacity));
  return false;
}

}  // namespace

// The two halves meet at full strength: 0.25 gives A with 0.5, 0.5 gives A with 1, 0.75 gives B
// with 0.5 and 1 gives B with 0. Callers check the range first, as nothing is clamped here.
LFadePhase FadePhaseOf(double progress) {
  float p = static_cast<float>(progress);
  if (p <= 0.5f) return {false, 2.0f * p};
  return {true, 1.0f - (2.0f * p - 1.0f)};
}

bool TransitionFramesMatch(const LImageBuffer& out, const LImageBuffer& a, const LImageBuffer& b) {
  return SameFrameShape(a, b) && out.format == a.format && out.width == a.width && out.height == a.height;
}

// The answer depends on the format alone, not on id_. Render applies the narrower limits of each
// id and returns false for the rest.
bool LFadeRenderer::SupportsPixelFormat(int32_t format) { return AcceptsFadeFormat(format); }

bool LFadeRenderer::Render(LImageBuffer& out, const LImageBuffer& a, const LImageBuffer& b, double p) {
  if (!TransitionFramesMatch(out, a, b)) return false;
  switch (id_) {
    case 1:
    case 48: {
      // These two ids fade the alpha channel, so they take the one format here that has it as the
      // fourth byte.
      if (a.format != kPixelBgra32 || !ProgressUsable(p)) return false;
      LFadePhase phase = FadePhaseOf(p);
      return FadeFrameAlpha(out, phase.useB ? b : a, phase.r) == 0;
    }
    case 2:
      if (!ProgressUsable(p)) return false;
      return BlendFrames(out, a, b, static_cast<float>(p)) == 0;
    case 3: {
      if (!ProgressUsable(p)) return false;
      LFadePhase phase = FadePhaseOf(p);
      const LImageBuffer& source = phase.useB ? b : a;
      if (a.format == kPixelBgra32) return FadeToWhite(out, source, phase.r) == 0;
      if (a.format == kPixelBgr24) return FadeToWhite24(out, source, phase.r) == 0;
      if (a.format == kPixelI420) return FadeI420TowardWhite(out, source, phase.r) == 0;
      return false;
    }
    case 49:
      // Black needs its alpha byte set to 255 in BGRA32, or the middle of the fade would be
      // transparent; BGR24 has no alpha. Other formats are refused in RenderColourFade.
      return RenderColourFade(out, a, b, p, a.format == kPixelBgra32 ? 0xFF000000u : 0u);
    case 52:
      return RenderOver(out, a, b, 1.0 - p);
    case 53:
      return RenderOver(out, b, a, p);
    default:
      return false;
  }
}

LColorFadeRenderer::LColorFadeRenderer(const char16_t* text) {
  LTransitionColor colour;
  // A null text skips the parse and keeps the default colour of LTransitionColor.
  if (text) ParseTransitionColor(&colour, text);
  colour_ = colour.PixelWord();
}

bool LColorFadeRenderer::SupportsPixelFormat(int32_t format) {
  return format == kPixelBgra32 || format == kPixelBgr24;
}

bool LColorFadeRenderer::Render(LImageBuffer& out, const LImageBuffer& a, const LImageBuffer& b, double p) {
  if (!TransitionFramesMatch(out, a, b)) return false;
  return RenderColourFade(out, a, b, p, colour_);
}

LCustomFadeRenderer::LCustomFadeRenderer(const char16_t* text) {
  LTransitionColor colour;
  ParseCustomFadeParams(text, &colour, &throughColor_, &position_);
  colour_ = colour.PixelWord();
}

bool LCustomFadeRenderer::SupportsPixelFormat(int32_t format) { return AcceptsFadeFormat(format); }

bool LCustomFadeRenderer::Render(LImageBuffer& out, const LImageBuffer& a, const LImageBuffer& b, double p) {
  if (!TransitionFramesMatch(out, a, b)) return false;
  // Without the colour, positions 1 and 2 lay one clip over the other. With it, they change p so
  // that one half of the colour fade is skipped, then share the final call. At position 1, p = 0.6
  // becomes 1, which FadePhaseOf turns into B with r = 0.
  if (position_ == 1) {
    if (!throughColor_) return RenderOver(out, a, b, 1.0 - p);
    // With the colour the picture jumps to clip B after the middle.
    if (p > 0.5) p = 1.0;
  } else if (position_ == 2) {
    if (!throughColor_) return RenderOver(out, b, a, p);
    // Clip A stays until the middle, then the colour shows at once.
    if (p < 0.5) p = 0.0;
  } else if (!throughColor_) {
    // Position 0, or a value other than 1 and 2, is a plain cross fade when no colour is used.
    if (!ProgressUsable(p)) return false;
    return BlendFrames(out, a, b, static_cast<float>(p)) == 0;
  }
  return RenderColourFade(out, a, b, p, colour_);
}
