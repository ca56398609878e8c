// Construction, copying, the setters and the effect list operations of LClip.
#include "project/clips/Clip.h"

#include <cmath>
#include <new>

#include "base/containers/CheckedAlloc.h"
#include "base/containers/LinkedList.h"
#include "base/system/SettingsAccess.h"
#include "project/ClipServices.h"

// Both settings are read anew for each clip created this way, with 44100 and 2 passed as the
// fallback values.
LClip::LClip(int32_t type)
    : handle(NewHandle()),
      sampleRate(ReadSettingInt(u"Settings", u"SampleRate", 44100)),
      channels(static_cast<uint8_t>(ReadSettingInt(u"Settings", u"Channels", 2))),
      typeId(type) {}

// The next link and workMark keep their initial values, so the copy belongs to no list and carries
// no ripple mark. It counts as modified whatever the state of the source. Bookmarks and the effect
// chain own lists, so the body copies them separately.
LClip::LClip(const LClip& other)
    : handle(other.handle),
      in(other.in),
      out(other.out),
      length(other.length),
      audioInfo(other.audioInfo),
      savedAudioInfo(other.savedAudioInfo),
      savedAudioCacheId(other.savedAudioCacheId),
      savedAudioFrames(other.savedAudioFrames),
      sampleRate(other.sampleRate),
      channels(other.channels),
      fileStatus(other.fileStatus),
      thumbnailPosition(other.thumbnailPosition),
      typeId(other.typeId),
      name(other.name),
      note(other.note),
      cacheIdWithEffects(other.cacheIdWithEffects),
      cacheIdNoEffects(other.cacheIdNoEffects),
      cacheWithEffectsFullSize(other.cacheWithEffectsFullSize),
      cacheNoEffectsFullSize(other.cacheNoEffectsFullSize),
      timelinePosition(other.timelinePosition),
      spareTimes{other.spareTimes[0], other.spareTimes[1]},
      linkedClip(other.linkedClip),
      spareFlag(other.spareFlag),
      isBackgroundSound(other.isBackgroundSound),
      sphereOn(other.sphereOn),
      sphereHorizontal(other.sphereHorizontal),
      sphereVertical(other.sphereVertical),
      audioStreamIndex(other.audioStreamIndex),
      modified(true),
      folder(other.folder),
      fromLibrary(other.fromLibrary) {
  CopyBookmarksFrom(other);
  chain.CopyFrom(other.chain);
}

LClip::~LClip() { FreeList(bookmarks); }

void LClip::CopyBookmarksFrom(const LClip& other) {
  // Copying from itself would free the very list about to be read.
  if (&other == this) return;
  FreeList(bookmarks);
  // It may point into a bookmark just freed.
  foundBookmarkLink = nullptr;
  LClipBookmark** link = &bookmarks;
  for (const LClipBookmark* b = other.bookmarks; b; b = b->next) {
    auto* copy = new (std::nothrow) LClipBookmark(*b);
    if (!copy) {
      ReportAllocationFailure();
      // The bookmark that found no memory is dropped; link has not moved, so the next copy
      // attaches in its place.
      continue;
    }
    // The copied node still points at the other clip's next bookmark. Clearing it ends the new
    // list here even if no further copy succeeds.
    copy->next = nullptr;
    *link = copy;
    link = &copy->next;
  }
}

// Clone keeps the handle, as undo copies need; a clip that is to exist beside the original must
// get its own, or lookups by handle could not tell them apart.
LClip* LClip::Duplicate() const {
  LClip* copy = Clone();
  if (copy) copy->handle = NewHandle();
  return copy;
}

