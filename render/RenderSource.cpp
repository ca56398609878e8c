/*
 * Turns one clip, media file or track into a frame graph and a sound source on request.
 * LClipSource does most of the work: SetClip points its clip members into a private project copy,
 * or at a clone, and the getters work from those, so the caller's project is not read again. Its
 * GetVideoFrame picks a size, renders the clip, and can splice in the untrimmed media and lay
 * other tracks around it. The media file source opens its path when asked, while the track source
 * looks its track up once, in a project it borrows. Where there is nothing to give, the result is
 * the null source or the silent one.
 */
#include "render/RenderSource.h"

#include <algorithm>
#include <new>

#include "base/containers/CheckedAlloc.h"
#include "frame/PixelFormat.h"
#include "project/Effect.h"
#include "project/PreviewBox.h"
#include "project/Project.h"
#include "project/ProjectState.h"
#include "project/sequence/Sequence.h"
#include "project/sequence/Track.h"
#include "project/sequence/TrackClip.h"
#include "render/CachedFrameSource.h"
#include "render/LayerCompositor.h"
#include "render/RenderHooks.h"
#include "render/SpliceFrameSource.h"
#include "render/TimeWindowSource.h"
#include "render/TrackFrameSource.h"
#include "render/VideoCache.h"

namespace {

// Id 0 stands for no cache, so it is ruled out before the cache is asked for a state.
bool IsComplete(uint16_t id) { return id != 0 && (LVideoCache::Get()->State(id) & kCacheIdComplete) != 0; }

// A type not listed leaves hasVideo_ false, and LClipSource::GetVideoFrame then returns the null
// source without rendering.
bool TypeHasVideo(int32_t type) {
  switch (type) {
    case 1: case 2: case 3: case 4: case 6: case 8: case 10: case 13: case 14:
      return true;
    default:
      return false;
  }
}

// Linear search of the current state's clips; null when no clip has the handle, which SetClip
// treats as a track clip without media.
LClip* FindInState(LProject& project, LHandle handle) {
  for (LClip* c = project.GetCurrentState()->clips; c; c = c->next)
    if (c->GetHandle() == handle) return c;
  return nullptr;
}

LClipRenderOptions PreviewRenderOptions(int32_t resizeMode) {
  LClipRenderOptions o;
  o.keepStereoPair = true;
  o.subtitles = 1;
  o.highQualityScaling = true;
  o.renderHint = true;
  o.resizeMode = resizeMode;
  return o;
}

}  // namespace

LFrameSourcePtr LRenderSource::GetVideoFrame(const LVideoFormat&) { return LFrameSourcePtr(); }

LAudioSourceRef LRenderSource::GetAudio(LProgressSink&) { return LAudioSourceRef(GetSilentAudioSource()); }

LClipSource::LClipSource(const LClip& clip, const LProject& project, uint64_t user, const LClipSourceOptions& options)
    : userValue(user), project_(CheckedNew<LProject>()), options_(options) {
  if (!project_) return;
  project_->CopyFrom(project, true);
  SetClip(clip);
}

// The other source's pointers lead into its own project copy, so each clip is looked up again by
// handle in the new one. A detached clip is cloned instead. The comparisons with other.clip_ keep
// shared pointers shared: where media_ or audio_ was the clip itself it becomes the new clip_,
// because a lookup by handle would not lead to the clone. For that reason clip_ has to be assigned
// first.
LClipSource::LClipSource(const LClipSource& other)
    : LRenderSource(), userValue(other.userValue), project_(CheckedNew<LProject>()), options_(other.options_) {
  if (!project_ || !other.project_) return;
  project_->CopyFrom(*other.project_, true);
  isTrackClip_ = other.isTrackClip_;
  hasVideo_ = other.hasVideo_;
  hasAudio_ = other.hasAudio_;
  auto again = [&](const LClip* c) { return c ? project_->FindClip(c->GetHandle()) : nullptr; };
  clip_ = options_.detached && other.clip_ ? other.clip_->Clone() : again(other.clip_);
  media_ = other.media_ == other.clip_ ? clip_ : again(other.media_);
  audio_ = other.audio_ == other.clip_ ? clip_ : again(other.audio_);
  audioMedia_ = other.audioMedia_ == other.clip_ ? clip_ : again(other.audioMedia_);
}

