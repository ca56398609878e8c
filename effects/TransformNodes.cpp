/*
 * Renders motion, scale, rotation and shake by drawing each frame as one textured quad.
 * LSceneTransformFilter reads the upstream frame and its Render asks the subclass's Setup for the
 * quad, matrix, output size and multisampling, then draws them. Motion, Scale and Shake work in a
 * flat scene one unit high and as wide as the output's aspect, while Rotation uses a perspective
 * view at the frame's own size. Shake also keeps random keyframes between frames, which must be
 * regenerated before Setup reads them. BuildTransformNode picks the node for an effect and hands
 * Pan Zoom to its own node.
 */
#include "effects/TransformNodes.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "base/containers/CheckedAlloc.h"
#include "effects/EffectParam.h"
#include "effects/EffectSwitchParam.h"
#include "effects/EffectTypes.h"
#include "effects/FieldEffect.h"
#include "effects/PanZoomEffect.h"
#include "effects/RectZoomNode.h"
#include "effects/TransformEffects.h"
#include "project/Effect.h"

namespace {

constexpr double kTiny = 2.220446049250313e-16;  // 2^-52

// Whether an angle in degrees turns the picture: not (within 2^-52 of) 0 or
// 360.
bool Turns(double degrees) { return std::fabs(degrees) >= kTiny && std::fabs(degrees - 360.0) >= kTiny; }

// Null when the effect is not a field effect; callers then fall back to a value of their own.
const LEffectParam* FindNumber(const LEffect* effect, const char* key) {
  if (const auto* f = dynamic_cast<const LFieldEffect<LEffect>*>(effect)) return f->Number(key);
  return nullptr;
}

// Draws the shaken picture over the unshaken one, so that uncovered borders
// show the picture instead of transparency. Both BGRA32; the result keeps
// the shaken picture's size.
bool CompositeOver(LImageBuffer& shaken, const LImageBuffer& under) {
  uint8_t* top = shaken.GetBits();
  const uint8_t* bottom = ImagePlane(under, 0);
  if (!top || !bottom || under.format != kPixelBgra32) return false;
  // Only the area common to both pictures is blended; anything beyond it stays as drawn.
  int32_t w = std::min(shaken.width, under.width), h = std::min(shaken.height, under.height);
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* t = top + y * shaken.stride0;
    const uint8_t* b = bottom + y * under.stride0;
    for (int32_t x = 0; x < w; ++x, t += 4, b += 4) {
      uint32_t a = t[3];
      if (a == 255) continue;
      // Straight-alpha "over": the lower picture adds only what the upper one leaves uncovered.
      // Upper alpha 128 over an opaque pixel gives ba = 127 and out = 255; colours 200 over 100
      // then give 150. Where out is 0 the colour is set to 0, which avoids dividing by zero.
      uint32_t ba = b[3] * (255 - a) / 255;
      uint32_t out = a + ba;
      for (int c = 0; c < 3; ++c) t[c] = out ? static_cast<uint8_t>((t[c] * a + b[c] * ba + out / 2) / out) : 0;
      t[3] = static_cast<uint8_t>(out);
    }
  }
  return true;
}

}  // namespace

// Finds the largest rectangle with the frame's aspect inside the output, as half extents in units
// of the output height. A 1920 x 1080 frame in a 1080 x 1080 output is limited by width: 1080 x
// 607.5, so the halves are 0.5 and 0.28125. A size that is not positive gives 0 for both.
void FitQuad(int32_t fw, int32_t fh, int32_t w, int32_t h, float* halfWidth, float* halfHeight) {
  *halfWidth = *halfHeight = 0;
  if (fw <= 0 || fh <= 0 || w <= 0 || h <= 0) return;
  double qw, qh;
  // The output is wider than the frame, so the height limits and bars remain at the sides.
  if (double(w) / h > double(fw) / fh) {
    qw = double(fw) / fh * h;
    qh = h;
  } else {
    qw = w;
    qh = double(w) * fh / fw;
  }
  *halfWidth = static_cast<float>(qw / (2.0 * h));
  *halfHeight = static_cast<float>(qh / (2.0 * h));
}

