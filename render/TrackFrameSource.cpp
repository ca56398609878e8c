/*
 * Cuts a track into a gapless list of spans and plays them one after another. BuildSpans makes the
 * list once; SeekToTime picks the span holding a time, builds its source and positions it, and
 * ReadFrame reads from current_ until that span runs out, then moves on through AdvanceSpan, which
 * is a seek to the span's end. A transition span takes its pictures from the clip spans beside it,
 * so the links between spans and the release of neighbours matter as much as the current span
 * itself.
 */
#include "render/TrackFrameSource.h"

#include <algorithm>

#include "base/containers/CheckedAlloc.h"
#include "frame/ImageStore.h"
#include "project/Effect.h"
#include "project/PreviewBox.h"
#include "project/Project.h"
#include "project/ProjectState.h"
#include "project/sequence/Sequence.h"
#include "project/sequence/Track.h"
#include "project/sequence/TrackClip.h"
#include "project/sequence/Transition.h"
#include "render/CachedFrameSource.h"
#include "render/CenterCropSource.h"
#include "render/FitNodes.h"
#include "render/PixelFormatSource.h"
#include "render/ResizeSource.h"
#include "render/VideoCache.h"

namespace {

// The sequence of the project's current state that holds the track.
const LSequence* FindSequenceOf(const LProject& project, const LTrack& track) {
  // The track is matched by address, so it must be the very object inside this project; a track
  // from another copy gives null and the length then comes from the clips.
  for (const LClip* c = project.GetCurrentState()->clips; c; c = c->next) {
    if (c->GetType() != kClipSequence) continue;
    const auto* seq = static_cast<const LSequence*>(c);
    for (const LTrack* t = seq->GetTracks(); t; t = t->next)
      if (t == &track) return seq;
  }
  return nullptr;
}

// Id 0 stands for no cache entry and is turned away before the cache is asked.
bool CacheIdComplete(uint16_t id) {
  return id != 0 && (LVideoCache::Get()->State(id) & kCacheIdComplete) != 0;
}

}  // namespace

LTrackSourceOptions PreviewTrackOptions() {
  LTrackSourceOptions o;
  o.preview = true;
  o.useVideoCache = true;
  o.keepStereoPair = true;
  o.highQualityScaling = true;
  o.renderHint = true;
  return o;
}

LTrackFrameSource::LTrackFrameSource(LTrack& track, LProject* project, const LVideoFormat& wanted,
                                     const LTrackSourceOptions& options)
    : track_(track), project_(project), options_(options) {
  format = wanted;
  BuildSpans();
}

// The project pointer is read from owned_ after the move, which works because owned_ is declared
// before project_ and so is initialized first.
LTrackFrameSource::LTrackFrameSource(LTrack& track, std::unique_ptr<LProject> owned, const LVideoFormat& wanted,
                                     const LTrackSourceOptions& options)
    : owned_(std::move(owned)), track_(track), project_(owned_.get()), options_(options) {
  format = wanted;
  BuildSpans();
}

LTrackFrameSource::~LTrackFrameSource() {
  // Span sources may hold nodes that read the project: drop them first.
  spans_.clear();
}

