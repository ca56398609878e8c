/*
 * Pairs effect types with render functions and wraps the matching one in a node.
 * BuildSingleParamNode looks the type up in kSteps and gives the function to a
 * LKernelEffectFilter; the function gets the frame and a position p, reads its effect's values and
 * runs one kernel. A result of true also covers the cases where nothing needs doing and the frame
 * stays as it is. Kernels with a separate destination write into the node's scratch buffer, which
 * is then swapped with the frame.
 */
#include "effects/SingleParamNodes.h"

#include <algorithm>
#include <cmath>

#include "base/containers/CheckedAlloc.h"
#include "effects/EffectTypes.h"
#include "effects/KernelEffectFilter.h"
#include "effects/kernels/EffectPixelKernels.h"
#include "effects/kernels/GlitchBands.h"
#include "effects/kernels/HueToneFilters.h"
#include "effects/kernels/PolarBlur.h"
#include "frame/ImageBuffer.h"
#include "project/Effect.h"

namespace {

// The 256-entry curve costs nothing next to the frame: made per frame.
bool RenderExposure(LKernelEffectFilter& node, LProgressSink& sink, LVideoFrame& frame, double p) {
  LToneCurve curve;
  curve.SetExponent(ExposureFactor(node.OwnNumberAt(p)));
  LQuietProgressSink quiet(&sink);
  return curve.Apply(frame.buffer, quiet) == 0;
}

bool RenderHue(LKernelEffectFilter& node, LProgressSink& sink, LVideoFrame& frame, double p) {
  LHueShift shift;
  BuildHueShiftMatrix(shift, HueDegrees(node.OwnNumberAt(p)));
  LQuietProgressSink quiet(&sink);
  return shift.Apply(quiet, frame.buffer) == 0;
}

bool RenderHueCycle(LKernelEffectFilter& node, LProgressSink& sink, LVideoFrame& frame, double p) {
  if (!EffectEnabledAt(node.Effect(), p)) return true;
  LHueShift shift;
  // The hue makes one full turn as p goes from 0 to 1, in whole degrees: p = 0.25 gives 90.
  BuildHueShiftMatrix(shift, static_cast<int32_t>(p * 360));
  LQuietProgressSink quiet(&sink);
  return shift.ApplyToBgra32(quiet, frame.buffer) == 0;
}

bool RenderEdgeDetection(LKernelEffectFilter& node, LProgressSink&, LVideoFrame& frame, double p) {
  if (!EffectEnabledAt(node.Effect(), p)) return true;
  if (frame.buffer.width < 3 || frame.buffer.height < 3) return true;
  LImageBuffer& edges = node.scratch;
  edges.Allocate(frame.buffer.Format());
  if (!edges.IsValid()) return false;
  DetectEdges(edges, frame.buffer);
  // The swap hands over the result without copying pixels; scratch then holds the old picture, so
  // nothing may rely on its content later.
  frame.buffer.Swap(edges);
  return true;
}

bool RenderCircularBlur(LKernelEffectFilter& node, LProgressSink&, LVideoFrame& frame, double p) {
  if (!node.Effect().IsActive()) return true;
  LPolarBlur blur;
  const double s = node.NumberAt("s", p);
  // The amount follows the shorter side, so the blur looks alike at different frame sizes. With s
  // = 10 on 1920 x 1080 it is round(10 x 1080 x 0.002) = 22; a small s can round to 0, and the
  // frame is then left alone.
  blur.amount = std::round(std::clamp(std::isfinite(s) ? s : 0.0, 0.0, 1e4) *
                           std::min(frame.buffer.width, frame.buffer.height) * 0.002);
  if (blur.amount <= 0) return true;
  return blur.Apply(frame.buffer) == 0;
}

bool RenderFisheye(LKernelEffectFilter& node, LProgressSink& sink, LVideoFrame& frame, double p) {
  if (sink.IsCancelled()) return false;
  LFisheyeSettings s;
  const double strength = node.NumberAt("strength", p), scale = node.NumberAt("scale", p, 1);
  // A scale of 0 has no inverse for the zoom below, so such a frame passes through unchanged.
  if (!std::isfinite(strength) || !std::isfinite(scale) || scale == 0) return true;
  // The kernel takes the opposite sign and the inverse scale: strength 0.5 and scale 2 become -0.5
  // and 0.5.
  s.strength = static_cast<float>(-strength);
  s.zoom = static_cast<float>(1 / scale);
  s.smooth = 1;
  LImageBuffer& out = node.scratch;
  out.Allocate(frame.buffer.Format());
  if (!out.IsValid()) return false;
  if (ApplyFisheye(s, out, frame.buffer) != 0) return false;
  frame.buffer.Swap(out);
  return true;
}

bool RenderGlitch(LKernelEffectFilter& node, LProgressSink&, LVideoFrame& frame, double p) {
  if (!node.Effect().IsActive()) return true;
  LGlitchParams g;
  // Only this value is read at p; the others are read at position 0 and so stay the same for the
  // whole clip.
  g.split = std::clamp(node.NumberAt("cs", p), -1.0, 1.0);
  g.density = node.NumberAt("ocf", 0);
  g.bandHeight = node.NumberAt("ocs", 0);
  g.shiftWidth = node.NumberAt("ocm", 0);
  // A NaN passes through std::clamp, so it is caught here; infinities have already become -1 or 1.
  if (!std::isfinite(g.split)) g.split = 0;
  g.SetFrameCounter(static_cast<double>(std::max<int64_t>(0, frame.time)), node.NumberAt("ocaf", 0));
  return g.Apply(frame.buffer) == 0;
}

struct LSingleStep {
  int32_t typeId;
  LKernelRenderStep step;
};

// Two types share RenderFisheye, which does not ask which of them it is serving.
constexpr LSingleStep kSteps[] = {
    {kEffectTypeExposure, RenderExposure},
    {kEffectTypeHue, RenderHue},
    {kEffectTypeHueCycle, RenderHueCycle},
    {kEffectTypeEdgeDetection, RenderEdgeDetection},
    {kEffectTypeCircularBlur, RenderCircularBlur},
    {kEffectTypeFisheye, RenderFisheye},
    {kEffectTypeFisheyeRemoval, RenderFisheye},
    {kEffectTypeGlitch, RenderGlitch},
};

}  // namespace

// A value of 0 gives exponent 1, which leaves the curve straight; -1 gives 0.1 and 1 gives 10. An
// infinite value counts as 0, not as the nearer limit.
double ExposureFactor(double value) {
  if (!std::isfinite(value)) value = 0;
  return std::pow(10.0, std::clamp(value, -1.0, 1.0));
}

// Rounding comes before the remainder, so 359.6 becomes 360 and then 0. The sign is kept (-450
// gives -90), and the result within -359..359 fits the cast however large the value is.
int32_t HueDegrees(double value) {
  if (!std::isfinite(value)) return 0;
  return static_cast<int32_t>(std::fmod(std::round(value), 360.0));
}

bool BuildSingleParamNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream, const LEffect& effect) {
  for (const LSingleStep& s : kSteps)
    if (s.typeId == effect.typeId) {
      out = LFrameSourcePtr(CheckedNew<LKernelEffectFilter>(upstream, effect, s.step));
      return true;
    }
  return false;
}
