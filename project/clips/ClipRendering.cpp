// The rendering entry points every clip kind shares: where cached frames
// replace rendering, and the order in which the effect pipeline chains
// scaling, frame-rate, effect and speed nodes.
#include <algorithm>
#include <cmath>

#include "base/system/SettingsAccess.h"
#include "project/Effect.h"
#include "project/PreviewBox.h"
#include "project/ProjectLookups.h"
#include "project/RenderNodes.h"
#include "project/VideoCache.h"
#include "project/clips/Clip.h"

namespace {

constexpr int64_t kLargeSourcePixels = 2073600;  // 1920 × 1080

// Each side at least 2 and raised to even.
int32_t EvenSide(int64_t side) {
  if (side < 2) side = 2;
  // Odd sides go up, not down: 607 becomes 608 and 608 stays.
  return static_cast<int32_t>(side + (side & 1));
}

// A size scaled so that its longer side becomes longest.
void ScaleLongerSideTo(int32_t width, int32_t height, int32_t longest, int32_t* w, int32_t* h) {
  // The longer side picks the branch: 4000 × 3000 with longest 1920 gives 1920 × 1440.
  if (width >= height) {
    *w = EvenSide(longest);
    *h = EvenSide(std::llround(static_cast<double>(height) * longest / width));
  } else {
    *h = EvenSide(longest);
    *w = EvenSide(std::llround(static_cast<double>(width) * longest / height));
  }
}

// A size scaled down to fit inside the box, keeping its proportion.
void FitInside(int32_t width, int32_t height, int32_t boxW, int32_t boxH, int32_t* w, int32_t* h) {
  // The smaller ratio wins, so neither side outgrows the box by more than the rounding: 1920 ×
  // 1080 in 1280 × 1280 scales by 2/3 to 1280 × 720. A larger box would enlarge, so the caller
  // checks first.
  const double scale = std::min(static_cast<double>(boxW) / width, static_cast<double>(boxH) / height);
  *w = EvenSide(std::llround(width * scale));
  *h = EvenSide(std::llround(height * scale));
}

bool AnyActive(const LEffect* list) {
  for (const LEffect* e = list; e; e = e->next)
    if (e->IsActive()) return true;
  return false;
}

bool AnyActiveWithKeyframes(const LEffect* list) {
  for (const LEffect* e = list; e; e = e->next)
    if (e->IsActive() && e->HasKeyframes()) return true;
  return false;
}

}  // namespace

// The base clip has nothing to draw; CreateFrameNode and RenderFrameCached test for this null
// source before they build on it.
LFrameSourcePtr LClip::CreateSourceNode(LProject*, const LRenderOutput&, const LRenderSettings&) {
  return LFrameSourcePtr();
}

LFrameSourcePtr LClip::CreateCachedSourceNode(LProject* project, const LRenderOutput& output,
                                              const LRenderSettings& settings) {
  // For a track clip the question is put to the media clip found by its original handle, but the
  // cache id used below is this clip's own.
  const LClip* meant = typeId == kClipTrackClip ? FindProjectMediaClip(project, GetOriginalClipHandle()) : this;
  if (!NeedsVideoCache(meant)) return CreateSourceNode(project, output, settings);
  LRenderNodeFactory* nodes = GetRenderNodeFactory();
  LFrameSourcePtr source;
  if (IsVideoCacheRendered(cacheIdNoEffects))
    source = nodes->CreateCachedFrameSource(cacheIdNoEffects);
  else
    source = nodes->WrapWithVideoCache(cacheIdNoEffects, CreateSourceNode(project, output, settings));
  return MakeRangeSource(source, GetPlayedIn(), GetPlayedOut());
}

LFrameSourcePtr LClip::CreateFrameNode(LProject* project, const LRenderOutput& output,
                                       const LRenderSettings& settings) {
  // The source is cut to the played range before RenderFrame, so the lengths and keyframe
  // positions computed there refer to the cut source.
  LFrameSourcePtr source = CreateSourceNode(project, output, settings);
  if (source->IsNull()) return source;
  source = MakeRangeSource(source, GetPlayedIn(), GetPlayedOut());
  return RenderFrame(project, output, source, settings.time, settings);
}

