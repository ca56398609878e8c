/*
 * Draws three transitions built from turning flat panels: two faces of a cube, a row of slats, and
 * a pair of doors before a background. Constructors read their settings from a parameter text, and
 * separate functions work out the cube and door geometry from those settings and the progress.
 * Render checks the frames, opens the scene, uploads the clips as textures and draws the panels.
 * After a successful Begin, each path has to reach End.
 */
#include "transitions/HingeRenderers.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/text/NumberParse.h"
#include "frame/ImageBuffer.h"
#include "transitions/FadeRenderers.h"
#include "transitions/FrameRects.h"
#include "transitions/SceneQuads.h"
#include "transitions/TransitionParams.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegrees = 57.29577951308232;

// The frame's own coordinates: no projection.
bool UseIdentity(LD3DRenderer& r) { return UseMatrix(r, LMatrix4{}); }

}  // namespace

// Cube Spin.

LCubeSpinRenderer::LCubeSpinRenderer(const char16_t* text) {
  if (!text) return;
  const char16_t* p = text;
  while (*p == u' ' || *p == u'\t') ++p;
  std::u16string word;
  // Characters beyond 31 are dropped but still stepped over, so that the integers after the word
  // are read from the right place.
  while (*p && *p != u' ' && *p != u'\t') {
    if (word.size() < 31) word.push_back(*p);
    ++p;
  }
  double d = 0;
  // Text that is not a number leaves the distance as it was; NaN becomes 0 and other values are
  // held within 0 to 20.
  if (!word.empty() && ParseDoubleW(word.c_str(), &d)) distance = std::isnan(d) ? 0.0f : static_cast<float>(std::clamp(d, 0.0, 20.0));
  int64_t v[2];
  const int32_t n = ScanTransitionInts(p, v, 2);
  // The integers are optional one by one. A direction outside 1 to 4 falls back to 1.
  if (n >= 1) direction = v[0] >= 1 && v[0] <= 4 ? static_cast<uint32_t>(v[0]) : 1;
  if (n >= 2) smooth = v[1] != 0;
}

bool LCubeSpinRenderer::SupportsPixelFormat(int32_t format) { return IsBgra32Format(format); }

// Turns one face and sets it on its side of the cube. The offset is the face's lead in radians: 0
// for A, a quarter turn for B, so A faces the viewer at p = 0 and B at p = 1. Directions 1 and 2
// turn opposite ways about the vertical axis, 3 and 4 about the horizontal one.
void PlaceCubeFace(LMatrix4& m, uint32_t direction, double p, double offset) {
  const double a = p * 1.5707964;
  m.at(3, 2) += 1;
  double pitch = 0, yaw = 0;
  switch (direction) {
    case 2: yaw = a - offset; break;
    case 3: pitch = a - offset; break;
    case 4: pitch = offset - a; break;
    default: yaw = offset - a; break;
  }
  const LMatrix4 turn = RotateMatrix4XY(pitch * kDegrees, yaw * kDegrees);
  LMatrix4 turned = MultiplyMatrix(m, turn);
  // The product also rotated the position, so the unrotated one is put back. Adding the turned z
  // axis then moves the face one unit out along its own normal; an unturned face that began at the
  // identity ends at z = 2.
  for (int c = 0; c < 4; ++c) turned.at(3, c) = m.at(3, c);
  for (int c = 0; c < 3; ++c) turned.at(3, c) += turned.at(2, c);
  m = turned;
}

void CubeSpinMatrices(float distance, uint32_t direction, bool smooth, double p, LMatrix4* faceA, LMatrix4* faceB) {
  // The cube's retreat is 0 at both ends and reaches the full distance in the middle. At p = 0.25
  // the smooth curve gives 0.71 of it and the linear one 0.5.
  const float g = distance * static_cast<float>(smooth ? std::sin(p * kPi) : 1.0 - std::fabs(0.5 - p) * 2.0);
  LMatrix4 perspective;
  for (float& v : perspective.m) v = 0;
  perspective.at(0, 0) = 1, perspective.at(1, 1) = 1;
  perspective.at(2, 2) = -1.00005f, perspective.at(3, 2) = -0.200005f, perspective.at(2, 3) = -1;
  // The orthographic view widens as the cube retreats, since depth alone would not make it look
  // smaller there.
  const float l = g * 0.5f + 2.0f;
  const LMatrix4 ortho = OrthoMatrix(-l, l, -l, l, 0.1f, 4000.0f);
  LMatrix4 projection;
  // The mix is 9% perspective and 91% orthographic. At p = 0 the face is at z = -2 and l is 2, so
  // its edge x = 2 maps to 2 * (0.09 + 0.91 / 2) = 1.09 with w = 0.18 + 0.91 = 1.09. The quotient
  // 1 means the face fills the frame exactly, which depends on these constants staying together.
  for (int i = 0; i < 16; ++i) projection.m[i] = perspective.m[i] + (ortho.m[i] - perspective.m[i]) * 0.91f;
  LMatrix4 ma, mb;
  PlaceCubeFace(ma, direction, p, 0.0);
  PlaceCubeFace(mb, direction, p, 1.5707963705062866);
  ma.at(3, 2) -= g + 4;
  mb.at(3, 2) -= g + 4;
  *faceA = MultiplyMatrix(ma, projection);
  *faceB = MultiplyMatrix(mb, projection);
}