LSceneTransformFilter::LSceneTransformFilter(const LFrameSourcePtr& upstream, const LEffect& effect,
                                             const LImageFormat& outputFormat)
    : LEffectFilter(upstream), effect_(CloneEffect(effect)), output_(outputFormat) {
  // The node works on its own clone of the effect, deleted in the destructor. If cloning fails the
  // node becomes null, unless it already is, which keeps the earlier reason.
  if (!effect_ && !IsNull()) BecomeNull(kFrameNullUnusable);
}

LSceneTransformFilter::~LSceneTransformFilter() { delete effect_; }

// Reads a parameter for drawing: an unknown key gives 0, a value that is not finite is replaced by
// the default, and the result is clamped into the parameter's range.
double LSceneTransformFilter::ValueAt(const char* key, double position) const {
  const LEffectParam* p = FindNumber(effect_, key);
  if (!p) return 0.0;
  double v = p->ValueAt(position);
  if (!std::isfinite(v)) v = p->defaultValue;
  return std::clamp(v, p->minimum, p->maximum);
}

double LSceneTransformFilter::OutputAspect() const {
  return output_.height > 0 ? double(output_.width) / output_.height : 0.0;
}

// Needs a positive output size, since an aspect of 0 would make OrthoMatrix divide by zero; each
// Setup that uses it checks the size first.
LMatrix4 LSceneTransformFilter::OutputProjection() const {
  float a = static_cast<float>(OutputAspect());
  return OrthoMatrix(-a / 2, a / 2, -0.5f, 0.5f, -1, 1);
}

bool LSceneTransformFilter::ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) {
  if (sink.IsCancelled() || nullKind != kFrameNullNone) return false;
  if (!ReadUpstreamFrame(sink, frame, waitMs)) return false;
  return RenderWithRetry(sink, frame, waitMs);
}

bool LSceneTransformFilter::Render(LImageBuffer& out, const LVideoFrame& frame, int64_t timeMs) {
  if (!effect_) return false;
  LQuadSetup setup;
  if (!Setup(frame, GetProgress(timeMs), setup)) return false;
  // Nothing to draw counts as success, and out is left untouched.
  if (setup.nothing) return true;
  LImageBuffer target;
  target.SetFormat(LImageFormat(kPixelBgra32, setup.width, setup.height));
  if (!renderer_.Begin(target, setup.multisample ? 4 : 0)) return false;
  // From a successful Begin on, each failing path has to close the scene with EndScene before
  // returning; on success End does it and delivers the picture into out.
  if (!texture_.Upload(frame.buffer)) {
    renderer_.EndScene();
    return false;
  }
  // One opaque-or-not quad over transparent black: its pixels are taken as
  // they are, not blended.
  renderer_.DisableAlphaBlend();
  bool drawn = renderer_.SetTransform(setup.transform.m) &&
               renderer_.DrawTexture(texture_, setup.x0, setup.y1, setup.x1, setup.y0, 0.0f);
  if (!drawn) {
    renderer_.EndScene();
    return false;
  }
  return renderer_.End(out);
}

// Sets a quad centred on the origin that shows the whole frame at its own aspect, and asks for a
// target of the output's size. The transform is expected to include the projection already.
void LSceneTransformFilter::FitToOutput(const LVideoFrame& frame, const LMatrix4& transform, LQuadSetup& setup) const {
  setup.transform = transform;
  float hw, hh;
  FitQuad(frame.buffer.width, frame.buffer.height, output_.width, output_.height, &hw, &hh);
  setup.x0 = -hw, setup.x1 = hw, setup.y0 = -hh, setup.y1 = hh;
  setup.width = output_.width;
  setup.height = output_.height;
}

