/*
 * Draws A as a grid of small quads that lift toward the camera, then lays the result over B. The
 * constructor fixes a speed and a spin for each piece, and Render derives the rest from progress,
 * so frames can be drawn in any order.
 */
#include "transitions/ShatterRenderer.h"

#include <cmath>

#include "frame/ImageBuffer.h"
#include "transitions/FadeRenderers.h"
#include "transitions/FrameRects.h"
#include "transitions/SceneQuads.h"
#include "transitions/TransitionRandom.h"

namespace {

constexpr uint32_t kShatterSeed = 12345u;
constexpr int kSide = 100;

}  // namespace

// At h 3 a piece is half opaque. The negated test also sends NaN to 0.
float ShatterPieceOpacity(double h) {
  if (!(h <= 4)) return 0.0f;
  return h > 2 ? static_cast<float>(1 - (h - 2) * 0.5) : 1.0f;
}

LShatterRenderer::LShatterRenderer() {
  LLcgRandom seeds(kShatterSeed);
  LXorshift128 random(seeds);
  pieces_.resize(kSide * kSide);
  for (LShatterPiece& piece : pieces_) {
    const uint32_t o1 = random.Next();
    const uint32_t o2 = random.Next();
    // The remainder is at most 32766 and the factor is 1/32767, so the fraction stays below 1 and
    // the speed below 8. Speed is drawn before spin; swapping them changes the look.
    piece.speed = (o1 % 32767) * 3.0518509475997192e-05 * 4 + 4;
    piece.spin = (o2 % 32767) * 3.0518509475997192e-05 * 1080;
  }
}

bool LShatterRenderer::SupportsPixelFormat(int32_t format) { return IsBgra32Format(format); }

bool LShatterRenderer::Render(LImageBuffer& out, const LImageBuffer& a, const LImageBuffer& b, double p) {
  if (!TransitionFramesMatch(out, a, b) || !IsBgra32Format(a.format) || !std::isfinite(p)) return false;
  if (!renderer_.Begin(out, 4)) return false;
  renderer_.EnableDepthTest();
  renderer_.ClearDepth();
  renderer_.EnableAlphaBlend();
  LD3DTexture texture(&renderer_);
  if (!texture.Upload(a)) {
    renderer_.End(out);
    return false;
  }
  // Scaling by 5 at distance 5 makes the grid fill the frame at h 0. Depth is not scaled, so a
  // piece at h is 5 - h away and meets the near plane at h 4, just as its opacity reaches 0.
  const LMatrix4 view = MultiplyMatrix(MultiplyMatrix(ScalingMatrix(5, 5, 1), TranslationMatrix(0, 0, -5)), ScenePerspective());
  for (int i = 0; i < kSide; ++i) {
    for (int j = 0; j < kSide; ++j) {
      const LShatterPiece& piece = pieces_[static_cast<size_t>(i * kSide + j)];
      const double h = p * piece.speed;
      const float opacity = ShatterPieceOpacity(h);
      // Past the near plane a piece is not drawn.
      if (opacity <= 0) continue;
      const LMatrix4 place = MultiplyMatrix(RotationMatrix(2, p * piece.spin),
                                            TranslationMatrix(0.02f * j - 0.99f, 0.02f * i - 0.99f, 0));
      if (!UseMatrix(renderer_, MultiplyMatrix(place, view))) continue;
      const float z = static_cast<float>(h);
      DrawTexturedQuad(renderer_, texture, {0.01f * j, 0.01f * i, 0.01f * (j + 1), 0.01f * (i + 1)},
                       {{{-0.01f, -0.01f, z}, {0.01f, -0.01f, z}, {-0.01f, 0.01f, z}, {0.01f, 0.01f, z}}}, opacity);
    }
  }
  renderer_.DisableDepthTest();
  if (!renderer_.End(out)) return false;
  // The pieces over B.
  LImageBuffer under;
  // The blend needs B underneath while out still holds the pieces, so it is done in a copy.
  if (!under.CopyFrom(b) || !BlendImageRectOver(under, out, 0, 0)) return false;
  return out.CopyPixels(under);
}
