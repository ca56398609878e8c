/*
 * Plays a whole sequence as one stream of frames by cutting its length into segments and rendering
 * them in turn. The constructor copies the sequence and project, picks the visible video tracks,
 * settles the output format and subtitle layer, and calls PlanSegments last because the plan uses
 * all of these. A segment's source is built when SeekToTime reaches it and cleared on leaving, so
 * at most one is held at a time. Segments count time from their own start, and SeekToTime,
 * ReadFrame and Query convert between that and sequence time.
 */
#include "render/SequenceFrameSource.h"

#include <algorithm>

#include "base/containers/CheckedAlloc.h"
#include "frame/PixelFormat.h"
#include "platform/MemoryStatus.h"
#include "platform/Processors.h"
#include "project/Effect.h"
#include "project/Handles.h"
#include "project/Project.h"
#include "project/sequence/MulticamPoint.h"
#include "project/sequence/Sequence.h"
#include "project/sequence/Track.h"
#include "project/sequence/TrackClip.h"
#include "project/sequence/Transition.h"
#include "render/SequenceOutputFrame.h"
#include "render/SubtitleOverlaySource.h"
#include "render/TimeWindowSource.h"

namespace {

constexpr int kMaxNesting = 64;  // sequences cannot nest themselves; this only bounds a damaged project

// Looks on video tracks for effects with type ids 500 to 999, goes down into nested sequences and
// stops at the first hit. Past the depth limit the answer is false, so a sequence that contains
// itself cannot recurse without end.
bool UsesPluginFilters(const LSequence& sequence, const LProject& project, int depth) {
  if (depth > kMaxNesting) return false;
  for (const LTrack* t = sequence.GetTracks(); t; t = t->next) {
    if (t->GetKind() != kTrackVideo) continue;
    for (const LTrackClip* c = t->GetClips(); c; c = c->NextClip()) {
      for (const LEffect* e = c->GetEffectChain().effects; e; e = e->next)
        if (e->typeId >= 500 && e->typeId <= 999) return true;
      if (c->sourceKind != kClipSequence) continue;
      const LClip* nested = project.FindMediaClip(c->GetOriginalClipHandle());
      if (nested && nested->GetType() == kClipSequence &&
          UsesPluginFilters(*static_cast<const LSequence*>(nested), project, depth + 1))
        return true;
    }
  }
  return false;
}

// The pixel format of the first clip of a visible track whose render
// carries alpha, or -1.
int32_t FindAlphaPixelFormat(const std::vector<LTrack*>& tracks, LProject* project, const LVideoFormat& format,
                             const LSequenceSourceOptions& options) {
  LClipRenderOptions ro;
  ro.view = options.view;
  ro.keepStereoPair = options.keepStereoPair;
  ro.subtitles = options.subtitles;
  ro.highQualityScaling = !options.preview;
  ro.keepAlpha = options.keepAlpha;
  ro.renderHint = options.renderHint;
  ro.resizeMode = options.resizeMode;
  for (LTrack* t : tracks) {
    for (const LTrackClip* c = std::as_const(*t).GetClips(); c; c = c->NextClip()) {
      ro.timelinePosition = c->GetPosition();
      // The node is built only to read its pixel format and is then let go. The search ends at the
      // first format with alpha; if there is none, every clip on the given tracks gets built.
      LFrameSourcePtr node = RenderClipNode(const_cast<LTrackClip&>(*c), project, format, ro, options.preview);
      if (!node->IsNull() && PixelFormatHasAlpha(node->format.image.format)) return node->format.image.format;
    }
  }
  return -1;
}

// Keeps the list's order; a null list gives an empty vector.
std::vector<LHandle> HandlesOf(const LHandleItem* list) {
  std::vector<LHandle> out;
  for (; list; list = list->next) out.push_back(list->handle);
  return out;
}

}  // namespace

bool SequenceUsesPluginFilters(const LSequence& sequence, const LProject& project) {
  return UsesPluginFilters(sequence, project, 0);
}