// The length comes from the options, else from the sequence holding the track, else from the
// latest clip end. It decides where the last gap ends and which spans are dropped.
void LTrackFrameSource::BuildSpans() {
  const LTrack& ctrack = track_;
  if (options_.sequenceLength > 0) {
    length = options_.sequenceLength;
  } else if (const LSequence* seq = project_ ? FindSequenceOf(*project_, track_) : nullptr) {
    length = seq->GetLength();
  } else {
    length = 0;
    for (const LTrackClip* c = ctrack.GetClips(); c; c = c->NextClip()) length = std::max(length, c->GetTimelineEnd());
  }

  // The clips and transitions are read only; the track is the render's
  // private copy, so pointers into it stay valid for the source's life.
  std::vector<std::unique_ptr<LTrackSpan>> sorted;
  auto transitionInto = [&](LHandle clip) -> const LTransition* {
    // A transition with clipB 0 has no second clip, so a clip whose handle is 0 must not match it.
    for (const LTransition* t = ctrack.GetTransitions(); t; t = t->next)
      if (t->clipB == clip && clip != 0) return t;
    return nullptr;
  };
  for (const LTrackClip* c = ctrack.GetClips(); c; c = c->NextClip()) {
    auto span = std::make_unique<LTrackSpan>();
    span->kind = kSpanClip;
    span->clip = const_cast<LTrackClip*>(c);
    const LTransition* in = transitionInto(c->GetHandle());
    const LTransition* out = ctrack.FindTransition(c->GetTransitionHandle());
    span->leadIn = in ? in->durationB : 0;
    span->leadOut = out ? out->durationA : 0;
    // The span is the part of the clip played alone. A clip at 1000 lasting 4000 with a lead-in of
    // 500 and a lead-out of 300 gets the span 1500 to 4700; the transitions cover the rest.
    span->start = c->GetPosition() + span->leadIn;
    span->end = c->GetPosition() + c->GetDuration() - span->leadOut;
    // The extra 1 puts the clip behind the transition leading into it when both would sort at the
    // same time, as when durationA is 0 and clip B starts where clip A ends.
    span->sortKey = c->GetPosition() + (span->leadIn > 0 ? 1 : 0);
    sorted.push_back(std::move(span));
  }
  for (const LTransition* t = ctrack.GetTransitions(); t; t = t->next) {
    auto span = std::make_unique<LTrackSpan>();
    span->kind = kSpanTransition;
    span->transition = const_cast<LTransition*>(t);
    const LTrackClip* a = ctrack.FindClip(t->clipA);
    const LTrackClip* b = t->clipB != 0 ? ctrack.FindClip(t->clipB) : nullptr;
    span->clipA = const_cast<LTrackClip*>(a);
    span->clipB = const_cast<LTrackClip*>(b);
    // A transition may do without clip B, but one that names a clip B not on the track, or lacks
    // clip A, gets the placeholder span 0 to 1.
    if (a && (t->clipB == 0 || b)) {
      span->start = a->GetPosition() + a->GetDuration() - t->durationA;
      span->sortKey = span->start;
      span->end = span->start + t->duration;
    } else {
      span->start = 0;
      span->end = 1;
      span->sortKey = 0;
    }
    sorted.push_back(std::move(span));
  }
  std::stable_sort(sorted.begin(), sorted.end(), [](const auto& x, const auto& y) {
    if (x->sortKey != y->sortKey) return x->sortKey < y->sortKey;
    if (x->start != y->start) return x->start < y->start;
    return x->end < y->end;
  });

  auto gap = [](int64_t from, int64_t to) {
    auto span = std::make_unique<LTrackSpan>();
    span->start = from;
    span->end = to;
    span->sortKey = from;
    return span;
  };
  // Here g is the time covered so far. Each span that starts later gets a gap in front of it, and
  // the loop ends once the length is reached, so spans sorted behind that point are left out.
  int64_t g = 0;
  size_t i = 0;
  bool keepLast = false;
  while (g < length) {
    if (i >= sorted.size()) {
      spans_.push_back(gap(g, length));
      break;
    }
    std::unique_ptr<LTrackSpan>& s = sorted[i++];
    if (s->start > g) spans_.push_back(gap(g, s->start));
    // A transition reaching the end of the track keeps its clip B span.
    if (s->kind == kSpanTransition && i < sorted.size() && sorted[i]->kind == kSpanClip &&
        sorted[i]->end == s->end && s->end == length)
      keepLast = true;
    g = s->end;
    spans_.push_back(std::move(s));
  }
  // BuildSpanSource finds clip B through nextSpan, so the transition would lose its second picture
  // without this span. In a track of 5000 with a transition from 4500 to 5000, clip B's span is
  // the empty 5000 to 5000.
  if (keepLast && i < sorted.size()) spans_.push_back(std::move(sorted.back()));

  for (size_t k = 0; k < spans_.size(); ++k) {
    // The links are plain pointers to spans owned through unique_ptr, so they hold as long as
    // spans_ keeps its elements.
    spans_[k]->previousSpan = k > 0 ? spans_[k - 1].get() : nullptr;
    spans_[k]->nextSpan = k + 1 < spans_.size() ? spans_[k + 1].get() : nullptr;
  }
  current_ = spans_.empty() ? nullptr : spans_.front().get();
  gapDelivered_ = false;
  // The first span is made ready here so that reading can start without a seek; the others wait
  // for SeekToTime or for a transition beside them.
  if (current_ && current_->kind != kSpanGap) BuildSpanSource(*current_);
}