bool LCubeSpinRenderer::Render(LImageBuffer& out, const LImageBuffer& a, const LImageBuffer& b, double p) {
  if (!TransitionFramesMatch(out, a, b) || !IsBgra32Format(a.format) || !std::isfinite(p)) return false;
  LMatrix4 matrixA, matrixB;
  CubeSpinMatrices(distance, direction, smooth, p, &matrixA, &matrixB);
  if (!renderer_.Begin(out, 4)) return false;
  if (!faceA_.Upload(a) || !faceB_.Upload(b)) {
    renderer_.End(out);
    return false;
  }
  renderer_.ClearTargetAndDepth(0, 0, 1.0);
  // Depth lets the nearer face win, as A is drawn before B at each progress.
  renderer_.EnableDepthTest();
  const LQuadCorners face{{{-2, -2, 0}, {2, -2, 0}, {-2, 2, 0}, {2, 2, 0}}};
  // The faces are 4 wide but stand 2 apart, so the side face pokes in front
  // of the front one by a sliver; at the ends only the front face is drawn.
  bool ok = true;
  if (p < 1.0)
    ok = UseMatrix(renderer_, matrixA) && DrawTexturedQuad(renderer_, faceA_, {}, face, 1.0f);
  if (p > 0.0)
    ok = UseMatrix(renderer_, matrixB) && DrawTexturedQuad(renderer_, faceB_, {}, face, 1.0f) && ok;
  renderer_.DisableDepthTest();
  return renderer_.End(out) && ok;
}

// Blinds.

LBlindsRenderer::LBlindsRenderer(const char16_t* text) {
  int64_t v[2];
  // Both numbers are needed; with fewer, the members keep their defaults.
  if (ScanTransitionInts(text, v, 2) < 2) return;
  vertical = v[0] == 0;
  // More slats than the dialog offers draw nothing useful.
  count = static_cast<uint64_t>(std::clamp<int64_t>(v[1], 1, 20));
}

bool LBlindsRenderer::SupportsPixelFormat(int32_t format) { return IsBgra32Format(format); }

bool LBlindsRenderer::Render(LImageBuffer& out, const LImageBuffer& a, const LImageBuffer& b, double p) {
  if (!TransitionFramesMatch(out, a, b) || !IsBgra32Format(a.format) || !std::isfinite(p)) return false;
  // The slats' relative width is 1 at the ends and 0 at the middle, where the picture changes from
  // A to B unseen.
  const float f = static_cast<float>(std::fabs(std::cos(p * kPi)));
  if (!renderer_.Begin(out, 4)) return false;
  renderer_.DisableDepthTest();
  renderer_.DisableAlphaBlend();
  renderer_.ClearTargetAndDepth(0, 0, 1.0);
  LD3DTexture picture(&renderer_);
  // A picture that cannot be uploaded leaves the frame transparent black.
  if (picture.Upload(p <= 0.5 ? a : b) && UseIdentity(renderer_)) {
    // s is a slat's share of the texture and also half its width in the frame, which spans -1 to
    // 1. With 4 slats s is 0.25, and slat 0 at full width has c = -0.75 and m = 0.25, covering -1
    // to -0.5 with texture 0 to 0.25. As f shrinks m, each slat narrows about its own centre and
    // the cleared frame shows between them.
    const float s = 1.0f / static_cast<float>(count);
    for (uint64_t i = 0; i < count; ++i) {
      const float c = (i + 0.5f) * 2 * s - 1, m = s * f;
      const float lo = i * s, hi = (i + 1) * s;
      if (vertical) {
        DrawTexturedQuad(renderer_, picture, {lo, 0, hi, 1},
                         {{{c - m, -1, 0}, {c + m, -1, 0}, {c - m, 1, 0}, {c + m, 1, 0}}}, 1.0f);
      } else {
        DrawTexturedQuad(renderer_, picture, {0, lo, 1, hi},
                         {{{-1, c - m, 0}, {1, c - m, 0}, {-1, c + m, 0}, {1, c + m, 0}}}, 1.0f);
      }
    }
  }
  renderer_.End(out);
  return true;
}

// Doors.

LDoorsRenderer::LDoorsRenderer(const char16_t* text) {
  int64_t v[3];
  // All three numbers must be present, so a partial text changes nothing. Each flag is set by
  // exactly 1.
  if (ScanTransitionInts(text, v, 3) < 3) return;
  sideBySide = v[0] == 1;
  zoom = v[1] == 1;
  close = v[2] == 1;
}