LFrameSourcePtr LClip::RenderFrameCached(LProject* project, const LRenderOutput& output,
                                         const LRenderSettings& settings) {
  LRenderNodeFactory* nodes = GetRenderNodeFactory();
  const int64_t d = out - in;
  if (cacheIdWithEffects != 0 && IsVideoCacheRendered(cacheIdWithEffects)) {
    LFrameSourcePtr cached = nodes->CreateCachedFrameSource(cacheIdWithEffects);
    if (cached->length == d) return cached;
    // This cache is addressed from 0, not from in, so a duration of 4000 takes 0 to 4000. The min
    // and max keep the bounds ordered when out lies before in: -500 gives -500 to 0.
    return nodes->CreateRangeFilter(cached, std::min<int64_t>(0, d), std::max<int64_t>(0, d));
  }
  // With no active chain the picture without effects is already the result, but that cache is cut
  // by in and out, unlike the one above.
  if (cacheIdWithEffects == 0 && !chain.IsActive() && cacheIdNoEffects != 0 &&
      IsVideoCacheRendered(cacheIdNoEffects))
    return MakeRangeSource(nodes->CreateCachedFrameSource(cacheIdNoEffects), in, out);

  // Effects that need the full picture run on the full picture only when
  // the clip is small enough for that to matter little.
  bool fullResolution = false;
  for (const LEffect* e = chain.effects; e && !fullResolution; e = e->next)
    fullResolution = IsFullResolutionEffectType(e->typeId);
  bool lowResolution = !fullResolution;
  if (fullResolution) {
    int32_t w = 0, h = 0;
    GetDimensions(&w, &h);
    if (w > 0 && h > 0) {
      int32_t boxW = w, boxH = h;
      FitSizeToPreviewBox(w, h, &boxW, &boxH);
      // With a preview box of 1280 × 720 the limit is 3,686,400 pixels: a 1920 × 1080 clip stays
      // at full resolution, a 3840 × 2160 one does not. The products are 64-bit to avoid overflow.
      lowResolution = static_cast<int64_t>(w) * h > 4 * static_cast<int64_t>(boxW) * boxH;
    }
  }
  LFrameSourcePtr source;
  if (lowResolution) {
    source = CreateCachedSourceNode(project, output, settings);
    if (source->IsNull()) return source;
    source = RenderFrame(project, output, source, settings.time, settings);
  } else {
    source = CreateFrameNode(project, output, settings);
  }
  return nodes->WrapWithVideoCache(cacheIdWithEffects, source);
}