LSequenceFrameSource::LSequenceFrameSource(const LSequence& sequence, const LProject& project,
                                           const LVideoFormat& wanted, const LSequenceSourceOptions& options)
    : options_(options) {
  sequence_.reset(CheckedNew<LSequence>(sequence));
  project_.reset(CheckedNew<LProject>());
  output_ = wanted;
  if (!sequence_ || !project_) {
    BecomeNull(kFrameNullNoSource);
    return;
  }
  project_->CopyFrom(project, false);
  if (sequence_->GetLength() <= 0) {
    BecomeNull(kFrameNullNoSource);
    format.image.format = kPixelNone;
    return;
  }

  bool anySolo = false;
  // A solo track counts here even if its output is off. If that is the only solo track, it is
  // dropped for its output and the others for not being solo, so no track is shown.
  for (const LTrack* t = sequence_->GetTracks(); t; t = t->next) anySolo |= t->GetKind() == kTrackVideo && t->solo;
  for (LTrack* t = sequence_->GetTracks(); t; t = t->next) {
    const LTrack& ct = *t;
    if (ct.GetKind() != kTrackVideo || (anySolo && !ct.solo) || !ct.output || !ct.GetClips()) continue;
    const LTrackClip* last = ct.GetClips();
    while (last->NextClip()) last = last->NextClip();
    // These pointers lead into sequence_, so they are valid only as long as that copy. A track
    // whose last listed clip ends at 0 or earlier is left out.
    if (last->GetTimelineEnd() > 0) videoTracks_.push_back(t);
  }

  // An output without alpha would lose the clips' transparency, so BGRA32 replaces it. Aspect and
  // resolution are put back after Set. This has to come before the subtitle layer and format are
  // derived from output_.
  if (options_.keepAlpha && !PixelFormatHasAlpha(output_.image.format) &&
      FindAlphaPixelFormat(videoTracks_, project_.get(), output_, options_) >= 0) {
    const LImageFormat old = output_.image;
    output_.image.Set(kPixelBgra32, old.width, old.height);
    output_.image.aspectNum = old.aspectNum;
    output_.image.aspectDen = old.aspectDen;
    output_.image.xPelsPerMeter = old.xPelsPerMeter;
    output_.image.yPelsPerMeter = old.yPelsPerMeter;
  }

  // The subtitle layer, drawn above every track.
  LFrameSourcePtr baseLayer;
  if (sequence_->subtitlesEnabled && options_.subtitles == 1) {
    std::vector<LOverlayCue> cues = CurrentSubtitleCues(*sequence_, project_.get());
    if (!cues.empty()) {
      LVideoFormat overlay = output_;
      overlay.image.Set(kPixelBgra32, output_.image.width, output_.image.height);
      baseLayer = LFrameSourcePtr(CheckedNew<LSubtitleOverlaySource>(std::move(cues), overlay));
      // Brings the overlay to exactly the sequence's length when its own differs.
      if (!baseLayer->IsNull() && baseLayer->length != sequence_->GetLength())
        baseLayer = LFrameSourcePtr(CheckedNew<LTimeWindowSource>(baseLayer, 0, sequence_->GetLength()));
    }
  }
  const int budget = CheckMemoryBudget(output_);
  format = output_;
  // Must be set before PlanSegments, whose closing seek clamps its time to length.
  length = sequence_->GetLength();
  PlanSegments(budget == 2, baseLayer);
}

LSequenceFrameSource::~LSequenceFrameSource() {
  // Segment sources read the copies: drop them first.
  current_ = nullptr;
  segments_.clear();
}