// Besides the handle and the type, the clip keeps its own note, audioInfo, savedAudioInfo and
// spareFlag. Kinds with fields of their own extend this, as LBlankClip does.
void LClip::CopyFrom(const LClip& other, bool withEffects) {
  name = other.name;
  folder = other.folder;
  in = other.in;
  out = other.out;
  length = other.length;
  cacheIdNoEffects = other.cacheIdNoEffects;
  cacheNoEffectsFullSize = other.cacheNoEffectsFullSize;
  sampleRate = other.sampleRate;
  channels = other.channels;
  // This id stands for frames rendered with the effects, so it is reset to 0 when the effects are
  // not taken along.
  cacheIdWithEffects = withEffects ? other.cacheIdWithEffects : 0;
  cacheWithEffectsFullSize = withEffects && other.cacheWithEffectsFullSize;
  if (withEffects) {
    chain.CopyFrom(other.chain);
  } else if (&other != this) {
    // Without effects, the other chain's scalar values and fade points are still taken over. When
    // a clip is copied onto itself those are already in place, and only the effects go.
    chain.ClearEffects();
    chain.CopyScalarsFrom(other.chain);
    CopyFadePoints(chain.fadePoints, other.chain.fadePoints);
  } else {
    chain.ClearEffects();
  }
  linkedClip = other.linkedClip;
  savedAudioCacheId = other.savedAudioCacheId;
  savedAudioFrames = other.savedAudioFrames;
  fileStatus = other.fileStatus;
  thumbnailPosition = other.thumbnailPosition;
  timelinePosition = other.timelinePosition;
  spareTimes[0] = other.spareTimes[0];
  spareTimes[1] = other.spareTimes[1];
  audioStreamIndex = other.audioStreamIndex;
  isBackgroundSound = other.isBackgroundSound;
  sphereOn = other.sphereOn;
  sphereHorizontal = other.sphereHorizontal;
  sphereVertical = other.sphereVertical;
  fromLibrary = other.fromLibrary;
  CopyBookmarksFrom(other);
  MarkModified();
}

LAudioSourceRef LClip::CreateAudioSource(LProject*) { return LAudioSourceRef(GetSilentAudioSource()); }

void LClip::GetInfoName(int32_t, LStringW* text) const { text->Clear(); }

void LClip::GetInfoValue(int32_t, LStringW* value) const { value->Clear(); }

void LClip::GetDimensions(int32_t* width, int32_t* height) {
  *width = 0;
  *height = 0;
}

int32_t LClip::GetFrameRate(double* rate, double* scale) const {
  *rate = 0.0;
  *scale = 0.0;
  return 0;
}

void LClip::CountTracksForVideoCache(bool* holdsClip, int32_t* videoTracks) const {
  *holdsClip = false;
  *videoTracks = 0;
}

bool LClip::IsMediaFileType() const {
  return typeId == kClipImage || typeId == kClipVideo || typeId == kClipAudio || typeId == kClipImageSequence;
}

bool LClip::HasFreeLength() const { return ClipTypeHasFreeLength(typeId); }

// Setters

void LClip::SetIn(int64_t t) {
  // MarkModified is virtual and runs before the new value is stored, so an override still sees the
  // old one. The setters below keep this order.
  if (t != in) MarkModified();
  in = t;
}

void LClip::SetOut(int64_t t) {
  if (t != out) MarkModified();
  out = t;
}

void LClip::SetLength(int64_t t) {
  if (t != length) MarkModified();
  length = t;
  if (t > thumbnailPosition) thumbnailPosition = -1;
}

void LClip::SetSpeed(double speed) {
  // A difference within the tolerance does not mark the clip modified, but the new value is stored
  // all the same.
  if (std::fabs(speed - chain.speed) > kSpeedTolerance) MarkModified();
  chain.speed = speed;
}

void LClip::SetMute(bool on) {
  if (on != chain.mute) MarkModified();
  chain.mute = on;
}

void LClip::SetAudioPitchChange(bool on) {
  if (on != chain.audioPitchChange) MarkModified();
  chain.audioPitchChange = on;
}

void LClip::SetVolume(float leftGain, float rightGain) {
  if (leftGain != chain.leftGain || rightGain != chain.rightGain) MarkModified();
  chain.leftGain = leftGain;
  chain.rightGain = rightGain;
}

// The effect list

void LClip::SetEffectChainText(const char* record) {
  MarkModified();
  chain.ClearEffects();
  chain.ParseRecord(record, nullptr);
}

void LClip::SetEffectChain(const LEffectChain& other) {
  MarkModified();
  chain.CopyFrom(other);
}

void LClip::TakeEffectChain(LEffectChain& other) {
  MarkModified();
  chain.MoveFrom(other);
}

void LClip::ReplaceEffects(const LEffect* list) {
  MarkModified();
  // Cloned first, so that a list taken from this very chain stays valid.
  LEffect* copies = nullptr;
  AppendEffectClones(copies, list);
  chain.ClearEffects();
  chain.effects = copies;
}

