/*
 * Builds the frame nodes that clips and transitions assemble into render graphs, mostly by
 * wrapping a given source in another one. Output descriptions are first turned into BGRA32 formats
 * by OutputFormat, and the effect, transition, text, title, pattern and file nodes go through the
 * hooks in RenderHooks. Failure travels as a null source: the builders that check for one hand it
 * on unwrapped, so its null kind isn't hidden, and a missing maker gives an empty pointer.
 * Generated solids, gradients and patterns are cut to the clip's duration with a time window.
 */
#include "render/RenderNodeFactory.h"

#include <algorithm>

#include "base/containers/CheckedAlloc.h"
#include "frame/ColorFrameSource.h"
#include "frame/FrameRateNodes.h"
#include "media/sources/GradientFrameSource.h"
#include "project/clips/EffectChain.h"
#include "project/clips/TextClip.h"
#include "project/sequence/Transition.h"
#include "render/CachedFrameSource.h"
#include "render/CropPadSource.h"
#include "render/FadeInAlphaSource.h"
#include "render/FixedRateSource.h"
#include "render/PixelFormatSource.h"
#include "render/RenderHooks.h"
#include "render/ResizeSource.h"
#include "render/SpeedSource.h"
#include "render/StereoLayoutSource.h"
#include "render/TimeWindowSource.h"
#include "render/VideoCacheReader.h"

namespace {

// A rate of 0, below 0 or NaN fails the test and leaves the default rate of LVideoFormat in place.
LVideoFormat OutputFormat(const LRenderOutput& output) {
  LVideoFormat f;
  f.image.Set(kPixelBgra32, output.width, output.height);
  if (output.frameRate > 0.0) f.frameRate = output.frameRate;
  return f;
}

}  // namespace

LFrameSourcePtr LRenderNodes::CreateCachedFrameSource(uint16_t id) {
  return LFrameSourcePtr(CheckedNew<LVideoCacheReader>(id));
}

LFrameSourcePtr LRenderNodes::WrapWithVideoCache(uint16_t id, const LFrameSourcePtr& source) {
  // The leading :: matters: the method hides the free function of the same name, and without it
  // this call would be endless recursion. CreateFixedRateFrameSource below needs it for the same
  // reason.
  return ::WrapWithVideoCache(id, source);
}

LFrameSourcePtr LRenderNodes::CreateRangeFilter(const LFrameSourcePtr& source, int64_t start, int64_t end) {
  return CreateTimeWindowSource(source, start, end);
}

LFrameSourcePtr LRenderNodes::CreateResizedFrameSource(const LFrameSourcePtr& source, int32_t width, int32_t height,
                                                       uint8_t quality) {
  // Quality levels above 0 are not told apart here: 1 and 2 both pass true.
  return ::CreateResizedFrameSource(source, width, height, quality != 0);
}

LFrameSourcePtr LRenderNodes::AdaptFrameRate(const LFrameSourcePtr& source, double rate, int64_t start,
                                             int64_t end) {
  // The window is cut first, so the rate node sees only the frames from start to end, and its own
  // start is 0 rather than start.
  return ::CreateFixedRateFrameSource(CreateTimeWindowSource(source, start, end), rate, 0);
}

LFrameSourcePtr LRenderNodes::CreateFixedRateFrameSource(const LFrameSourcePtr& source, double rate, int64_t start) {
  return ::CreateFixedRateFrameSource(source, rate, start);
}

// Takes over the effects list: chain frees it on return, even when no hook is registered and the
// source comes back unchanged. The caller must not use or free it afterwards.
LFrameSourcePtr LRenderNodes::CreateEffectChainFilter(const LFrameSourcePtr& source, LEffect* effects,
                                                      const LRenderOutput& output) {
  LEffectChain chain;  // frees the list; the filter keeps its own copy
  chain.effects = effects;
  return ::CreateEffectChainFilter(source, chain, OutputFormat(output));
}

LFrameSourcePtr LRenderNodes::CreateSpeedFrameSource(const LFrameSourcePtr& source, double speed,
                                                     bool insertTransitionFrames, int32_t audioSampleRate) {
  if (source->IsNull()) return source;
  return LFrameSourcePtr(CheckedNew<LSpeedSource>(source, speed, insertTransitionFrames, audioSampleRate));
}

