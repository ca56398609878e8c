#include "transitions/TransitionSource.h"

#include <algorithm>

#include "platform/Clock.h"
#include "render/FixedRateSource.h"
#include "render/PixelFormatSource.h"
#include "transitions/TransitionParams.h"
#include "transitions/TransitionTypes.h"

namespace {

int64_t ClampTime(int64_t t) { return std::clamp<int64_t>(t, 0, kTransitionTimeMax); }

constexpr int kRenderAttempts = 5;

// Whether a fade at the end of the last clip runs only its first half: true
// for the fades that pass through something in the middle, which is reached
// at half the span. Cross Fade, Fade Out Left and Custom Fade without a
// colour blend toward clip B over the whole span, so with no clip B they
// run to the end (transparent black) instead of stopping half-way.
bool LoneFadeHalves(int32_t type, const char16_t* text) {
  if (!IsFadeTransition(type)) return false;
  if (type == 2 || type == 52) return false;
  if (type == 51) {
    LTransitionColor colour;
    bool throughColor = false;
    int32_t position = 0;
    ParseCustomFadeParams(text, &colour, &throughColor, &position);
    return throughColor;
  }
  return true;
}

}  // namespace

LTransitionSource::LTransitionSource(const LFrameSourcePtr& a, const LFrameSourcePtr& b, int32_t typeId,
                                     const char16_t* text, int64_t durA, int64_t durB, const LVideoFormat& output,
                                     int64_t lenA, int64_t startA, int64_t startB, int64_t totalMs)
    : lengthA(ClampTime(lenA)),
      durationA(ClampTime(durA)),
      durationB(ClampTime(durB)),
      offsetA(lengthA - durationA),
      offsetB(0),
      renderer(CreateTransitionRenderer(typeId, text)),
      type(typeId),
      freeRunning(output.variableRate != 0),
      loneFadeHalves_(LoneFadeHalves(typeId, text)),
      framePeriod_(output.frameRate > 0 ? FramesToMilliseconds(1, output.frameRate) : 0) {
  format.image.format = kPixelNone;
  format.frameRate = format.upperRate = kDefaultFrameRate;
  LFrameSourcePtr wrappedA = CreatePixelFormatSource(a, kPixelBgra32);
  if (!freeRunning) wrappedA = CreateFixedRateFrameSource(wrappedA, output.frameRate, startA + offsetA);
  sourceA = wrappedA;
  if (!b->IsNull()) {
    LFrameSourcePtr wrappedB = CreatePixelFormatSource(b, kPixelBgra32);
    if (!freeRunning) wrappedB = CreateFixedRateFrameSource(wrappedB, output.frameRate, startB);
    sourceB = wrappedB;
  }
  int64_t total = ClampTime(totalMs);
  if (total == 0) total = durationA + durationB;
  length = total;
  offsetB = durationB - total;
  format = sourceA->format;
  format.image.format = kPixelBgra32;
  format.image.UpdateLayout();
}

double LTransitionSource::ProgressAt(int64_t u) const {
  if (u == kTransitionNoTime) return 1.0;
  if (length > 0 && u != 0) return static_cast<double>(u) / static_cast<double>(length);
  return 0.0;
}

void LTransitionSource::ReadOrReset(LFrameSourcePtr& source, LProgressSink& sink, LVideoFrame& frame,
                                    uint32_t waitMs) {
  if (!source->ReadFrame(sink, frame, waitMs) || !frame.IsValid()) frame.Reset();
}

int64_t LTransitionSource::TransitionTime(const LVideoFrame& frame, int64_t offset) const {
  return frame.IsValid() ? frame.time - offset : kTransitionNoTime;
}

bool LTransitionSource::MakeBlankIfMissing(LVideoFrame& frame) {
  if (frame.IsValid()) return true;
  // A clip without a frame mixes as transparent black.
  frame.buffer.Allocate(format.image);
  if (!frame.buffer.IsValid()) return false;
  frame.buffer.Clear();
  return true;
}

bool LTransitionSource::RenderWithRetries(LProgressSink& sink, LVideoFrame& out, double p, uint32_t waitMs) {
  const uint32_t began = PlatformTickCount();
  for (int attempt = 1; attempt <= kRenderAttempts; ++attempt) {
    if (RenderTransition(renderer.get(), out.buffer, currentA.buffer, currentB.buffer, p)) return true;
    // A render stopped early is a failure, never an unmixed frame.
    if (attempt > 1 && PlatformTickCount() - began > waitMs) return false;
    if (sink.IsCancelled()) return false;
  }
  return false;
}

bool LTransitionSource::ReadFrame(LProgressSink& sink, LVideoFrame& out, uint32_t waitMs) {
  // Without a seek the clips would start at their beginnings, not at the
  // transition's place in them.
  if (!seekedOnce_) Seek(0);
  if (!started) {
    ReadOrReset(sourceA, sink, currentA, waitMs);
    ReadOrReset(sourceA, sink, nextA, waitMs);
    if (HasB()) {
      ReadOrReset(sourceB, sink, currentB, waitMs);
      ReadOrReset(sourceB, sink, nextB, waitMs);
    } else {
      currentB.Reset();
      nextB.Reset();
    }
  }
  const int64_t tNextA = TransitionTime(nextA, offsetA), tNextB = TransitionTime(nextB, offsetB);
  int64_t u;
  const bool first = !started;
  if (first) {
    u = std::max<int64_t>(0, std::min(TransitionTime(currentA, offsetA), TransitionTime(currentB, offsetB)));
    lastTime = u - 100;
  } else {
    u = std::min(tNextA, tNextB);
  }
  started = true;
  if (freeRunning && u > lastTime + 100) u = lastTime + 33;
  if (!freeRunning && u == kTransitionNoTime) return false;
  // Where neither clip brings a frame for longer than one and a half output
  // frames (a clip's first frame already in use, a clip slower than the
  // output), the mix still moves on at each output frame.
  if (!freeRunning && framePeriod_ > 0 && !first && u - lastTime > framePeriod_ * 3 / 2)
    u = lastTime + framePeriod_;
  if (u >= length) return false;
  lastTime = u;
  if (tNextA <= u) {
    currentA.Swap(nextA);
    ReadOrReset(sourceA, sink, nextA, waitMs);
  }
  if (HasB() && tNextB <= u) {
    currentB.Swap(nextB);
    ReadOrReset(sourceB, sink, nextB, waitMs);
  }
  if (!MakeBlankIfMissing(currentA) || !MakeBlankIfMissing(currentB)) return false;
  const LImageFormat& f = currentA.buffer.Format();
  if (out.buffer.width != f.width || out.buffer.height != f.height || out.buffer.format != f.format) {
    out.buffer.Allocate(f);
    if (!out.buffer.IsValid()) return false;
  }
  double p = ProgressAt(u);
  if (!HasB() && loneFadeHalves_) p *= 0.5;
  if (p < 0) p = 0;
  if (!renderer && type > 0 && type <= kTransitionIdMax && type != 36) {
    // A type whose renderer is missing (a 3D type without the scene
    // renderer) cuts hard at the middle rather than showing stale pixels.
    if (!out.buffer.CopyPixels(p < 0.5 ? currentA.buffer : currentB.buffer)) return false;
  } else if (!RenderWithRetries(sink, out, p, waitMs)) {
    return false;
  }
  out.time = u;
  out.flags = 0;
  return true;
}

bool LTransitionSource::Seek(int64_t timeMs) {
  seekedOnce_ = true;
  started = false;
  bool a = sourceA->Seek(timeMs + offsetA);
  bool b = HasB() && sourceB->Seek(timeMs + offsetB);
  return a || b;
}