bool LDoorsRenderer::SupportsPixelFormat(int32_t format) { return IsBgra32Format(format); }

// Fills quads[0] with the background and quads[1] and quads[2] with the doors, each with its
// finished matrix. A door is modelled with its hinge at the origin, turned there and only then
// moved to the frame's edge; in the other order it would swing about the wrong line.
void DoorsQuads(bool sideBySide, bool zoom, bool close, double p, LSceneQuad quads[3]) {
  const double e = std::sin(p * kPi / 2);
  // f is how far the doors stand open. Opening, it runs from 0 to 1, and p = 0.5 gives about
  // 0.914, or 123 degrees; closing, it runs from 1 to 0, and the same p gives 0.086, or 12
  // degrees.
  double f = (1 - e) * (1 - e);
  if (!close) f = 1 - f;
  const double h = f * 90 * 1.5;  // degrees, up to 135
  LMatrix4 pd;
  for (float& v : pd.m) v = 0;
  // The doors are modelled with y upwards, and -1 here turns it to the frame's downward y. Closed
  // doors stand at z = -1, where w is 1, so they fill the frame exactly.
  pd.at(0, 0) = 1, pd.at(1, 1) = -1;
  pd.at(2, 2) = -1.002002f, pd.at(3, 2) = -2.002002f, pd.at(2, 3) = -1;
  quads[0] = {FullFrameCorners(), {}, LMatrix4{}};
  // The background grows with the square of f while rising from 0.7 below the centre. At f = 0.5
  // it has scale 0.25 and shift 0.35; at f = 1 it fills the frame.
  if (zoom) {
    const float s = static_cast<float>(f * f);
    quads[0].matrix = MultiplyMatrix(ScalingMatrix(s, s, 1), TranslationMatrix(0, static_cast<float>(0.7 * (1 - f)), 0));
  }
  auto door = [&](const LQuadCorners& corners, const LTextureRect& rect, const LMatrix4& turn, const LMatrix4& move) {
    return LSceneQuad{corners, rect, MultiplyMatrix(MultiplyMatrix(turn, move), pd)};
  };
  if (sideBySide) {
    quads[1] = door({{{0, 1, 0}, {1, 1, 0}, {0, -1, 0}, {1, -1, 0}}}, {0, 0, 0.5f, 1}, RotateMatrix4XY(0, h),
                    TranslationMatrix(-1, 0, -1));
    quads[2] = door({{{-1, 1, 0}, {0, 1, 0}, {-1, -1, 0}, {0, -1, 0}}}, {0.5f, 0, 1, 1}, RotateMatrix4XY(0, -h),
                    TranslationMatrix(1, 0, -1));
  } else {
    quads[1] = door({{{-1, 0, 0}, {1, 0, 0}, {-1, -1, 0}, {1, -1, 0}}}, {0, 0, 1, 0.5f}, RotateMatrix4XY(h, 0),
                    TranslationMatrix(0, 1, -1));
    quads[2] = door({{{-1, 1, 0}, {1, 1, 0}, {-1, 0, 0}, {1, 0, 0}}}, {0, 0.5f, 1, 1}, RotateMatrix4XY(-h, 0),
                    TranslationMatrix(0, -1, -1));
  }
}

bool LDoorsRenderer::Render(LImageBuffer& out, const LImageBuffer& a, const LImageBuffer& b, double p) {
  if (!TransitionFramesMatch(out, a, b) || !IsBgra32Format(a.format) || !std::isfinite(p)) return false;
  LSceneQuad quads[3];
  DoorsQuads(sideBySide, zoom, close, p, quads);
  // Closing doors carry B and shut over A; opening doors carry A and uncover B.
  const LImageBuffer& background = close ? a : b;
  const LImageBuffer& doors = close ? b : a;
  if (!renderer_.Begin(out, 4)) return false;
  renderer_.ClearTargetAndDepth(0, 0, 1.0);
  // The doors are drawn after the background and cover it.
  renderer_.DisableDepthTest();
  LD3DTexture back(&renderer_), door(&renderer_);
  if (!back.Upload(background)) {
    renderer_.End(out);
    return false;
  }
  bool ok = UseMatrix(renderer_, quads[0].matrix) && DrawTexturedQuad(renderer_, back, quads[0].rect, quads[0].corners, 1.0f);
  if (!door.Upload(doors)) {
    renderer_.End(out);
    return false;
  }
  renderer_.DisableAlphaBlend();
  // The draw comes before the test of ok, so a failure of one quad does not keep the next from
  // being drawn, yet it is still reported.
  for (int i = 1; i < 3; ++i)
    ok = UseMatrix(renderer_, quads[i].matrix) && DrawTexturedQuad(renderer_, door, quads[i].rect, quads[i].corners, 1.0f) && ok;
  return renderer_.End(out) && ok;
}