bool LMotionFilter::Setup(const LVideoFrame& frame, double p, LQuadSetup& setup) {
  if (output_.height <= 0 || output_.width <= 0) return false;
  double a = OutputAspect();
  // The angle is used modulo 360; only a value that is not a number is
  // replaced.
  const LEffectParam* angle = FindNumber(effect_, "rotation");
  double r = angle ? angle->ValueAt(p) : 0.0;
  if (!std::isfinite(r)) r = 0.0;
  r = std::fmod(r, 360.0);
  bool rotating = Turns(r);
  // Offsets are percentages of half the output: 100 gives 0.5 of the width (0.005 times the
  // aspect) or of the height. The vertical ones are negated because y points up in the scene, so
  // positive values move the picture down.
  float ox = float(ValueAt("originx", p) * 0.005 * a), oy = float(ValueAt("originy", p) * -0.005);
  float qx = float(ValueAt("positionx", p) * 0.005 * a), qy = float(ValueAt("positiony", p) * -0.005);
  float s = float(ValueAt("scale", p));
  // Each further step is multiplied in from the left and so acts earlier on a point: the picture
  // is scaled, moved by the position, turned about the scene's centre and last moved by the
  // origin. The position therefore turns with the rotation, the origin does not.
  LMatrix4 m = TranslationMatrix(ox, oy, 0);
  if (rotating) m = MultiplyMatrix(RotationMatrix(2, -r), m);
  m = MultiplyMatrix(TranslationMatrix(qx, qy, 0), m);
  m = MultiplyMatrix(ScalingMatrix(s, s, 1), m);
  FitToOutput(frame, MultiplyMatrix(m, OutputProjection()), setup);
  setup.multisample = rotating;
  return true;
}

bool LScaleFilter::Setup(const LVideoFrame& frame, double p, LQuadSetup& setup) {
  if (output_.height < 1 || output_.width < 1) return false;
  double a = OutputAspect();
  float ox = float(ValueAt("originx", p) * 0.005 * a), oy = float(ValueAt("originy", p) * -0.005);
  float dx = float(ValueAt("offsetx", p) * 0.005 * a), dy = float(ValueAt("offsety", p) * -0.005);
  // Moves the origin to the centre, scales, and moves it back, so the origin point stays in place.
  // With scale 2 and origin 0.25, a point at 0.25 stays and one at 0.5 goes to 0.75. The offset is
  // added before scaling and grows with it: 0.1 becomes 0.2.
  LMatrix4 m = MultiplyMatrix(TranslationMatrix(dx - ox, dy - oy, 0),
                              ScalingMatrix(float(ValueAt("x", p)), float(ValueAt("y", p)), 1));
  m = MultiplyMatrix(m, TranslationMatrix(ox, oy, 0));
  FitToOutput(frame, MultiplyMatrix(m, OutputProjection()), setup);
  return true;
}

// Takes three angles from Rotation, or one from an axis rotation with the other two at 0; other
// effects and angles that are not finite fail. The result keeps the frame's size, not the
// output's.
bool LRotationFilter::Setup(const LVideoFrame& frame, double p, LQuadSetup& setup) {
  if (!frame.buffer.IsValid()) return false;
  double angles[3] = {0, 0, 0};
  if (const auto* rotation = dynamic_cast<const LRotationEffect*>(effect_)) {
    const char* keys[3] = {"x", "y", "z"};
    const char* paths[3] = {"xpath", "ypath", "zpath"};
    for (int i = 0; i < 3; ++i)
      if (const LEffectParam* angle = rotation->Number(keys[i]))
        angles[i] = rotation->AngleAt(*angle, rotation->Int(paths[i], 0), p);
  } else if (const auto* axis = dynamic_cast<const LAxisRotationEffect*>(effect_)) {
    if (axis->axis >= 0 && axis->axis < 3) angles[axis->axis] = ValueAt("value", p);
  } else {
    return false;
  }
  for (double& angle : angles) {
    if (!std::isfinite(angle)) return false;
    // The same turn, kept small enough for single-precision sines.
    angle = std::fmod(angle, 360.0);
  }
  float a = float(frame.buffer.width) / float(frame.buffer.height);
  // The factor 6 cancels the distance of 6, so an unturned quad fills the view exactly: its corner
  // (a, 1) becomes (6a, 6) and the division by w = 6 returns it to the edge. Depth is not scaled,
  // so it has to stay between the planes at 1 and 10.
  LMatrix4 m = MultiplyMatrix(ScalingMatrix(6, 6, 1), TranslationMatrix(0, 0, -6));
  // Each turn is put in front of the earlier ones, so a point is turned about z first, then y,
  // then x. Another loop order would change pictures that combine angles.
  for (int axis = 0; axis < 3; ++axis) m = MultiplyMatrix(RotationMatrix(axis, -angles[axis]), m);
  setup.transform = MultiplyMatrix(m, FrustumMatrix(-a, a, -1, 1, 1, 10));
  setup.x0 = -a, setup.x1 = a, setup.y0 = -1, setup.y1 = 1;
  setup.width = frame.buffer.width;
  setup.height = frame.buffer.height;
  // Our multisampling supersamples, which would soften an unturned
  // picture: only a turn gets it.
  setup.multisample = Turns(angles[0]) || Turns(angles[1]) || Turns(angles[2]);
  return true;
}