// Works in two stages: it asks the clip for a picture no larger than the track needs, then crops,
// pads or scales what really came back. Failure gives the null source, not a null pointer.
LFrameSourcePtr LTrackFrameSource::BuildClipSource(LTrackClip& clip) {
  const int32_t W = format.image.width, H = format.image.height;
  if (W < 1 || H < 1) return LFrameSourcePtr();
  int32_t c = 0, d = 0;
  clip.GetDimensions(&c, &d);
  // Effects can change the picture's size, so the fit below starts from the size after the whole
  // chain.
  for (const LEffect* e = clip.GetEffectChain().effects; e; e = e->next) e->AdjustOutputSize(&c, &d);
  const bool missing = c < 1 || d < 1;

  int32_t w = W, h = H;
  if (options_.preview) {
    if (missing)
      FitAspectToPreviewBox(W, H, &w, &h);
    else
      FitSizeToPreviewBox(c, d, &w, &h);
    if (project_) {
      const LSequence* current = project_->GetCurrentSequence();
      if (current && current->sphereOn && !missing) ScalePreviewSizeFor360(c, d, &w, &h);
    }
  } else if (!missing) {
    // 64-bit products: 8K sizes overflow 32 bits.
    const bool narrower = static_cast<int64_t>(c) * H < static_cast<int64_t>(d) * W;
    w = c;
    h = d;
    const bool fitInside = options_.resizeMode == kResizeLetterbox || options_.resizeMode == kResizeBlurPadding;
    // Letterbox and blur padding need the picture to fit inside the track, the other modes need it
    // to cover the track. For a 4000x3000 clip on a 1920x1080 track the first asks for 1440x1080,
    // the second for 1920x1440. A clip already small enough is asked for at its own size and
    // scaled up only at the end.
    if (fitInside) {
      if (!narrower && c > W) w = W, h = static_cast<int32_t>(static_cast<int64_t>(d) * W / c);
      else if (narrower && d > H) w = static_cast<int32_t>(static_cast<int64_t>(c) * H / d), h = H;
    } else {
      if (narrower && c > W) w = W, h = static_cast<int32_t>(static_cast<int64_t>(d) * W / c);
      else if (!narrower && d > H) w = static_cast<int32_t>(static_cast<int64_t>(c) * H / d), h = H;
    }
  }
  LVideoFormat requested = format;
  requested.image.Set(format.image.format, std::max(1, w), std::max(1, h));
  if (clip.sourceKind == kClipImage) requested.variableRate = 0;

  LClipRenderOptions ro;
  ro.view = options_.view;
  ro.keepStereoPair = options_.keepStereoPair;
  ro.highQualityScaling = options_.highQualityScaling;
  ro.renderHint = options_.renderHint;
  ro.resizeMode = options_.resizeMode;
  ro.blurPaddingStrength = options_.blurPaddingStrength;
  ro.timelinePosition = clip.GetPosition();
  ro.subtitles = 1;
  ro.keepAlpha = true;
  LFrameSourcePtr source = RenderClipNode(clip, project_, requested, ro, options_.preview);
  if (source->IsNull()) return LFrameSourcePtr();

  // The render may not have kept to the requested size, so everything from here on uses the size
  // it reports.
  const int64_t m = source->format.image.width, o = source->format.image.height;
  if (m < 1 || o < 1) return LFrameSourcePtr();
  // Cross products compare the two shapes without fractions: u < t means the source is wider in
  // shape than the track. A 1920x800 source on a 1280x720 track gives t = 1382400 and u = 1024000.
  const int64_t t = static_cast<int64_t>(H) * m, u = static_cast<int64_t>(W) * o;
  int64_t targetW = W, targetH = H;
  int64_t reachedH = o;
  if (t != u) {
    switch (options_.resizeMode) {
      case kResizeLetterbox:
        // In that example the target becomes 1280x533. The picture stays smaller than the track on
        // one side, which BuildSpanSource makes up for in transitions.
        if (u < t) targetW = W, targetH = u / m;
        else targetW = t / o, targetH = H;
        break;
      case kResizeCropZoom:
        // Cuts to the track's shape at the source's own scale, 1422x800 in the example; the resize
        // at the end brings it to the track size.
        if (u < t) source = CreateCenterCropFrameSource(source, static_cast<int32_t>(u / H), static_cast<int32_t>(o));
        else source = CreateCenterCropFrameSource(source, static_cast<int32_t>(m), static_cast<int32_t>(t / W));
        reachedH = source->format.image.height;
        break;
      case kResizeStretch:
        return CreateResizedFrameSource(source, W, H, options_.highQualityScaling);
      case kResizeBlurPadding:
        // Grows the canvas instead of cutting the picture: 1920x800 becomes 1920x1080, with the
        // strength option passed on for the fill.
        if (u < t)
          source = CreateFillFitFrameSource(source, static_cast<int32_t>(m), static_cast<int32_t>(t / W),
                                            options_.blurPaddingStrength);
        else
          source = CreateFillFitFrameSource(source, static_cast<int32_t>(u / H), static_cast<int32_t>(o),
                                            options_.blurPaddingStrength);
        reachedH = source->format.image.height;
        break;
      default:
        break;
    }
  }
  // Once the shapes agree, the height alone tells whether scaling is needed, and an equal height
  // saves the resize.
  if (reachedH != targetH)
    source = CreateResizedFrameSource(source, static_cast<int32_t>(std::max<int64_t>(1, targetW)),
                                      static_cast<int32_t>(std::max<int64_t>(1, targetH)), options_.highQualityScaling);
  return source;
}