LFrameSourcePtr LRenderNodes::ConvertPixelFormat(const LFrameSourcePtr& source, int32_t pixelFormat) {
  return CreatePixelFormatSource(source, pixelFormat);
}

LFrameSourcePtr LRenderNodes::CreateFadeInFilter(const LFrameSourcePtr& source, int64_t fadeMs) {
  if (source->IsNull() || fadeMs <= 0) return source;
  // The fade works on alpha, so the source is brought to BGRA32 first, whose pixels have an alpha
  // byte.
  return LFrameSourcePtr(CheckedNew<LFadeInAlphaSource>(CreatePixelFormatSource(source, kPixelBgra32), fadeMs));
}

LFrameSourcePtr LRenderNodes::CreateFileClipFrameSource(const char16_t* path, int32_t stereoFormat,
                                                        int32_t stereoMode, bool stereoStretch, int64_t duration) {
  LFrameSourcePtr source = OpenMediaVideo(path, LVideoFormat());
  if (source->IsNull()) return source;
  // A clip stored in another stereo layout than the output wants is laid
  // out again; -1 on either side means no stereo handling.
  if (stereoFormat >= 0 && stereoMode >= 0 && stereoFormat != stereoMode)
    source = CreateStereoLayoutSource(source, stereoFormat, stereoMode, stereoStretch);
  // Without a positive duration there is no limit here, whereas CreateSolidFrameSource returns
  // nothing for it. With 5000 the window runs from 0 to 5000.
  if (duration <= 0) return source;
  return CreateTimeWindowSource(source, 0, duration);
}

LFrameSourcePtr LRenderNodes::CreateSolidFrameSource(const LRenderOutput& output, uint32_t colour, uint8_t alpha,
                                                     int64_t duration) {
  if (output.width < 1 || output.height < 1 || duration <= 0) return LFrameSourcePtr();
  LColorAlpha c;
  // Drops the top byte, so 0xFF112233 becomes 0x112233; opacity comes from the alpha parameter
  // alone.
  c.color = colour & 0xFFFFFF;
  c.alpha = alpha;
  LFrameSourcePtr solid(CheckedNew<LColorAlphaFrameSource>(OutputFormat(output), c, duration, false));
  if (solid->IsNull()) return solid;
  // The generator also hands out a frame at the length itself, which would
  // show on the time line after the clip has ended.
  return LFrameSourcePtr(CheckedNew<LTimeWindowSource>(solid, 0, duration));
}

LFrameSourcePtr LRenderNodes::CreateGradientFrameSource(const LRenderOutput& output, const uint32_t* colours,
                                                        const float* positions, int32_t count, const float* start,
                                                        const float* end, int64_t duration, int32_t gradientType) {
  if (!colours || !positions || !start || !end || count < 1) return LFrameSourcePtr();
  LFrameSourcePtr gradient(CheckedNew<LGradientFrameSource>(OutputFormat(output), colours, positions, count, start,
                                                            end, duration, gradientType, false));
  if (gradient->IsNull()) return gradient;
  // The time line plays frames at the output's rate: the picture is drawn
  // once and given at every frame time of the clip.
  return LFrameSourcePtr(CheckedNew<LTimeWindowSource>(gradient, 0, duration));
}

LFrameSourcePtr LRenderNodes::CreatePatternFrameSource(const LRenderOutput& output, int32_t resourceId, double scale,
                                                      bool smooth, int64_t duration) {
  LPatternSourceMaker maker = GetPatternRenderHook();
  if (!maker || output.width < 1 || output.height < 1 || duration <= 0) return LFrameSourcePtr();
  // Three stages: one still tile picture, repeated at the output rate, then cut to the duration. A
  // null result from either of the first two is returned before the next stage is built.
  LFrameSourcePtr pattern = maker(OutputFormat(output), resourceId, scale, smooth);
  if (pattern->IsNull()) return pattern;
  // The tiled picture is a still: shown again at every frame time of the
  // clip, and no frame at the length itself.
  LFrameSourcePtr repeated(CheckedNew<LMinFrameRateFilter>(pattern, OutputFormat(output).frameRate, 0, duration));
  if (repeated->IsNull()) return repeated;
  return LFrameSourcePtr(CheckedNew<LTimeWindowSource>(repeated, 0, duration));
}

