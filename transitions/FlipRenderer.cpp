/*
 * Draws two transitions as textured quads in a 3D scene: a card turning about its vertical axis
 * and a page curling off the picture beneath. Both check the frames, open the scene with Begin,
 * upload textures, set a matrix, draw, and close with End, which also has to run on the failure
 * paths after Begin. Matrices apply from left to right, so the object's own turn comes first and
 * the projection last.
 */
#include "transitions/FlipRenderer.h"

#include <cmath>

#include "frame/ImageBuffer.h"
#include "gpu/GpuDrawing.h"
#include "transitions/FadeRenderers.h"
#include "transitions/FrameRects.h"
#include "transitions/SceneQuads.h"
#include "transitions/TransitionParams.h"

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;

}  // namespace

bool LFlipRenderer::SupportsPixelFormat(int32_t format) { return IsBgra32Format(format); }

bool LFlipRenderer::Render(LImageBuffer& out, const LImageBuffer& a, const LImageBuffer& b, double p) {
  if (!TransitionFramesMatch(out, a, b) || !IsBgra32Format(a.format) || !std::isfinite(p)) return false;
  if (!renderer_.Begin(out, 4)) return false;
  // At the middle the card has turned 90 degrees and is seen edge on, so the change of texture
  // does not show. Only one side is drawn in a frame.
  const bool back = p >= 0.5;
  if (!texture_.Upload(back ? b : a)) {
    renderer_.End(out);
    return false;
  }
  // The turn runs from 0 to -180 degrees; at p = 0.25 it is -45.
  const LMatrix4 turn = RotationMatrix(1, -p * 180.0);
  const LMatrix4 camera = MultiplyMatrix(ScalingMatrix(2, 2, 1), TranslationMatrix(0, 0, -2));
  const LMatrix4 m = MultiplyMatrix(MultiplyMatrix(turn, camera), ScenePerspective());
  LQuadCorners corners = FullFrameCorners();
  // B lies on the back: its corners swap sides so it shows unmirrored.
  if (back)
    for (auto& c : corners.p) c[0] = -c[0];
  const bool drawn = UseMatrix(renderer_, m) && DrawTexturedQuad(renderer_, texture_, {}, corners, 1.0f);
  // End stands first so that it runs even when drawing failed.
  return renderer_.End(out) && drawn;
}

// Up to 0.333 only the cone angle moves, from 90 to about 22.5 degrees, with no turn. After that
// the factor 1.49925 (1 / 0.667) stretches the rest to a full unit, so p = 1 gives theta 22.5 -
// 12.5 = 10 and rho 80. Both branches meet at 0.333, which keeps the page from jumping.
void PageCurlDegrees(double p, double* theta, double* rho) {
  if (p < 0.333) {
    *theta = 90.0 - p * 202.5;
    *rho = 0.0;
  } else {
    *theta = 22.5 - (p - 0.333) * 12.5 * 1.4992503748125936;
    *rho = (p - 0.333) * 80.0 * 1.4992503748125936;
  }
}

LPageCurlRenderer::LPageCurlRenderer(const char16_t* text) { ParseCornerFlags(text, &left_, &top_); }

bool LPageCurlRenderer::SupportsPixelFormat(int32_t format) { return IsBgra32Format(format); }

bool LPageCurlRenderer::Render(LImageBuffer& out, const LImageBuffer& a, const LImageBuffer& b, double p) {
  if (!TransitionFramesMatch(out, a, b) || !IsBgra32Format(a.format) || !std::isfinite(p)) return false;
  progress_ = p;
  if (!renderer_.Begin(out, 4)) return false;
  LD3DTexture ta(&renderer_), tb(&renderer_);
  if (!tb.Upload(b)) {
    renderer_.End(out);
    return false;
  }
  LMatrix4 identity;
  // B is a flat background that the page must cover, so it is drawn first and without depth.
  renderer_.DisableAlphaBlend();
  renderer_.DisableDepthTest();
  bool ok = UseMatrix(renderer_, identity) && DrawTexturedQuad(renderer_, tb, {}, FullFrameCorners(), 1.0f);
  if (!ta.Upload(a)) {
    renderer_.End(out);
    return false;
  }
  // The flat page, x and y from 0 to 2, fills the frame; a left or top
  // corner mirrors it on screen.
  LMatrix4 m = MultiplyMatrix(MultiplyMatrix(ScalingMatrix(5, 5, 1), TranslationMatrix(-5, -5, -5)), ScenePerspective());
  // Negating a column of the matrix flips that screen axis for each point, so the curl itself is
  // computed for a single corner only.
  for (int row = 0; row < 4; ++row) {
    if (left_) m.at(row, 0) = -m.at(row, 0);
    if (top_) m.at(row, 1) = -m.at(row, 1);
  }
  double thetaDeg, rhoDeg;
  PageCurlDegrees(p, &thetaDeg, &rhoDeg);
  const float theta = static_cast<float>(thetaDeg / kDegreesPerRadian), rho = static_cast<float>(rhoDeg / kDegreesPerRadian);
  // The curled page can fold over itself, and depth decides which part is in front whatever the
  // order of the cells.
  renderer_.EnableDepthTest();
  renderer_.ClearDepth();
  ok = ok && UseMatrix(renderer_, m);
  // The page is cut into 20 by 20 flat cells that follow the curve. Cells are 0.1 wide on the page
  // and 0.05 in the texture: j = 19 spans 1.9 to 2.0 and 0.95 to 1.0. The first failed draw ends
  // both loops.
  for (int i = 0; ok && i < 20; ++i) {
    for (int j = 0; ok && j < 20; ++j) {
      LQuadCorners q;
      const float xs[4] = {0.1f * j, 0.1f * (j + 1), 0.1f * j, 0.1f * (j + 1)};
      const float ys[4] = {0.1f * i, 0.1f * i, 0.1f * (i + 1), 0.1f * (i + 1)};
      for (int k = 0; k < 4; ++k) {
        float moved[3];
        CurlPagePoint(xs[k], ys[k], theta, rho, false, false, moved);
        // CurlPagePoint gives the page centred on the origin.
        q.p[k][0] = moved[0] + 1;
        q.p[k][1] = moved[1] + 1;
        q.p[k][2] = moved[2];
      }
      LTextureRect r{0.05f * j, 0.05f * i, 0.05f * (j + 1), 0.05f * (i + 1)};
      // The texture is mirrored to cancel the mirrored matrix, otherwise the picture would read
      // backwards. For j = 19, 0.95 to 1.0 becomes 0.05 to 0.0.
      if (left_) r.left = 1 - r.left, r.right = 1 - r.right;
      if (top_) r.bottom = 1 - r.bottom, r.top = 1 - r.top;
      ok = DrawTexturedQuad(renderer_, ta, r, q, 1.0f);
    }
  }
  renderer_.DisableDepthTest();
  return renderer_.End(out) && ok;
}