// A source already built is kept, so calling this again is cheap. Building a transition also
// builds the clip spans beside it, and those sources stay in their own spans. Gaps have no source
// and give false.
bool LTrackFrameSource::BuildSpanSource(LTrackSpan& span) {
  if (!span.source->IsNull()) return true;
  if (span.kind == kSpanClip) {
    span.source = BuildClipSource(*span.clip);
    return !span.source->IsNull();
  }
  if (span.kind != kSpanTransition) return false;
  LTransition& tr = *span.transition;
  bool mayCache = true;
  // A finished cached render is opened with no source behind it and used only when its size equals
  // the track's.
  if (options_.useVideoCache && CacheIdComplete(tr.cacheId)) {
    LFrameSourcePtr cached = WrapWithVideoCache(tr.cacheId, LFrameSourcePtr());
    if (!cached->IsNull() && cached->format.image.width == format.image.width &&
        cached->format.image.height == format.image.height) {
      span.source = cached;
      return true;
    }
    mayCache = false;  // a render of another size must not replace the cached one
  }
  LTransitionMix mix;
  LTrackSpan* prev = span.previousSpan;
  if (prev && prev->kind == kSpanClip) {
    BuildSpanSource(*prev);
    mix.a = CreatePixelFormatSource(prev->source, kPixelBgra32);
    mix.clipADuration = prev->clip->GetOut() - prev->clip->GetIn();
    mix.clipAPosition = prev->clip->GetPosition();
  }
  LTrackSpan* next = span.nextSpan;
  // Only a span touching the transition can supply clip B. A transition directly after another one
  // cannot be built, as its neighbour is not a clip.
  if (next && next->kind != kSpanGap && (span.end == next->start || span.start == next->end)) {
    if (next->kind != kSpanClip) return false;
    BuildSpanSource(*next);
    mix.b = CreatePixelFormatSource(next->source, kPixelBgra32);
    mix.clipBPosition = next->clip->GetPosition();
  }
  // Letterboxed clips can be smaller than the track on one side, so both pictures are brought to
  // the track size before they are mixed.
  if (options_.resizeMode == kResizeLetterbox || options_.resizeMode == kResizeBlurPadding) {
    mix.a = CreateCenterCropFrameSource(mix.a, format.image.width, format.image.height);
    mix.b = CreateCenterCropFrameSource(mix.b, format.image.width, format.image.height);
  }
  // Clip A is required; with clip B missing the mix is still made from A alone.
  if (mix.a->IsNull()) return false;
  mix.type = tr.GetType();
  mix.data = tr.GetData();
  mix.durationA = tr.durationA;
  mix.durationB = tr.durationB;
  mix.format = format;
  mix.duration = tr.duration;
  LFrameSourcePtr source = CreateTransitionSource(mix);
  if (options_.useVideoCache && mayCache) source = WrapWithVideoCache(tr.cacheId, source);
  span.source = source;
  return !span.source->IsNull();
}