// Builds the node chain in a fixed order: early shrink, frame rate, full-resolution effects, fit
// to the output, remaining effects, exact output size, speed. Each step wraps the source left by
// the previous one, and the sizes are read again after steps that may change them.
LFrameSourcePtr LClip::RenderFrame(LProject* project, const LRenderOutput& output, const LFrameSourcePtr& upstream,
                                   int64_t time, const LRenderSettings& settings) {
  const int32_t W = output.width, H = output.height;
  if (W < 1 || H < 1) return LFrameSourcePtr();
  LRenderNodeFactory* nodes = GetRenderNodeFactory();

  // The effects up to the last one needing full resolution, and the rest.
  const LEffect* lastFull = nullptr;
  for (const LEffect* e = chain.effects; e; e = e->next)
    if (IsFullResolutionEffectType(e->typeId)) lastFull = e;
  LEffect* first = nullptr;
  LEffect* second = nullptr;
  bool inFirst = lastFull != nullptr;
  for (const LEffect* e = chain.effects; e; e = e->next) {
    // Works on copies, leaving the clip's own chain intact; an effect that can't be copied is
    // skipped. For effects A, F, B where only F needs full resolution, first becomes A, F and
    // second B, since inFirst is cleared after F is added.
    if (LEffect* copy = CloneEffect(*e)) *EffectListEnd(inFirst ? first : second) = copy;
    if (e == lastFull) inFirst = false;
  }

  int32_t v = std::max(W, H);
  const bool useFirst = AnyActive(first);
  // Full-resolution effects get three times the output's longer side to work with: for 1280 × 720
  // output, a 4000 × 3000 source is cut to 3840 × 2880 instead of 1280 × 960.
  if (useFirst) v *= 3;
  if (!useFirst) FreeEffectList(first);

  LFrameSourcePtr source = upstream;
  auto size = [&source](int32_t* w, int32_t* h) {
    *w = source->format.image.width;
    *h = source->format.image.height;
  };
  int32_t sw = 0, sh = 0;
  size(&sw, &sh);
  if (static_cast<int64_t>(sw) * sh > kLargeSourcePixels && (v < sw || v < sh)) {
    int32_t w = 0, h = 0;
    ScaleLongerSideTo(sw, sh, v, &w, &h);
    source = nodes->CreateResizedFrameSource(source, w, h, settings.quality);
  }

  if (AnyActiveWithKeyframes(chain.effects)) {
    double start = 0.0, end = 0.0;
    if (output.keyRange) {
      if (chain.GetKeyframeRange(&start, &end)) {
        // A rate of 0 means 30; otherwise half of keyRate is used, so 60 also gives 30. Start and
        // end are fractions of the length: 0.25 and 0.75 of 10000 give 2500 and 7500.
        const double rate = output.keyRate == 0.0 ? 30.0 : output.keyRate * 0.5;
        const double length = static_cast<double>(source->length);
        source = nodes->AdaptFrameRate(source, rate, static_cast<int64_t>(length * start),
                                       static_cast<int64_t>(length * end));
      }
    } else {
      source = nodes->CreateFixedRateFrameSource(source, output.frameRate, time);
    }
  }
  // Tests the source as the keyframe step left it, and only ever lowers the rate.
  if (source->format.variableRate && !output.keyRange && output.frameRate < source->format.frameRate)
    source = nodes->CreateFixedRateFrameSource(source, output.frameRate, time);

  if (useFirst) source = nodes->CreateEffectChainFilter(source, first, output);
  if (second) {
    size(&sw, &sh);
    // Shrinking before these effects leaves them fewer pixels to process. The test admits only a
    // source that exceeds the output on some side, so FitInside can't enlarge here, and the
    // positive sides keep it from dividing by zero.
    if (AnyActive(second) && sw > 0 && sh > 0 && (W < sw || H < sh)) {
      int32_t w = 0, h = 0;
      FitInside(sw, sh, W, H, &w, &h);
      source = nodes->CreateResizedFrameSource(source, w, h, settings.quality);
    }
    source = nodes->CreateEffectChainFilter(source, second, output);
  }

  size(&sw, &sh);
  // Effects may have changed the size, and FitInside can leave one side short, so this last resize
  // sets both sides exactly without keeping the proportion.
  if (sw != W || sh != H) source = nodes->CreateResizedFrameSource(source, W, H, settings.quality);

  const double speed = chain.GetSpeed();
  if (!IsNormalSpeed(speed)) {
    // The absolute value makes -0.5 slow as well as 0.5; at faster speeds the setting isn't even
    // read.
    const bool slow = std::fabs(speed) < 1.0;
    const bool insertFrames = slow && ReadSettingBool(u"Settings", u"InsertTransitionFrames", false);
    int32_t rate = 0;
    // The linked audio's rate is passed on only for track clips without pitch change at up to 8
    // times speed in either direction; otherwise it stays 0.
    if (typeId == kClipTrackClip && !chain.audioPitchChange && std::fabs(speed) <= 8.0)
      rate = GetLinkedAudioSampleRate(project);
    source = nodes->CreateSpeedFrameSource(source, speed, insertFrames, rate);
  }
  return source;
}