// Grades the available memory: 0 when it is short or plugin filters are used, 1 when it covers the
// estimated needs, 2 when there is plenty and at least four processors. The constructor turns on
// read-ahead only for 2.
int LSequenceFrameSource::CheckMemoryBudget(const LVideoFormat& output) const {
  if (SequenceUsesPluginFilters(*sequence_, *project_)) return 0;
  LMemoryStatus status{0, 0};
  QueryMemoryStatus(&status);
  const uint64_t available = std::min(status.availableVirtual, status.availablePageFile);
  const uint64_t budget = (available / 10) * 8;
  const uint64_t frame = static_cast<uint64_t>(std::max(0, output.image.width)) *
                         static_cast<uint64_t>(std::max(0, output.image.height)) * 4;
  // At 1920 x 1080 a frame is 8,294,400 bytes and the reserve 670,617,600. As the budget is 80
  // percent of what is available, about 838 million bytes must be available to get past the next
  // check. That check also keeps the unsigned subtraction from wrapping round.
  const uint64_t reserve = (frame + 125829120ull) * 5;
  if (budget <= reserve) return 0;
  const uint64_t remaining = budget - reserve;
  uint64_t needs = 0, videoTracks = 0;
  for (const LTrack* t = sequence_->GetTracks(); t; t = t->next) {
    if (t->GetKind() != kTrackVideo) continue;
    ++videoTracks;
    uint64_t need = 0;
    for (const LTrackClip* c = t->GetClips(); c; c = c->NextClip()) {
      if (c->width == 0 || c->height == 0) continue;
      uint64_t s = static_cast<uint64_t>(static_cast<uint32_t>(c->width)) *
                   static_cast<uint32_t>(c->height) * 8;
      const LClip* media = project_->FindMediaClip(c->GetOriginalClipHandle());
      if (media && media->GetType() == kClipVideo) s *= 5;
      // A track counts by its most demanding clip, not by the sum of them. A 1920 x 1080 video
      // clip comes to 16,588,800 times 5, or 82,944,000 bytes, which outweighs three output frames
      // of that size at 24,883,200.
      need = std::max(need, std::max(frame * 3, s));
    }
    needs += need;
  }
  // Three video tracks at 1920 x 1080 need more than 373,248,000 bytes remaining to reach 2.
  if (frame * videoTracks * 15 < remaining && PlatformProcessorCount() >= 4) return 2;
  return frame * 2 + needs < remaining ? 1 : 0;
}

void LSequenceFrameSource::PlanSegments(bool readAhead, const LFrameSourcePtr& baseLayer) {
  current_ = nullptr;
  segments_.clear();
  const int64_t total = sequence_->GetLength();
  // The returned pointer stays valid while segments_ grows, because the vector holds unique_ptrs
  // and the segments themselves do not move.
  auto add = [&](int32_t kind, int64_t start, int64_t end) -> LSequenceSegment* {
    auto segment = std::make_unique<LSequenceSegment>();
    segment->kind = kind;
    segment->readAhead = readAhead;
    segment->baseLayer = baseLayer;
    segment->start = start;
    segment->end = end;
    segments_.push_back(std::move(segment));
    return segments_.back().get();
  };

  // Subtitles alone are enough for a normal plan; the empty segment is for a sequence with neither
  // a visible track nor an overlay.
  const size_t count = videoTracks_.size() + (baseLayer->IsNull() ? 0 : 1);
  if (count == 0) {
    add(kSegmentEmpty, 0, total)->baseLayer.Clear();
  } else {
    const LSequence& seq = *sequence_;
    bool allInit = true;
    std::vector<LHandle> allVideo, initTracks;
    for (const LTrack* t = seq.GetTracks(); t; t = t->next) {
      if (t->GetKind() == kTrackVideo) {
        allVideo.push_back(t->GetHandle());
        allInit &= t->multicamInit;
      }
      if (t->multicamInit) initTracks.push_back(t->GetHandle());
    }
    const LMulticamPoint* points = seq.multicamPoints;
    // One plain segment shows all video tracks when multicam is off, or when there are no points
    // and every video track has multicamInit. With no points otherwise, it shows just the tracks
    // that have the flag.
    if (!seq.multicamEnabled || (!points && allInit)) {
      add(kSegmentPlain, 0, total)->viewA = allVideo;
    } else if (!points) {
      add(kSegmentPlain, 0, total)->viewA = initTracks;
    } else {
      auto d = [](const LMulticamPoint* p) { return p && p->transition ? p->transition->duration : 0; };
      // The view before the first point when that point starts later.
      const std::vector<LHandle>* previous = nullptr;
      std::vector<LHandle> before;
      if (points->position >= 1) {
        before = initTracks;
        previous = &before;
        add(kSegmentPlain, 0, std::max<int64_t>(0, points->position - d(points) / 2))->viewA = before;
      }
      // All views are collected before the next loop, since previous points into this vector and a
      // later push_back could move its elements.
      std::vector<std::vector<LHandle>> views;
      for (const LMulticamPoint* p = points; p; p = p->next) views.push_back(HandlesOf(p->hiddenTracks));
      size_t i = 0;
      // Transitions are centred on their point. With a total of 5000, a point at 1000 with a
      // transition of 400 and one at 3000 with 200, the segments are plain 0 to 800, transition
      // 800 to 1200, plain 1200 to 2900, transition 2900 to 3100 and plain 3100 to 5000.
      for (const LMulticamPoint* p = points; p; p = p->next, ++i) {
        const LMulticamPoint* q = p->next;
        if (p->transition && previous) {
          const int64_t from = p->position - d(p) / 2;
          LSequenceSegment* s = add(kSegmentTransition, from, from + d(p));
          s->viewA = *previous;
          s->viewB = views[i];
          s->transition = CopyTransition(*p->transition);
        }
        // A point's transition is used only when there is a view to leave.
        const int64_t half = previous ? d(p) / 2 : 0;
        add(kSegmentPlain, p->position + half, q ? q->position - d(q) / 2 : total)->viewA = views[i];
        previous = &views[i];
      }
    }
  }
  SeekToTime(0, 0, 0);
}