// How far into the clip's own time its span begins. A clip at 1000 with a lead-in of 500 has its
// span at 1500, where its source stands at 500, so seeks add the lead and frame times subtract it.
// It counts only when a transition really precedes the clip.
int64_t LTrackFrameSource::LeadOf(const LTrackSpan& span) const {
  if (span.kind == kSpanClip && span.previousSpan && span.previousSpan->kind == kSpanTransition) return span.leadIn;
  return 0;
}

// The neighbours are cleared too because a transition builds and reads their sources. A clip
// played after its transition is therefore built afresh and sought to the right time.
void LTrackFrameSource::ReleaseAround(LTrackSpan* span) {
  if (!span) return;
  span->source.Clear();
  if (span->previousSpan) span->previousSpan->source.Clear();
  if (span->nextSpan) span->nextSpan->source.Clear();
}

// The current span is kept when it holds the time, so short seeks reuse its source. Otherwise its
// sources are released before the new one is built.
bool LTrackFrameSource::SeekToTime(int64_t time, int64_t before, int64_t after) {
  time = std::clamp<int64_t>(time, 0, std::max<int64_t>(0, length));
  if (current_ && (time < current_->start || time >= current_->end)) {
    ReleaseAround(current_);
    current_ = nullptr;
  }
  if (!current_) {
    for (auto& s : spans_) {
      // Span ends are exclusive, so a seek to 1500 skips a span ending there. Only at the full
      // length is the span ending there taken, as nothing follows it.
      if (s->end < time || (s->end == time && time < length)) continue;
      current_ = s.get();
      break;
    }
  }
  if (!current_) return true;
  if (current_->kind == kSpanGap) {
    gapDelivered_ = false;
    return true;
  }
  if (!BuildSpanSource(*current_)) return false;
  current_->source->SeekWithMargin(std::max<int64_t>(time - current_->start, 0) + LeadOf(*current_), before, after);
  return true;
}

// Returns false at the end of the track and also when the next span's source cannot be built; both
// end the read in ReadFrame.
bool LTrackFrameSource::AdvanceSpan() {
  if (current_ && current_->end < length) return SeekToTime(current_->end, 0, 0);
  if (current_) current_->source.Clear();
  current_ = nullptr;
  return false;
}

