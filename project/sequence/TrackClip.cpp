// Track clip construction, placement, durations, splitting and the
// questions it answers about its original clip.
#include "project/sequence/TrackClip.h"

#include <algorithm>

#include "base/containers/CheckedAlloc.h"
#include "base/text/Format.h"
#include "base/system/SettingsAccess.h"
#include "project/ProjectLookups.h"
#include "project/sequence/NestingPath.h"
#include "project/sequence/Sequence.h"

// Builds a placed clip from a library clip or from another placed clip, then resizes and cuts it
// on the timeline. The clip keeps only a handle to its original, so questions about content look
// that original up in the project on each call and answer false or 0 when it is gone. The trimmed
// flag chosen at construction decides what a duration means, and SetDuration and SplitAt both
// branch on it. SplitAt passes the clip itself to the constructor, and both halves then name the
// same original.
LTrackClip::LTrackClip(LClip& source, int64_t at, bool withEffects) : LClip(kClipTrackClip), position(at) {
  if (source.GetType() == kClipTrackClip) {
    const auto& placed = static_cast<const LTrackClip&>(source);
    originalClip = placed.originalClip;
    trimmed = placed.trimmed;
    sourceKind = placed.sourceKind;
    loopAudio = placed.loopAudio;
    loopAudioEnd = placed.loopAudioEnd;
  } else {
    originalClip = source.GetHandle();
    trimmed = ClipTypeIsTrimmedOnTracks(source.GetType());
    sourceKind = source.GetType();
  }
  CopyFrom(source, withEffects);
  source.GetDimensions(&width, &height);
  frameRateResult = source.GetFrameRate(&frameRates[0], &frameRates[1]);
  audioInfo = source.audioInfo;
  savedAudioInfo = source.savedAudioInfo;
}

LClip* LTrackClip::Clone() const { return CheckedNew<LTrackClip>(*this); }

void LTrackClip::GetDimensions(int32_t* w, int32_t* h) {
  *w = width;
  *h = height;
}

int32_t LTrackClip::GetFrameRate(double* rate, double* scale) const {
  *rate = frameRates[0];
  *scale = frameRates[1];
  return frameRateResult;
}

bool LTrackClip::IsStillSource() const { return ClipTypeHasFreeLength(sourceKind); }

void LTrackClip::SetTimelinePosition(int64_t time) {
  MarkModified();
  position = time;
}

bool LTrackClip::SetDuration(int64_t duration) {
  if (duration == GetDuration()) return false;
  if (duration < 1) duration = 1;
  // A trimmed clip cannot run past its source: with in 200 and length 1000, a request for 900 is
  // cut to 800 and out becomes 1000. Capping before the addition also keeps a huge request from
  // overflowing.
  if (trimmed)
    SetOut(in + std::min(duration, length - in));
  else
    SetLength(duration);
  return true;
}

LTrackClip* LTrackClip::SplitAt(int64_t time) {
  const int64_t offset = time - position;
  const int64_t duration = GetDuration();
  // Both halves need some length. Passing this test also means duration is at least 2, so the
  // division below never meets zero.
  if (offset <= 0 || offset >= duration) return nullptr;
  auto* right = CheckedNew<LTrackClip>(*this, time, true);
  if (!right) return nullptr;
  // The cut is handed over as a fraction of the duration: position 1000, duration 4000 and time
  // 2000 give 0.25.
  SplitEffectsInto(static_cast<double>(offset) / static_cast<double>(duration), right);
  if (trimmed) {
    int64_t cut = in + offset;
    SetOut(cut);
    right->SetIn(cut);
  } else {
    // The right half must be sized first, because the next line overwrites length. With length
    // 5000 and offset 2000 it gets 3000; in the other order it would get 0.
    right->SetLength(length - offset);
    SetLength(offset);
  }
  right->MarkModified();
  // The transition follows the clip's end, which now belongs to the right half. Only the handles
  // move; the transition object is not touched here.
  if (transition != 0) {
    right->transition = transition;
    right->MarkModified();
    transition = 0;
    MarkModified();
  }
  return right;
}

uint16_t LTrackClip::GetCacheId(bool* withEffects) const {
  bool plain = fadeInDuration == 0 && !chain.effects && IsNormalSpeed(chain.speed);
  if (withEffects) *withEffects = !plain;
  return plain ? cacheIdNoEffects : cacheIdWithEffects;
}

LClip* LTrackClip::FindOriginal(const LProject* project) const { return FindProjectMediaClip(project, originalClip); }

bool LTrackClip::RefersToClip(const LProject* project, LHandle a, LHandle b) const {
  return RefersToClipWithin(project, a, b, nullptr);
}

bool LTrackClip::RefersToClipWithin(const LProject* project, LHandle a, LHandle b, const LNestingPath* path) const {
  if (originalClip == 0) return false;  // shows nothing, so refers to nothing
  // Tested before the lookup, so a reference is still found when the original is no longer in the
  // project.
  if (originalClip == a || (b != 0 && originalClip == b)) return true;
  const LClip* original = FindOriginal(project);
  if (!original) return false;
  if (original->GetType() == kClipSequence)
    return static_cast<const LSequence*>(original)->RefersToClipWithin(project, a, b, path);
  return original->RefersToClip(project, a, b);
}

bool LTrackClip::NeedsDecodeCache(const LProject* project) const {
  const LClip* original = FindOriginal(project);
  return original && original->NeedsDecodeCache(project);
}

int32_t LTrackClip::GetLinkedAudioSampleRate(const LProject* project) const {
  const LClip* original = FindOriginal(project);
  if (!original || original->GetType() != kClipVideo) return 0;
  const LClip* partner = FindProjectClip(project, linkedClip);
  if (!partner || partner->GetType() != kClipTrackClip) return 0;
  const LClip* partnerOriginal = FindProjectMediaClip(project, partner->GetOriginalClipHandle());
  // Decoded audio already knows its rate; the media file is opened only when there is none.
  if (partnerOriginal && partnerOriginal->audioInfo.segments) return partnerOriginal->audioInfo.sampleRate;
  LAudioSourceRef sound = OpenMediaAudioSource(original->GetMediaPath(), original->audioStreamIndex);
  return sound ? sound->sampleRate : 0;
}

void LTrackClip::SaveFadeInAsDefault() {
  // The longest 64-bit number takes 20 characters with its sign, so 24 leaves room for the
  // terminator.
  char16_t text[24];
  LFixedStringW target(text, 24);
  FormatString(&target, u"%I64d", FormatArgs(fadeInDuration).data());
  target.Terminate();
  WriteSettingString(u"Settings", u"FadeInDuration", text);
  MarkModified();
}