bool LSequenceFrameSource::BuildSegment(LSequenceSegment& s) {
  const int64_t total = sequence_->GetLength();
  switch (s.kind) {
    case kSegmentEmpty:
      return s.BuildEmpty(output_);
    case kSegmentPlain:
      return s.BuildPlain(output_, videoTracks_, options_, project_.get(), total);
    case kSegmentTransition:
      return s.BuildTransition(output_, videoTracks_, options_, project_.get(), total);
    default:
      return false;
  }
}

bool LSequenceFrameSource::SeekToTime(int64_t time, int64_t before, int64_t after) {
  time = std::clamp<int64_t>(time, 0, std::max<int64_t>(0, length));
  if (current_ && (time < current_->start || time >= current_->end)) {
    current_->source.Clear();
    current_ = nullptr;
  }
  if (!current_) {
    // Stops at the first segment that ends after time. A time equal to the total length matches
    // none, and current_ is then left on the last segment.
    for (auto& s : segments_) {
      current_ = s.get();
      if (s->end > time) break;
    }
  }
  if (!current_) return true;
  // A null source means the segment has not been built since it was last entered. If building
  // fails it is cleared, and the seek reports false.
  if (current_->source->IsNull() && !BuildSegment(*current_)) current_->source.Clear();
  if (current_->source->IsNull()) return false;
  return current_->source->SeekWithMargin(time - current_->start, before, after);
}

bool LSequenceFrameSource::ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) {
  for (;;) {
    if (!current_ || sink.IsCancelled()) return false;
    if (current_->source->ReadFrame(sink, frame, waitMs)) {
      // In a segment from 800 to 1200, a frame at local time 150 becomes 950. One at local 400
      // lands on 1200 and is dropped, and the next segment is sought from its start; only the last
      // segment may give a frame at its very end.
      frame.time += current_->start;
      // A frame at the very end belongs to the segment that starts there.
      if (frame.time < current_->end || (frame.time == current_->end && current_ == segments_.back().get()))
        return ConformSequenceFrame(frame, output_.image, options_.keepAlpha, conformScratch_);
    }
    if (current_ == segments_.back().get()) return false;
    // Seeking to the end falls outside the current segment, so this clears its source and moves on
    // to the following one.
    if (!SeekToTime(current_->end, 0, 0)) return false;
    frame.Reset();
  }
}

bool LSequenceFrameSource::Query(uint32_t code, void* data, uint64_t extra) {
  for (auto& s : segments_) {
    if (!s->source->Query(code, data, extra)) continue;
    // The source answers in its segment's own time, so the start is added to give sequence time.
    if (code == kQueryNextFrameTime && data) static_cast<LFrameQuery*>(data)->nextTime += s->start;
    return true;
  }
  return false;
}