// Only a detached clip is owned here; otherwise clip_ belongs to project_ and must not be deleted
// separately.
LClipSource::~LClipSource() {
  if (options_.detached) delete clip_;
}

// Finds the clip, its media and its sound. Both early returns leave hasVideo_ and hasAudio_ false,
// which makes the two getters give their empty results. project_ must be filled before the call,
// since the handles are looked up in it.
void LClipSource::SetClip(const LClip& clip) {
  clip_ = options_.detached ? clip.Clone() : project_->FindClip(clip.GetHandle());
  if (!clip_) return;
  media_ = clip_;
  if (clip_->GetType() == kClipTrackClip) {
    isTrackClip_ = true;
    media_ = FindInState(*project_, clip_->GetOriginalClipHandle());
    if (!media_) return;
  }
  const int32_t type = media_->GetType();
  // A video clip's sound comes from its linked clip, and if that is a track clip, the media behind
  // it is looked up as well. Both pointers are set only when both clips are found, so audio_ is
  // never set without audioMedia_.
  if (type == kClipVideo && clip_->GetLinkedClip() != 0) {
    LClip* a = project_->FindClip(clip_->GetLinkedClip());
    LClip* am = a && a->GetType() == kClipTrackClip ? project_->FindMediaClip(a->GetOriginalClipHandle()) : a;
    if (a && am) audio_ = a, audioMedia_ = am;
  } else if (type == 5 || type == kClipSequence || type == 11 || type == 14) {
    audio_ = clip_;
    audioMedia_ = media_;
  }
  if (audio_ && audioMedia_) {
    hasAudio_ = true;
    // audio_ is in the private project copy or is the clone, so the caller's clip keeps its
    // effects.
    if (options_.stripAudioEffects) {
      LEffectChain empty;
      audio_->SetEffectChain(empty);
    }
  }
  hasVideo_ = TypeHasVideo(type);
}

LHandle LClipSource::GetClipHandle() const { return clip_ ? clip_->GetHandle() : 0; }

LRenderSource* LClipSource::Clone() const {
  auto* copy = new (std::nothrow) LClipSource(*this);
  if (!copy) ReportAllocationFailure();
  return copy;
}

