// Questions about what a sequence's clips need before rendering or playing
// (plug-in effects, decoded audio) and reloading the audio data clips saved.
// Nested sequences are searched along a nesting path, so a damaged project
// whose sequences contain one another ends the search instead of looping.
#include "frame/PixelFormat.h"
#include "project/ClipAudioServices.h"
#include "project/ClipSwitches.h"
#include "project/ProjectLookups.h"
#include "project/RenderNodes.h"
#include "project/sequence/NestingPath.h"
#include "project/sequence/Sequence.h"
#include "project/sequence/TrackClip.h"

namespace {

// The type number alone decides, with 500 and 999 both included; an effect's other state is not
// asked.
bool HasPluginEffect(const LEffectChain& chain) {
  for (const LEffect* e = chain.effects; e; e = e->next)
    if (e->typeId >= 500 && e->typeId <= 999) return true;
  return false;
}

// Searches video tracks depth first and stops at the first hit. The path holds only the sequences
// being searched above this one, so a sequence nested twice side by side is searched both times.
bool HasPluginEffectWithin(const LSequence& sequence, const LProject* project, const LNestingPath* path) {
  if (path && path->Contains(sequence.GetHandle())) return false;
  // The node lives on this call's stack and points to the caller's node, so the path is valid just
  // as long as the nested calls that use it.
  const LNestingPath here{sequence.GetHandle(), path};
  for (const LTrack* t = sequence.GetTracks(); t; t = t->next) {
    if (t->GetKind() != kTrackVideo) continue;
    for (const LTrackClip* c = t->GetClips(); c; c = c->NextClip()) {
      if (HasPluginEffect(c->GetEffectChain())) return true;
      if (c->sourceKind != kClipSequence) continue;
      const LClip* original = FindProjectMediaClip(project, c->GetOriginalClipHandle());
      // The type is checked on the clip found, not only on the track clip, because the cast to a
      // sequence is valid for that type alone.
      if (original && original->GetType() == kClipSequence &&
          HasPluginEffectWithin(static_cast<const LSequence&>(*original), project, &here))
        return true;
    }
  }
  return false;
}

bool IsAudioReadyWithin(const LSequence& sequence, const LProject* project, const LNestingPath* path) {
  // A sequence already on the path answers true, the neutral answer here: the outer call is still
  // checking its clips and will report one that is not ready. The plug-in search answers false for
  // the same reason.
  if (path && path->Contains(sequence.GetHandle())) return true;
  const LNestingPath here{sequence.GetHandle(), path};
  for (const LTrack* t = sequence.GetTracks(); t; t = t->next) {
    if (t->GetKind() != kTrackAudio) continue;
    for (const LTrackClip* c = t->GetClips(); c; c = c->NextClip()) {
      const LClip* original = FindProjectClip(project, c->GetOriginalClipHandle());
      // A clip whose original is not found does not hold up readiness.
      if (!original) continue;
      // Sound clips need a positive sample rate and segments, nested sequences are searched in
      // turn, and other clips answer for themselves.
      switch (original->GetType()) {
        case kClipAudio:
          if (original->GetSampleRate() <= 0 || !original->audioInfo.segments) return false;
          break;
        case kClipSequence:
          if (!IsAudioReadyWithin(static_cast<const LSequence&>(*original), project, &here)) return false;
          break;
        default:
          if (!original->IsAudioReady(project)) return false;
          break;
      }
    }
  }
  // Nothing spoke against it, so a sequence without audio clips counts as ready.
  return true;
}

}  // namespace

bool LSequence::HasEffectOfTypes500To999(const LProject* project) const {
  return HasPluginEffectWithin(*this, project, nullptr);
}

bool LSequence::IsAudioDataReady(const LProject* project) const { return IsAudioReadyWithin(*this, project, nullptr); }

void LSequence::ReloadSavedAudioData(LProject* project) {
  if (!IsSavedAudioKeysSwitchOn()) return;
  // Only -2 takes a clip out of the reload; 0 and -1 count as saved ids like the rest.
  auto saved = [](const LTrackClip& c) { return c.savedAudioCacheId != -2; };
  for (LTrack* t = tracks; t; t = t->next) {
    if (!t->AnyClip(saved)) continue;  // leaves tracks without such clips shared
    for (LTrackClip* c = t->GetClips(); c; c = c->NextClip()) {
      if (!saved(*c)) continue;
      // A fresh info for each clip, preset to 44100 Hz and one channel before loading. It reaches
      // the clip only when loading succeeds; otherwise it is dropped and the clip's info is
      // rebuilt.
      LAudioInfo info;
      info.sampleRate = 44100;
      info.channels = 1;
      if (LoadSavedAudioInfo(c->savedAudioCacheId, c->savedAudioFrames, &info))
        c->SetAudioCacheInfo(info);
      else
        RebuildClipAudioInfo(project, *c);
    }
  }
}

// Goes through tracks and clips in list order and returns the first format with alpha, or -1 when
// no source has one. Tracks with their output off are passed over.
int32_t LSequence::FindAlphaSourceFormat(const LRenderOutput& output, LProject* project,
                                         const LRenderSettings& settings) {
  // The quality is changed in a copy, so the caller's settings stay as they are.
  LRenderSettings asked = settings;
  asked.qualityValue = 5.0;
  // Read through const tracks so that asking leaves shared tracks shared;
  // building a node changes nothing a snapshot could see.
  for (const LTrack* t = static_cast<const LSequence*>(this)->GetTracks(); t; t = t->next) {
    if (t->GetKind() != kTrackVideo || !t->output) continue;
    for (const LTrackClip* c = t->GetClips(); c; c = c->NextClip()) {
      auto* clip = const_cast<LTrackClip*>(c);
      LFrameSourcePtr source = asked.useCache ? clip->RenderFrameCached(project, output, asked)
                                              : clip->CreateFrameNode(project, output, asked);
      if (source->IsNull()) continue;
      const LPixelFormat format = source->format.image.format;
      if (PixelFormatHasAlpha(format)) return format;
    }
  }
  return -1;
}
