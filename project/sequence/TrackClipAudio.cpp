// The sound of a track clip, built from its original clip with the track
// clip's times and effect chain, and the level envelope audio sync reads.
#include <algorithm>

#include "base/media/AudioSourceOps.h"
#include "base/containers/CheckedAlloc.h"
#include "project/ClipAudioServices.h"
#include "project/ProjectLookups.h"
#include "project/sequence/LoopingAudioSource.h"
#include "project/sequence/Sequence.h"
#include "project/sequence/TrackClip.h"

namespace {

LAudioSourceRef Silent() { return LAudioSourceRef(GetSilentAudioSource()); }

bool HoldsCachedAudio(const LClip& clip) {
  return clip.audioInfo.segments && HasAudioCacheFiles(clip.audioInfo.segments->cacheId);
}

}  // namespace

LAudioSourceRef LTrackClip::CreateAudioSource(LProject* project) {
  LClip* original = FindOriginal(project);
  if (!original) return Silent();
  LAudioSourceRef sound;
  switch (original->GetType()) {
    case kClipVideo:
      // A video's sound is the sound clip linked to it.
      if (LClip* linked = FindProjectClip(project, original->GetLinkedClip())) sound = linked->CreateAudioSource(project);
      break;
    case kClipAudio: {
      if (HoldsCachedAudio(*original)) {
        sound = CreateClipChainAudioSource(handle, original->audioInfo, in, std::min(original->GetLength(), out), chain);
      } else {
        LAudioSourceRef file = OpenMediaAudioSource(original->GetMediaPath(), original->audioStreamIndex);
        if (!file) file = Silent();
        sound = CreateClipAudio(handle, file, in, out, chain);
      }
      // A loop of no length cannot repeat anything: the sound then plays once.
      if (sound && loopAudio && loopAudioEnd > 0 && length < out) {
        auto* looped = CheckedNew<LLoopingAudioSource>(sound, loopAudioEnd, out);
        sound = looped ? LAudioSourceRef(looped) : LAudioSourceRef();
      }
      break;
    }
    case kClipSequence: {
      // A copy of the sequence with this clip's effects, mixed in the format
      // most of its sound has.
      LClip* copy = original->Clone();
      if (!copy) break;
      copy->MarkModified();
      copy->SetEffectChain(chain);
      LAudioSourceRef mix = copy->CreateAudioSource(project);
      delete copy;
      if (mix) sound = CreateRangeAudioSource(mix, in, out);
      break;
    }
    case kClipJoinedVideo: {
      LAudioSourceRef whole = original->CreateAudioSource(project);
      if (whole) sound = CreateRangeAudioSource(whole, in, out);
      break;
    }
    default: break;
  }
  return sound ? sound : Silent();
}

int64_t LTrackClip::ReadSourceSamples(const LClip* original, uint16_t** entries, LLevelEnvelopeOptions options) const {
  if (!original || original->GetHandle() != originalClip) return 0;
  const LAudioInfo& audio = original->audioInfo;
  int64_t held = 0;
  for (const LAudioCacheEntry* e = audio.segments; e; e = e->next) held += e->frameCount;
  const int64_t start = MillisecondsToSamples(GetPlayedIn(), audio.sampleRate);
  const int64_t end = std::min(MillisecondsToSamples(GetPlayedOut(), audio.sampleRate), held);
  if (end <= start) return 0;
  int64_t count = ReadLevelEnvelope(audio, entries, start, end - start, options);
  if (chain.speed < 0 && *entries && count > 0) std::reverse(*entries, *entries + count);
  return count;
}