LFrameSourcePtr LClipSource::GetVideoFrame(const LVideoFormat& wanted) {
  if (!clip_ || !hasVideo_ || !media_) return LFrameSourcePtr();
  LProject* project = project_.get();
  LFrameSourcePtr graph;
  if (clip_->GetType() == kClipSequence && options_.previewSizeSequence) {
    // A sequence is drawn letterboxed in BGRA32 at 30 frames a second, whatever format and rate
    // were wanted; the wanted width and height only go into fitting the preview box.
    int32_t w = 0, h = 0;
    FitAspectToPreviewBox(wanted.image.width, wanted.image.height, &w, &h);
    LVideoFormat f;
    f.image.Set(kPixelBgra32, w, h);
    f.frameRate = f.upperRate = 30.0;
    const LClipRenderOptions o = PreviewRenderOptions(kResizeLetterbox);
    const uint16_t c = clip_->GetCacheId(nullptr);
    const uint16_t hd = static_cast<LSequence*>(clip_)->hdCacheId;
    auto live = [&] { return RenderClipNode(*clip_, project, f, o, false); };
    auto cached = [&] { return RenderClipNode(*clip_, project, f, o, true); };
    if (hd != 0 && IsComplete(hd)) {
      // The full-size cache alone: it plays even where the live render fails.
      return WrapWithVideoCache(hd, LFrameSourcePtr());
    }
    // With id 0 there is no cache to wrap. A complete cache plays with no source behind it, and an
    // incomplete one is wrapped around the live render. An hd id that is set but not complete then
    // goes around that result, so two caches can be nested.
    LFrameSourcePtr inner = c == 0 ? cached() : IsComplete(c) ? WrapWithVideoCache(c, LFrameSourcePtr())
                                                               : WrapWithVideoCache(c, live());
    graph = hd != 0 ? WrapWithVideoCache(hd, inner) : inner;
  } else {
    const LClipRenderOptions o = PreviewRenderOptions(project->GetOutputResizeType());
    int32_t w = 0, h = 0;
    clip_->GetDimensions(&w, &h);
    // Each effect gets the size left by the one before it, so the order of the chain matters.
    for (const LEffect* e = clip_->GetEffectChain().effects; e; e = e->next) e->AdjustOutputSize(&w, &h);
    int32_t rw = wanted.image.width, rh = wanted.image.height;
    // A clip without a size of its own, such as 0 x 0, is given the wanted proportions. Any other
    // is fitted to the preview box, or keeps its size when previewSizeSequence is set.
    if (w < 1 || h < 1)
      FitAspectToPreviewBox(wanted.image.width, wanted.image.height, &rw, &rh);
    else if (!options_.previewSizeSequence)
      FitSizeToPreviewBox(w, h, &rw, &rh);
    else
      rw = w, rh = h;
    if (clip_->sphereOn) ScalePreviewSizeFor360(w, h, &rw, &rh);
    LVideoFormat f = wanted;
    f.image.Set(wanted.image.format, rw, rh);
    graph = RenderClipNode(*clip_, project, f, o, true);
    // A clone opened up to the full length supplies what lies outside the trimmed range. With in
    // 100, out 300 and length 1000, graph covers 100 to 300 and the clone the rest. The clone's
    // cache id is set to 0 so that it does not share the trimmed clip's cache.
    if (options_.trim && (clip_->GetIn() != 0 || clip_->GetOut() != clip_->GetLength())) {
      std::unique_ptr<LClip> whole(clip_->Clone());
      if (whole) {
        whole->in = 0;
        whole->out = whole->GetLength();
        whole->SetCacheIdWithEffects(0);
        LFrameSourcePtr all = RenderClipNode(*whole, project, f, o, true);
        graph = CreateSplicedFrameSource(all, graph, clip_->GetIn(), clip_->GetOut());
      }
    }
  }
  if (isTrackClip_ && options_.overlayMode != 0) return WithOverlay(graph, wanted);
  return graph;
}

// Places graph among the tracks of the first sequence that holds the clip, adding layers in track
// order. Without such a sequence, or if the compositor cannot be allocated, graph comes back
// unchanged. clip_ is cast to a track clip, so the caller must check isTrackClip_ first.
LFrameSourcePtr LClipSource::WithOverlay(const LFrameSourcePtr& graph, const LVideoFormat& wanted) {
  const LHandle mine = clip_->GetHandle();
  for (LClip* c = project_->GetCurrentState()->clips; c; c = c->next) {
    if (c->GetType() != kClipSequence) continue;
    auto& seq = *static_cast<LSequence*>(c);
    const LTrack* home = nullptr;
    for (const LTrack* t = seq.GetTracks(); t && !home; t = t->next)
      if (t->FindClip(mine)) home = t;
    if (!home) continue;
    auto* compositor = CheckedNew<LLayerCompositor>(wanted);
    LFrameSourcePtr result(compositor);
    if (!compositor) return graph;
    const auto* placed = static_cast<const LTrackClip*>(clip_);
    const int64_t start = placed->GetPosition(), end = start + placed->GetDuration();
    // Ranges are half-open. For a clip at 100 lasting 50, another that ends at 100 or starts at
    // 150 does not overlap, while one starting at 149 does. Clips with handle 0 are passed over.
    auto overlaps = [&](const LTrack& t) {
      for (const LTrackClip* x = t.GetClips(); x; x = x->NextClip())
        if (x->GetHandle() != 0 && x->GetPosition() < end && start < x->GetPosition() + x->GetOut() - x->GetIn())
          return true;
      return false;
    };
    auto addTrack = [&](LTrack& t) {
      LFrameSourcePtr track(CheckedNew<LTrackFrameSource>(t, project_.get(), wanted, PreviewTrackOptions()));
      compositor->AddLayer(CreateTimeWindowSource(track, start, end), false);
    };
    bool after = false;
    for (LTrack* t = seq.GetTracks(); t; t = t->next) {
      if (t == home) {
        // The clip's own track is represented by graph, not by a track source, so the clip is not
        // drawn twice. Only mode 2 goes on to the tracks after it.
        compositor->AddLayer(graph, false);
        after = true;
        if (options_.overlayMode != 2) break;
        continue;
      }
      if (t->GetKind() != kTrackVideo || !overlaps(*t)) continue;
      if (!after && t->output) addTrack(*t);
      if (after) addTrack(*t);
    }
    return result;
  }
  return graph;
}

