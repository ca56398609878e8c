// What the track clip and sequence audio streams need of the audio
// subsystems above the project model: the audio analysis cache, opening a
// media file's sound, the streams that play a clip through its effect chain,
// ranges of streams and the sequence mix. Those subsystems register one
// implementation at start-up; until then (and in tests that register none)
// every stream is empty. Tests register doubles.
#pragma once

#include <cstdint>

#include "base/media/AudioSource.h"
#include "project/Handles.h"

class LAudioInfo;
class LClip;
class LEffectChain;
class LProject;
class LSequence;

// How a level envelope is read from the audio analysis data.
struct LLevelEnvelopeOptions {
  bool applyGain = false;   // apply each block's gain
  bool mixToOne = false;    // one channel instead of one entry list per channel
};

class LClipAudioServices {
 public:
  virtual ~LClipAudioServices() = default;
  // Whether the ".aud", ".audinfo" and ".grf" files of the cache id exist.
  virtual bool HasAudioCacheFiles(uint16_t cacheId) = 0;
  // The sound of a media file (stream index -1: the default); empty when the
  // file has no readable audio.
  virtual LAudioSourceRef OpenMediaAudioSource(const char16_t* path, int32_t streamIndex) = 0;
  // A clip's decoded audio between in and out (ms) through its effect chain.
  virtual LAudioSourceRef CreateClipChainAudioSource(LHandle clip, const LAudioInfo& audio, int64_t inMs,
                                                     int64_t outMs, const LEffectChain& chain) = 0;
  // An opened stream between two times (ms) through a clip's effect chain.
  virtual LAudioSourceRef CreateClipAudio(LHandle clip, const LAudioSourceRef& stream, int64_t startMs,
                                          int64_t endMs, const LEffectChain& chain) = 0;
  // The range [start, end) (ms) of a stream, which it seeks to the start.
  virtual LAudioSourceRef CreateRangeAudioSource(const LAudioSourceRef& stream, int64_t startMs, int64_t endMs) = 0;
  // The mixed sound of a sequence in the given format. The stream keeps no
  // reference to the sequence object, which the caller may destroy next.
  virtual LAudioSourceRef BuildSequenceAudioSource(const LSequence& sequence, LProject* project, int32_t mode,
                                                   int32_t sampleRate, int32_t channels) = 0;
  // The level envelope of [startFrame, startFrame + frameCount) of a clip's
  // analysed audio: one 16-bit entry (two byte levels) per 256 frames,
  // rounded up. *entries is freed and replaced by a block from CheckedMalloc
  // that the caller frees; the result is the number of entries.
  virtual int64_t ReadLevelEnvelope(const LAudioInfo& audio, uint16_t** entries, int64_t startFrame,
                                    int64_t frameCount, LLevelEnvelopeOptions options) = 0;
  // Loads the audio data a clip saved under the id with its frame count
  // into info; false when it cannot be had.
  virtual bool LoadSavedAudioInfo(int16_t savedId, int64_t frames, LAudioInfo* info) { return false; }
  // Builds a clip's audio data afresh from the project's media.
  virtual void RebuildClipAudioInfo(LProject* project, LClip& clip) {}
  // A stream over the audio cache entries of a decoded audio record.
  virtual LAudioSourceRef OpenCachedAudioSource(const LAudioInfo& audio) { return LAudioSourceRef(); }
  // The stream at the sample rate and channel count (resampled and mixed as
  // needed); without a converter the stream itself.
  virtual LAudioSourceRef ConvertAudioFormat(const LAudioSourceRef& stream, int32_t sampleRate, int32_t channels) {
    return stream;
  }
};

// Registers the services (null removes them); the caller keeps ownership.
void SetClipAudioServices(LClipAudioServices* services);

// Forwarders. Without registered services: no cache files, empty streams
// (the caller puts the silent stream in) and no envelope entries.
bool HasAudioCacheFiles(uint16_t cacheId);
LAudioSourceRef OpenMediaAudioSource(const char16_t* path, int32_t streamIndex);
LAudioSourceRef CreateClipChainAudioSource(LHandle clip, const LAudioInfo& audio, int64_t inMs, int64_t outMs,
                                           const LEffectChain& chain);
LAudioSourceRef CreateClipAudio(LHandle clip, const LAudioSourceRef& stream, int64_t startMs, int64_t endMs,
                                const LEffectChain& chain);
LAudioSourceRef CreateRangeAudioSource(const LAudioSourceRef& stream, int64_t startMs, int64_t endMs);
LAudioSourceRef BuildSequenceAudioSource(const LSequence& sequence, LProject* project, int32_t mode,
                                         int32_t sampleRate, int32_t channels);
int64_t ReadLevelEnvelope(const LAudioInfo& audio, uint16_t** entries, int64_t startFrame, int64_t frameCount,
                          LLevelEnvelopeOptions options);
bool LoadSavedAudioInfo(int16_t savedId, int64_t frames, LAudioInfo* info);
void RebuildClipAudioInfo(LProject* project, LClip& clip);
LAudioSourceRef ConvertAudioFormat(const LAudioSourceRef& stream, int32_t sampleRate, int32_t channels);
LAudioSourceRef OpenCachedAudioSource(const LAudioInfo& audio);