bool LTrackFrameSource::ReadSpanFrame(LProgressSink& sink, LTrackSpan& span, LVideoFrame& frame, uint32_t waitMs) {
  if (!span.source->ReadFrame(sink, frame, waitMs)) return false;
  const int64_t lead = LeadOf(span);
  frame.time = span.start + frame.time - lead;
  // A frame from before the span is the one the span before has shown up
  // to here (a decoder seeks to the frame holding the time): it stands at
  // the span's start only when no later frame of the span does, else it
  // would play twice, stamped off the frame grid.
  while (frame.time < span.start) {
    // With a span starting at 1500, a first frame at 1480 gives way to the next one at 1520. If no
    // later frame lies within the span, the early one is kept and ReadFrame moves it to 1500.
    LVideoFrame later;
    if (!span.source->ReadFrame(sink, later, waitMs)) break;
    later.time = span.start + later.time - lead;
    if (later.time > span.end) break;
    frame.MoveFrom(later);
  }
  return true;
}

bool LTrackFrameSource::ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) {
  for (;;) {
    if (sink.IsCancelled() || !current_) return false;
    LTrackSpan& span = *current_;
    if (span.kind == kSpanGap) {
      // One frame stands for the whole gap, however long; the next read finds the flag set and
      // moves on.
      if (!gapDelivered_) {
        frame.buffer.Reset();
        frame.buffer.WrapStore(LImageFormat(kPixelBgra32, format.image.width, format.image.height),
                               NewLazyImageStore());
        frame.time = span.start;
        frame.flags = 0;
        gapDelivered_ = true;
        return frame.buffer.IsValid();
      }
      if (!AdvanceSpan()) return false;
      frame.Reset();
      continue;
    }
    if (ReadSpanFrame(sink, span, frame, waitMs)) {
      // A frame at the very end belongs to the span that starts there.
      const int64_t t = std::max(span.start, frame.time);
      // A frame at exactly the end is accepted only in the last span, where no following span
      // would deliver it.
      if (t < span.end || (t == span.end && !span.nextSpan)) {
        frame.time = t;
        return true;
      }
    } else if (sink.IsCancelled()) {
      // A cancelled read keeps its place in the span; a read that fails otherwise counts as the
      // end of the span.
      return false;
    }
    if (!AdvanceSpan()) return false;
    frame.Reset();
  }
}

bool LTrackFrameSource::Query(uint32_t code, void* data, uint64_t extra) {
  if (code == kQueryCanPeekTime) return false;
  if (!current_) return false;
  if (code == kQueryNextFrameTime) {
    auto* q = static_cast<LFrameQuery*>(data);
    if (!q) return false;
    if (current_->kind == kSpanGap) {
      // Before its one frame is read, a gap announces its own start, afterwards the start of what
      // follows.
      q->nextTime = gapDelivered_ ? current_->end : current_->start;
      return true;
    }
    if (!current_->source->Query(code, data, extra)) return false;
    const int64_t t = current_->start + q->nextTime - LeadOf(*current_);
    // A time past the span's end belongs to a span not yet opened, so no answer is given. An early
    // time is raised to the span's start, as ReadFrame does with the frame.
    if (t > current_->end) return false;
    q->nextTime = std::max(t, current_->start);
    return true;
  }
  if (current_->kind == kSpanGap) return false;
  return current_->source->Query(code, data, extra);
}

LFrameSourcePtr CreateTrackFrameSourceFromCopy(const LTrack& track, const LProject& project,
                                               const LVideoFormat& format, const LTrackSourceOptions& options) {
  std::unique_ptr<LProject> copy(CheckedNew<LProject>());
  if (!copy) return LFrameSourcePtr();
  copy->CopyFrom(project, false);
  LTrack* found = nullptr;
  for (LClip* c = copy->GetCurrentState()->clips; c && !found; c = c->next) {
    if (c->GetType() != kClipSequence) continue;
    for (LTrack* t = static_cast<LSequence*>(c)->GetTracks(); t && !found; t = t->next)
      if (t->GetHandle() == track.GetHandle()) found = t;
  }
  if (!found) return LFrameSourcePtr();
  // Moving the owner does not move the project itself, so found stays valid inside the new source.
  return LFrameSourcePtr(CheckedNew<LTrackFrameSource>(*found, std::move(copy), format, options));
}
