/*
 * Picks the source for a title clip by its type, and falls back to one that delivers no frames
 * when the type has no generator or the clip's class does not fit. Animation titles take another
 * path: a maker, registered beforehand through SetTemplateSceneHook, builds the scene for a
 * duration of whole frames. The scene is then wrapped in a filter when its animation duration and
 * the clip's length differ.
 */
#include "text/TitleSourceFactory.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "base/containers/CheckedAlloc.h"
#include "frame/FrameFilter.h"
#include "frame/PixelFormat.h"
#include "project/clips/TitleClips.h"
#include "text/CounterTitles.h"
#include "text/SpaceTitleSource.h"
#include "text/TemplateSceneHook.h"
#include "text/TitleGenerators.h"

namespace {

// Atomic, so the hook can be set while another thread creates a source. Nothing here deletes the
// maker, so whoever sets it keeps it alive.
std::atomic<LTemplateSceneMaker*> g_sceneMaker{nullptr};

// A source that delivers no frames: a title without a generator.
class LEmptyFrameSource final : public LFrameSource {
 public:
  LEmptyFrameSource(const LVideoFormat& requested, int64_t duration) {
    format = requested;
    length = std::max<int64_t>(duration, 0);
  }
  // Reads fail while seeks succeed, so a caller can position this source like any other.
  bool ReadFrame(LProgressSink&, LVideoFrame&, uint32_t) override { return false; }
  bool Seek(int64_t) override { return true; }
};

// A scene's stream given the clip's length: cut at the end, or reporting
// the longer length while its frames end with the scene.
class LSceneLengthFilter final : public LFrameFilter {
 public:
  LSceneLengthFilter(const LFrameSourcePtr& scene, int64_t start, int64_t end)
      : LFrameFilter(scene), start_(start), end_(end) {
    // The reported length comes from the range, not from the scene, and can be longer than what
    // the scene delivers.
    length = end - start;
  }
  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override {
    if (!ReadUpstreamFrame(sink, frame, waitMs)) return false;
    // The limit is compared in the scene's own time, before the shift to the clip's time. If the
    // scene ends earlier, the upstream read has already failed.
    if (frame.time >= end_) return false;
    frame.time -= start_;
    return true;
  }
  // Callers count from the start of the range, so the start is added again on the way up, the
  // reverse of the shift in ReadFrame.
  bool Seek(int64_t timeMs) override { return upstream->Seek(timeMs + start_); }
  bool SeekWithMargin(int64_t timeMs, int64_t beforeMs, int64_t afterMs) override {
    return upstream->SeekWithMargin(timeMs + start_, beforeMs, afterMs);
  }

 private:
  int64_t start_, end_;
};

template <typename Source, typename Clip, typename... More>
LFrameSource* Make(const LTitleClip& clip, const LVideoFormat& requested, More... more) {
  // The type number alone does not prove the clip's class; a mismatch gives null, which the
  // factory turns into the empty source.
  const Clip* typed = dynamic_cast<const Clip*>(&clip);
  if (!typed) return nullptr;
  return CheckedNew<Source>(*typed, requested, more...);
}

LFrameSourcePtr Empty(const LTitleClip& clip, const LVideoFormat& requested) {
  return LFrameSourcePtr(CheckedNew<LEmptyFrameSource>(requested, clip.GetPlayedDuration()));
}

}  // namespace

void SetTemplateSceneHook(LTemplateSceneMaker* maker) { g_sceneMaker.store(maker); }
LTemplateSceneMaker* GetTemplateSceneHook() { return g_sceneMaker.load(); }

// The types 17 to 29 lie between the two ranges and are refused.
bool IsTemplateSceneType(int32_t type) { return (type >= 0 && type <= 16) || (type >= 30 && type <= 55); }

