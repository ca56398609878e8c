/*
 * Draws clip B as the backdrop and clip A turned about one corner on top of it. Render turns
 * progress into an angle and RotatePictureAboutCorner sends it down one of two paths, the scene
 * renderer or the drawing surface. Both draw B first and A second, and each has its own sign for a
 * clockwise turn because y points up in the scene and down on the surface.
 */
#include "transitions/RollRenderer.h"

#include <cmath>

#include "frame/ImageBuffer.h"
#include "gpu/D3DRenderer.h"
#include "platform/DrawingSurface.h"
#include "transitions/FadeRenderers.h"
#include "transitions/FrameRects.h"
#include "transitions/SceneQuads.h"
#include "transitions/TransitionTypes.h"

namespace {

bool RotateOnScene(double degrees, int32_t corner, bool clockwise, LImageBuffer& out, const LImageBuffer& a,
                   const LImageBuffer& b) {
  LD3DRenderer renderer;
  if (!renderer.Begin(out, 4)) return false;
  LD3DTexture ta(&renderer), tb(&renderer);
  // Once Begin has succeeded, End is called on the failure paths too, here and at the bottom.
  if (!tb.Upload(b) || !ta.Upload(a)) {
    renderer.End(out);
    return false;
  }
  const float e = static_cast<float>(a.width) / static_cast<float>(a.height);
  // The near plane at distance 1 spans -e..e by -1..1, so at distance 2 the view is twice as
  // large. Scaling by 2 makes up for that, and a quad of -e..e by -1..1 at z 0 fills the frame
  // exactly.
  const LMatrix4 camera = MultiplyMatrix(ScalingMatrix(2, 2, 1), TranslationMatrix(0, 0, -2));
  const LMatrix4 view = MultiplyMatrix(camera, FrustumMatrix(-e, e, -1, 1, 1, 10));
  // Both quads lie at z 0, so the drawing order alone puts A over B.
  renderer.DisableDepthTest();
  bool ok = UseMatrix(renderer, view) &&
            DrawTexturedQuad(renderer, tb, {}, {{{-e, -1, 0}, {e, -1, 0}, {-e, 1, 0}, {e, 1, 0}}}, 1.0f);
  const float px = (corner == 1 || corner == 3) ? e : -e, py = corner >= 2 ? -1.0f : 1.0f;
  const LMatrix4 turn = MultiplyMatrix(RotationMatrix(2, clockwise ? -degrees : degrees), TranslationMatrix(px, py, 0));
  // A's corners are given relative to the pivot, so the turn happens about the origin before the
  // move back. For corner 3 the pivot is (e, -1) and A spans -2e..0 by 0..2.
  ok = ok && UseMatrix(renderer, MultiplyMatrix(turn, view)) &&
       DrawTexturedQuad(renderer, ta, {},
                        {{{-e - px, -1 - py, 0}, {e - px, -1 - py, 0}, {-e - px, 1 - py, 0}, {e - px, 1 - py, 0}}},
                        1.0f);
  return renderer.End(out) && ok;
}

LSurfaceImage SurfaceOf(const LImageBuffer& image) {
  LSurfaceImage s;
  s.pixels = const_cast<uint8_t*>(ImagePlane(image, 0));
  s.width = image.width;
  s.height = image.height;
  s.stride = static_cast<int64_t>(image.stride0);
  return s;
}

bool RotateOnSurface(double degrees, int32_t corner, bool clockwise, LImageBuffer& out, const LImageBuffer& a,
                     const LImageBuffer& b) {
  // The surface draws from premultiplied copies of the pictures it is
  // given; a and b themselves are only read.
  if (!out.EnsureCpuMemory() || !ImagePlane(a, 0) || !ImagePlane(b, 0)) return false;
  LDrawingSurface surface;
  if (!surface.Open(SurfaceOf(out))) return false;
  const uint8_t clear[4] = {0, 0, 0, 0};
  surface.Clear(clear);
  surface.SetSourceCopy(true);
  surface.SetInterpolation(kSurfaceQualityBilinear);
  const double w = b.width, h = b.height;
  if (!surface.DrawImage(SurfaceOf(b), 0, 0, w, h, 0, 0, w, h, 1.0)) return false;
  const double cx = (corner == 1 || corner == 3) ? a.width : 0, cy = corner >= 2 ? a.height : 0;
  // Each operation applies before the ones already there: the picture is
  // moved to the pivot, turned, and moved back.
  surface.TranslateTransform(cx, cy);
  // The opposite sign to RotateOnScene, since y grows downwards here.
  surface.RotateTransform(clockwise ? degrees : -degrees);
  surface.TranslateTransform(-cx, -cy);
  const bool ok = surface.DrawImage(SurfaceOf(a), 0, 0, a.width, a.height, 0, 0, a.width, a.height, 1.0);
  surface.Close();
  return ok;
}

}  // namespace

bool RotatePictureAboutCorner(double degrees, int32_t corner, bool clockwise, LImageBuffer& out,
                              const LImageBuffer& a, const LImageBuffer& b, bool useScene) {
  if (!std::isfinite(degrees)) return false;
  return useScene ? RotateOnScene(degrees, corner, clockwise, out, a, b)
                  : RotateOnSurface(degrees, corner, clockwise, out, a, b);
}

bool LRollRenderer::SupportsPixelFormat(int32_t format) { return IsBgra32Format(format); }

bool LRollRenderer::Render(LImageBuffer& out, const LImageBuffer& a, const LImageBuffer& b, double p) {
  if (!TransitionFramesMatch(out, a, b) || !IsBgra32Format(a.format) || !std::isfinite(p)) return false;
  // The angle wraps into one quarter turn: progress 0.5 gives 45, and -0.25 gives -22.5 + 90 =
  // 67.5.
  const double angle = std::fmod(p * 90.0, 90.0) + (p * 90.0 < 0 ? 90.0 : 0.0);
  // Progress 1 lands on 90 degrees, A wholly outside.
  const double degrees = p >= 1.0 ? 90.0 : angle;
  return RotatePictureAboutCorner(degrees, 3, true, out, a, b, IsSceneRendererAvailable());
}