LShakeFilter::LShakeFilter(const LFrameSourcePtr& upstream, const LEffect& effect, const LImageFormat& outputFormat)
    : LSceneTransformFilter(upstream, effect, outputFormat) {
  for (LEffectParam*& list : lists_) {
    // The lists hold generated shake values, so their range is left unlimited. The node owns them,
    // and a failed allocation makes it null.
    list = CheckedNew<LEffectParam>(0, 0.0, 0.0, -DBL_MAX, DBL_MAX);
    if (!list && !IsNull()) BecomeNull(kFrameNullUnusable);
  }
}

LShakeFilter::~LShakeFilter() {
  for (LEffectParam* list : lists_) delete list;
}

// Draws a new stretch of shake starting at time t: one random key at t and one just past the next
// regeneration for each of x, y and the angle. Frames in between are interpolated by Setup.
void LShakeFilter::Regenerate(int64_t t) {
  if (!lists_[0] || !lists_[1] || !lists_[2]) return;
  double c = GetProgress(t);
  const LEffectParam* frequency = FindNumber(effect_, "frequency");
  double f = frequency ? frequency->ValueAt(c) : 0.0;
  // No shake for a zero, negative or undefined frequency.
  if (!(f >= kTiny) || !std::isfinite(f)) return;
  // The length of the stretch in whole milliseconds: a frequency of 8 gives 125, and 3 gives 333.
  // The cap below bounds it for tiny frequencies.
  double step = std::trunc(1000.0 / f);
  int64_t e = t + static_cast<int64_t>(std::min(step, 1e15));
  nextRegeneration_ = e;
  double h = GetProgress(e + 1);
  // The generator is seeded from the time alone, so regenerating at the same time draws the same
  // shake again.
  uint32_t low = static_cast<uint32_t>(t);
  uint32_t s = low ^ 0x47926D8Fu;
  uint32_t x = s, y = s ^ (s >> 1), z = ~s, w = s + low;
  if (!x && !y && !z && !w) x = 1;
  auto draw = [&] {
    uint32_t u = x ^ (x << 11);
    x = y;
    y = z;
    z = w;
    w = w ^ (w >> 19) ^ u ^ (u >> 8);
    // Maps the low 16 bits onto -1..1, both ends included.
    return double(w & 0xFFFF) * 2.0 / 65535.0 - 1.0;
  };
  const char* magnitudes[3] = {"magnitudex", "magnitudey", "magnituderotate"};
  for (int i = 0; i < 3; ++i) {
    LEffectParam& list = *lists_[i];
    list.ClearKeyframes();
    // The first number goes to the later key and the second to the current one, each scaled by the
    // magnitude at its own position. The three lists share one generator, so changing the number
    // or order of the draws changes the shake.
    double first = draw(), second = draw();
    KeyframesInsertValue(&list.keys, h, first * ValueAt(magnitudes[i], h) * 0.01);
    KeyframesInsertValue(&list.keys, c, second * ValueAt(magnitudes[i], c) * 0.01);
  }
}

bool LShakeFilter::Seek(int64_t timeMs) {
  // Without this, a seek backwards would keep keys of a later time until playback reached
  // nextRegeneration_ again.
  Regenerate(timeMs);
  return upstream->Seek(timeMs);
}

