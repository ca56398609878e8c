/*
 * Passes each free function on to the one registered services object, or gives a neutral result
 * when there is none. Each forwarder loads the pointer once and uses that copy for both the test
 * and the call, so a registration changed in between cannot make it null halfway. The atomic
 * covers the pointer alone: the object must outlive calls still running in it.
 */
#include "project/ClipAudioServices.h"

#include <atomic>

namespace {
std::atomic<LClipAudioServices*> registered{nullptr};
}

// Replacing or removing the services does not delete the former object.
void SetClipAudioServices(LClipAudioServices* services) { registered.store(services); }

bool HasAudioCacheFiles(uint16_t cacheId) {
  LClipAudioServices* s = registered.load();
  return s && s->HasAudioCacheFiles(cacheId);
}

LAudioSourceRef OpenMediaAudioSource(const char16_t* path, int32_t streamIndex) {
  LClipAudioServices* s = registered.load();
  // A null path also gives an empty stream and never reaches the services.
  return s && path ? s->OpenMediaAudioSource(path, streamIndex) : LAudioSourceRef();
}

LAudioSourceRef CreateClipChainAudioSource(LHandle clip, const LAudioInfo& audio, int64_t inMs, int64_t outMs,
                                           const LEffectChain& chain) {
  LClipAudioServices* s = registered.load();
  return s ? s->CreateClipChainAudioSource(clip, audio, inMs, outMs, chain) : LAudioSourceRef();
}

LAudioSourceRef CreateClipAudio(LHandle clip, const LAudioSourceRef& stream, int64_t startMs, int64_t endMs,
                                const LEffectChain& chain) {
  LClipAudioServices* s = registered.load();
  return s ? s->CreateClipAudio(clip, stream, startMs, endMs, chain) : LAudioSourceRef();
}

LAudioSourceRef CreateRangeAudioSource(const LAudioSourceRef& stream, int64_t startMs, int64_t endMs) {
  LClipAudioServices* s = registered.load();
  return s ? s->CreateRangeAudioSource(stream, startMs, endMs) : LAudioSourceRef();
}

LAudioSourceRef BuildSequenceAudioSource(const LSequence& sequence, LProject* project, int32_t mode,
                                         int32_t sampleRate, int32_t channels) {
  LClipAudioServices* s = registered.load();
  return s ? s->BuildSequenceAudioSource(sequence, project, mode, sampleRate, channels) : LAudioSourceRef();
}

int64_t ReadLevelEnvelope(const LAudioInfo& audio, uint16_t** entries, int64_t startFrame, int64_t frameCount,
                          LLevelEnvelopeOptions options) {
  LClipAudioServices* s = registered.load();
  // Without services *entries is neither freed nor replaced, so an old block stays with the caller
  // even though the count is 0.
  return s ? s->ReadLevelEnvelope(audio, entries, startFrame, frameCount, options) : 0;
}

bool LoadSavedAudioInfo(int16_t savedId, int64_t frames, LAudioInfo* info) {
  LClipAudioServices* s = registered.load();
  return s && s->LoadSavedAudioInfo(savedId, frames, info);
}

void RebuildClipAudioInfo(LProject* project, LClip& clip) {
  // Without services the clip stays as it was, and no result tells the caller.
  if (LClipAudioServices* s = registered.load()) s->RebuildClipAudioInfo(project, clip);
}

LAudioSourceRef ConvertAudioFormat(const LAudioSourceRef& stream, int32_t sampleRate, int32_t channels) {
  LClipAudioServices* s = registered.load();
  // Falls back to the input stream, not an empty one, so the sound goes on but may not have the
  // requested rate or channel count.
  return s ? s->ConvertAudioFormat(stream, sampleRate, channels) : stream;
}

LAudioSourceRef OpenCachedAudioSource(const LAudioInfo& audio) {
  LClipAudioServices* s = registered.load();
  return s ? s->OpenCachedAudioSource(audio) : LAudioSourceRef();
}