void LClip::AppendEffectCopies(const LEffect* list) {
  if (!list) return;
  MarkModified();
  // The clones form a separate list before they are linked, so passing the clip's own effects
  // doubles them instead of making the list run into itself.
  LEffect* copies = nullptr;
  AppendEffectClones(copies, list);
  *EffectListEnd(chain.effects) = copies;
}

void LClip::AppendEffectList(LEffect*& list) {
  if (!list) return;
  MarkModified();
  *EffectListEnd(chain.effects) = list;
  // The effects now belong to the chain; clearing the caller's pointer leaves them a single owner.
  list = nullptr;
}

void LClip::ClearEffects() {
  if (!chain.effects) return;
  MarkModified();
  chain.ClearEffects();
}

void LClip::InsertEffect(LEffect* effect) {
  MarkModified();
  if (!effect) return;
  // Overwrites the effect's own next link, so it must be a single effect; any that followed it
  // would be lost.
  effect->next = chain.effects;
  chain.effects = effect;
}

void LClip::AppendEffect(LEffect* effect) {
  MarkModified();
  chain.AppendEffect(effect);
}

void LClip::RetimeKeyframes(double scale, double shift) {
  for (LEffect* e = chain.effects; e; e = e->next) {
    if (!e->HasKeyframes()) continue;
    MarkModified();
    // Scaling comes before shifting: with scale 0.5 and shift 3 a keyframe at 2 moves to 4, while
    // the reverse order would give 2.5.
    e->ScaleKeyframes(scale);
    e->ShiftKeyframes(shift);
  }
}

void LClip::SplitEffectsInto(double time, LClip* other) {
  if (other->chain.effects) {
    MarkModified();
    other->chain.ClearEffects();
  }
  for (LEffect* e = chain.effects; e; e = e->next) {
    LEffect* copy = CloneEffect(*e);
    // With no copy to receive the later keyframes, the effect is left undivided in this clip.
    if (!copy) continue;
    other->chain.AppendEffect(copy);
    e->SplitKeyframes(copy, time);
  }
}

// Walks both lists in step and stops at the end of the shorter one. Types are not compared, so
// both clips must hold corresponding effects in the same order, as they do after one was copied
// from the other.
void LClip::SplitEffectKeyframesInto(double time, LClip* other) {
  MarkModified();
  LEffect* a = chain.effects;
  LEffect* b = other->chain.effects;
  for (; a && b; a = a->next, b = b->next) a->SplitKeyframes(b, time);
}

// Video cache ids

uint16_t LClip::GetCacheId(bool* withEffects) const {
  // Any effect in the list counts, active or not, and a changed speed alone is enough to select
  // the id with effects.
  bool plain = !chain.effects && IsNormalSpeed(chain.speed);
  if (withEffects) *withEffects = !plain;
  return plain ? cacheIdNoEffects : cacheIdWithEffects;
}

void LClip::RemapCacheIds(const uint16_t* oldIds, uint64_t count, const uint16_t* newIds) {
  RemapVideoCacheId(&cacheIdWithEffects, oldIds, count, newIds);
  RemapVideoCacheId(&cacheIdNoEffects, oldIds, count, newIds);
}

// Decides in stages: sequences with too little to combine drop out, a track clip is judged by the
// kind of clip it places, and then effects and kind settle the rest. The effects tested are always
// this clip's own, not those of originalClip.
bool LClip::NeedsVideoCache(const LClip* originalClip) const {
  int32_t type = typeId;
  if (type == kClipSequence) {
    bool holdsClip = false;
    int32_t videoTracks = 0;
    CountTracksForVideoCache(&holdsClip, &videoTracks);
    if (!holdsClip) return false;
    // Effects or a composite of two video tracks are worth caching.
    if (!chain.effects && videoTracks < 2) return false;
  } else if (type == kClipTrackClip) {
    // A picture fade-in is reason enough to cache, so this is settled before the placed clip is
    // looked at.
    if (GetFadeInDuration() > 0) return true;
    if (!originalClip) return false;
    type = originalClip->typeId;
  }
  // Comes before the effect test, so sound is refused even when its chain has an active effect.
  if (type == kClipAudio) return false;
  if (chain.HasActiveEffect()) return true;
  // Reached only without an active effect. The kinds listed then do without the cache, while
  // images, videos and the sequences that passed the test above use it.
  switch (type) {
    case kClipBlank:
    case kClipText:
    case kClipTitle:
    case kClipPlaceholderVideo:
    case kClipJoinedVideo: return false;
    default: return true;
  }
}