bool LShakeFilter::ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) {
  if (sink.IsCancelled() || nullKind != kFrameNullNone) return false;
  if (!ReadUpstreamFrame(sink, frame, waitMs)) return false;
  // Must come before rendering, because Setup reads the regenerated lists for this same frame.
  if (frame.time >= nextRegeneration_) Regenerate(frame.time);
  auto* effect = dynamic_cast<LFieldEffect<LEffect>*>(effect_);
  LEffectSwitchParam* fill = effect ? effect->Switch("fillborders") : nullptr;
  bool borders = fill && fill->ValueAt(GetProgress(frame.time)) != 0;
  LImageBuffer unshaken;
  // The copy has to be taken before rendering, which replaces the frame's picture with the shaken
  // one.
  if (borders && !unshaken.CopyFrom(frame.buffer)) return false;
  if (!RenderWithRetry(sink, frame, waitMs)) return false;
  if (borders && frame.buffer.GetBits() != unshaken.GetBits() && !CompositeOver(frame.buffer, unshaken)) return false;
  return true;
}

bool LShakeFilter::Setup(const LVideoFrame& frame, double p, LQuadSetup& setup) {
  if (output_.height <= 0 || output_.width <= 0 || !lists_[0] || !lists_[1] || !lists_[2]) return false;
  // The lists hold magnitude percent times the random number. At magnitude 50 and a draw of 1 the
  // key is 0.5, which moves the picture by 0.05 of the output's width or height, or turns it by 5
  // degrees.
  double dx = lists_[0]->ValueAt(p) * 0.1, dy = lists_[1]->ValueAt(p) * 0.1;
  double angle = lists_[2]->ValueAt(p) * 10.0;
  if (!std::isfinite(dx) || !std::isfinite(dy) || !std::isfinite(angle)) return false;
  bool rotating = Turns(angle);
  // With no visible movement the frame passes unchanged and drawing is skipped.
  if (std::fabs(dx) < kTiny && std::fabs(dy) < kTiny && !rotating) {
    setup.nothing = true;
    return true;
  }
  double a = OutputAspect();
  LMatrix4 m = MultiplyMatrix(TranslationMatrix(float(a * dx), float(a * dy), 0), RotationMatrix(2, angle));
  setup.transform = MultiplyMatrix(m, OutputProjection());
  // The quad covers the whole output, without the fitting to the frame's aspect that Motion and
  // Scale use.
  setup.x0 = float(-a / 2), setup.x1 = float(a / 2), setup.y0 = -0.5f, setup.y1 = 0.5f;
  setup.width = output_.width;
  setup.height = output_.height;
  auto* effect = dynamic_cast<LFieldEffect<LEffect>*>(effect_);
  LEffectSwitchParam* fill = effect ? effect->Switch("fillborders") : nullptr;
  setup.multisample = rotating && !(fill && fill->ValueAt(p) != 0);
  return true;
}

// Returns whether the effect type is handled here. True does not promise a usable node: if memory
// runs out, a null node is attached and the result is still true.
bool BuildTransformNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream, const LEffect& effect,
                        const LImageFormat& outputFormat) {
  LSceneTransformFilter* node = nullptr;
  bool ortho = true;
  switch (effect.typeId) {
    case kEffectTypeMotion: node = CheckedNew<LMotionFilter>(upstream, effect, outputFormat); break;
    case kEffectTypeScale: node = CheckedNew<LScaleFilter>(upstream, effect, outputFormat); break;
    case kEffectTypeShake: node = CheckedNew<LShakeFilter>(upstream, effect, outputFormat); break;
    case kEffectTypeRotation:
    case kEffectTypeHorizontalRotation:
    case kEffectTypeVerticalRotation:
    case kEffectTypeSpinRotation:
      node = CheckedNew<LRotationFilter>(upstream, effect, outputFormat);
      // Rotation delivers pictures of the frame's size, so its node must not announce the output's
      // size below.
      ortho = false;
      break;
    case kEffectTypePanZoom: {
      const auto* panZoom = dynamic_cast<const LPanZoomEffect*>(&effect);
      if (!panZoom) return false;
      out.Attach(CheckedNew<LPanZoomNode>(upstream, *panZoom));
      return true;
    }
    default: return false;
  }
  // The orthographic nodes hand on pictures of the output's size, and say so.
  if (node && ortho && !node->IsNull() && outputFormat.width > 0 && outputFormat.height > 0)
    node->format.image.Set(kPixelBgra32, outputFormat.width, outputFormat.height);
  out.Attach(node);
  return true;
}