int64_t SnapSceneDuration(int64_t animationMs, double rate) {
  // Also catches a NaN rate, since its comparison is false, and keeps the division below away from
  // zero.
  if (!(std::fabs(rate) > 2.220446049250313e-16) || !std::isfinite(rate)) return 0;
  // 1000 ms at 29.97 frames per second holds 29 whole frames, which is 967.6 ms and rounds to 968.
  const double frames = std::trunc(static_cast<double>(animationMs) / (1000.0 / rate));
  return static_cast<int64_t>(std::floor(frames * 1000.0 / rate + 0.5));
}

LFrameSourcePtr CreateTitleFrameSource(const LTitleClip& clip, const LVideoFormat& requested) {
  LFrameSource* source = nullptr;
  switch (clip.GetTitleType()) {
    case kTitleTypewriter: source = Make<LTypewriterTitleSource, LTextTitleClip>(clip, requested); break;
    case kTitleMobilize: source = Make<LMobilizeTitleSource, LTextTitleClip>(clip, requested); break;
    case kTitleWave: source = Make<LWaveTitleSource, LTextTitleClip>(clip, requested); break;
    case kTitleCount: source = Make<LCountTitleSource, LCounterTitleClip>(clip, requested); break;
    case kTitleClock:
    case kTitleStopwatch: source = Make<LClockTitleSource, LCounterTitleClip>(clip, requested); break;
    case kTitleTimer:
    case kTitleDigitalTimer: source = Make<LTimerTitleSource, LCounterTitleClip>(clip, requested); break;
    case kTitleVerticalLine: source = Make<LVerticalLineTitleSource, LLineTitleClip>(clip, requested); break;
    case kTitleHorizontalLine: source = Make<LHorizontalLineTitleSource, LLineTitleClip>(clip, requested); break;
    case kTitleSpace: source = Make<LSpaceTitleSource, LSpaceTitleClip>(clip, requested); break;
    case kTitleAnimation: return CreateTemplateSceneSource(clip, requested);
    default: return Empty(clip, requested);
  }
  // A clip whose class does not match its type has no generator either.
  if (!source) return Empty(clip, requested);
  return LFrameSourcePtr(source);
}

LFrameSourcePtr CreateTemplateSceneSource(const LTitleClip& clip, const LVideoFormat& requested) {
  const auto* intro = dynamic_cast<const LIntroTemplateClip*>(&clip);
  LTemplateSceneMaker* maker = GetTemplateSceneHook();
  // Without a maker, or with a template type outside the ranges, the clip still gets a source of
  // its played duration.
  if (!intro || !maker || !IsTemplateSceneType(intro->templateType)) return Empty(clip, requested);
  const int64_t a = clip.animationDuration;
  const int64_t sceneDuration = SnapSceneDuration(a, requested.frameRate);
  LFrameSourcePtr stream = maker->CreateSceneSource(intro->templateType, intro->templateData, sceneDuration, requested);
  // A null scene is replaced by the empty source; if that is null too, the caller receives an
  // empty pointer and must check for it.
  if (stream->IsNull()) {
    stream = Empty(clip, requested);
    if (stream->IsNull()) return LFrameSourcePtr();
  }
  const int64_t l = clip.out - clip.in;
  // The clip is shorter than the animation: with a = 5000 and l = 3000, frames from 3000 ms on are
  // refused. For a length of zero or less the end becomes 0, so no frame from time 0 on gets
  // through.
  if (l < a) {
    if (stream->length == l) return stream;
    const int64_t end = std::max<int64_t>(l, 0);
    const int64_t offset = l < 1 ? l : 0;
    return LFrameSourcePtr(CheckedNew<LSceneLengthFilter>(stream, std::max<int64_t>(offset, 0), end));
  }
  // The clip is longer: with a = 5000 and l = 8000 the source reports 8000 ms, though reads fail
  // once the scene has run out.
  if (a < l) {
    LFrameSourcePtr longer(CheckedNew<LSceneLengthFilter>(stream, 0, l));
    return longer;
  }
  return stream;
}