LFrameSourcePtr LRenderNodes::CreateCaptionFrameSource(const LRenderOutput&, uint32_t, const char16_t*, int32_t,
                                                       int32_t, int32_t, int64_t) {
  return LFrameSourcePtr();
}

// Places both clips on one time line where A starts at 0 and B at lengthA, the cut. With lengthA
// 4000 and durationA and durationB 500, the mix covers 3500 to 4000 before the cut and 4000 to
// 4500 after it. Both sources are brought to BGRA32, the pixel format of the output.
LFrameSourcePtr LRenderNodes::CreateTransitionSource(const LFrameSourcePtr& a, const LFrameSourcePtr& b,
                                                     const LTransition& transition, const LRenderOutput& output,
                                                     int64_t lengthA) {
  LTransitionMix mix;
  mix.a = CreatePixelFormatSource(a, kPixelBgra32);
  mix.b = CreatePixelFormatSource(b, kPixelBgra32);
  mix.type = transition.GetType();
  mix.data = transition.GetData();
  mix.durationA = transition.durationA;
  mix.durationB = transition.durationB;
  mix.format = OutputFormat(output);
  mix.clipADuration = lengthA;
  mix.clipAPosition = 0;
  mix.clipBPosition = lengthA;
  mix.duration = transition.duration;
  return ::CreateTransitionSource(mix);
}

LFrameSourcePtr LRenderNodes::CreateCropNode(const LFrameSourcePtr& source, int32_t x, int32_t y, int32_t width,
                                             int32_t height) {
  return CreateCropFrameSource(source, x, y, width, height);
}

LFrameSourcePtr LRenderNodes::CreatePadNode(const LFrameSourcePtr& source, int32_t width, int32_t height,
                                            uint32_t colour) {
  return CreatePadFrameSource(source, width, height, colour);
}

LFrameSourcePtr LRenderNodes::CreateTextFrameSource(const LRenderOutput& output, const LTextClip& clip,
                                                    int64_t duration, bool) {
  LTextOverlayMaker maker = GetTextOverlayRenderHook();
  if (!maker) return LFrameSourcePtr();
  // Transparent frames for the clip's length, the text drawn on each (the
  // layout is made once; a still text costs a fill per frame).
  LFrameSourcePtr background = CreateSolidFrameSource(output, 0, 0, duration);
  // CreateSolidFrameSource refuses an empty size or duration, so its null background is handed
  // back and the maker never sees one.
  if (background->IsNull()) return background;
  return maker(background, clip.document, clip.look);
}

LFrameSourcePtr LRenderNodes::CreateTitleFrameSource(const LRenderOutput& output, const LTitleClip& clip, int64_t) {
  LTitleSourceMaker maker = GetTitleRenderHook();
  if (!maker || output.width < 1 || output.height < 1) return LFrameSourcePtr();
  // The generator times itself over the clip's played duration.
  return maker(clip, OutputFormat(output));
}

LFrameSourcePtr LRenderNodes::CreateTransitionSpanSource(LProject*, const LTransitionCacheJob&, const LRenderOutput&,
                                                         double) {
  return LFrameSourcePtr();
}

LFrameSourcePtr LRenderNodes::CreateTimeWindow(const LFrameSourcePtr& source, int64_t start, int64_t duration) {
  // Takes a duration where CreateRangeFilter takes an end. A negative duration is raised to 0, so
  // the end never falls before start: 2000 and 1500 give 2000 to 3500, 2000 and -5 give 2000 to
  // 2000.
  return CreateTimeWindowSource(source, start, start + std::max<int64_t>(0, duration));
}

LFrameSourcePtr LRenderNodes::LimitFrameRate(const LFrameSourcePtr& source, double rate) {
  // Written as !(rate > 0.0) so that NaN counts as no limit, like 0. A source at 24 with limit 30
  // comes back untouched; one at 60 gets the filter.
  if (source->IsNull() || !(rate > 0.0) || source->format.frameRate <= rate) return source;
  LFrameSourcePtr upstream = source;
  LFrameSourcePtr limited;
  CreateMaxFrameRateFrameSource(&limited, &upstream, rate);
  return limited;
}