LAudioSourceRef LClipSource::GetAudio(LProgressSink& progress) {
  if (progress.IsCancelled() || !hasAudio_ || !clip_ || !audio_ || !audioMedia_)
    return LAudioSourceRef(GetSilentAudioSource());
  switch (audioMedia_->GetType()) {
    case kClipSequence:
    case 11:
    case 14:
      return audioMedia_->CreateAudioSource(project_.get());
    case kClipImage:
    case kClipVideo:
    case 5:
    case 13:
      // Media VI opens the file's sound; ranges and the chain follow with
      // the audio builders.
      return OpenMediaAudio(audioMedia_->GetMediaPath());
    default:
      return LAudioSourceRef(GetSilentAudioSource());
  }
}

LFrameSourcePtr LMediaFileSource::GetVideoFrame(const LVideoFormat& wanted) {
  LFrameSourcePtr graph = OpenMediaVideo(path.c_str(), wanted);
  graph->Seek(0);
  bool active = false;
  for (const LEffect* e = chain.effects; e && !active; e = e->next) active = e->IsActive();
  // The filter is added only if some effect is active and the media gave a real source; otherwise
  // the plain graph is returned.
  if (active && !graph->IsNull()) graph = CreateEffectChainFilter(graph, chain, wanted);
  return graph;
}

LAudioSourceRef LMediaFileSource::GetAudio(LProgressSink& progress) {
  if (progress.IsCancelled()) return LAudioSourceRef(GetSilentAudioSource());
  LAudioSourceRef audio = OpenMediaAudio(path.c_str());
  // Asked again because a cancel may arrive while the file is being opened; the opened stream is
  // then given up for the silent one.
  return progress.IsCancelled() ? LAudioSourceRef(GetSilentAudioSource()) : audio;
}

LRenderSource* LMediaFileSource::Clone() const {
  auto* copy = CheckedNew<LMediaFileSource>();
  if (!copy) return nullptr;
  copy->path = path;
  copy->chain.CopyFrom(chain);
  return copy;
}

// The track is found by handle, so track_ points at the project's own track and not at the
// argument. It stays null when the current sequence has no such track, and GetVideoFrame then
// gives the null source.
LTrackRenderSource::LTrackRenderSource(const LTrack& track, LProject* project, uint64_t user)
    : userValue(user), project_(project) {
  if (!project_) return;
  LSequence* seq = project_->GetCurrentSequence();
  if (seq) track_ = seq->FindTrack(track.GetHandle());
}

LFrameSourcePtr LTrackRenderSource::GetVideoFrame(const LVideoFormat& wanted) {
  if (!track_ || track_->GetKind() != kTrackVideo) return LFrameSourcePtr();
  return LFrameSourcePtr(CheckedNew<LTrackFrameSource>(*track_, project_, wanted, PreviewTrackOptions()));
}

LRenderSource* LTrackRenderSource::Clone() const {
  // The constructor needs a track even when there is none to copy, so an empty temporary one is
  // passed. Either way the clone searches the sequence that is current now, which may differ from
  // the one this source was made with.
  if (!track_) {
    LTrack none(kTrackVideo, false);
    return CheckedNew<LTrackRenderSource>(none, project_, userValue);
  }
  return CheckedNew<LTrackRenderSource>(*track_, project_, userValue);
}

LHandle LTrackRenderSource::GetClipHandle() const { return track_ ? track_->GetHandle() : 0; }
