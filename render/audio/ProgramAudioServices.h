// LProgramAudioServices: the clip audio services of the running program
// (project/ClipAudioServices.h) over the audio cache, the media and audio
// file openers, the clip streams and the sequence mix of this folder.
// RegisterProgramAudioServices puts them in place once at start-up; until
// then every clip and sequence is silent.
#pragma once

#include "project/ClipAudioServices.h"

class LProgramAudioServices : public LClipAudioServices {
 public:
  bool HasAudioCacheFiles(uint16_t cacheId) override;
  // The media open chain first; for the extensions the audio file opener
  // reads itself, that opener next. Empty (the failure logged) when neither
  // gives a usable stream.
  LAudioSourceRef OpenMediaAudioSource(const char16_t* path, int32_t streamIndex) override;
  LAudioSourceRef CreateClipChainAudioSource(LHandle clip, const LAudioInfo& audio, int64_t inMs, int64_t outMs,
                                             const LEffectChain& chain) override;
  LAudioSourceRef CreateClipAudio(LHandle clip, const LAudioSourceRef& stream, int64_t startMs, int64_t endMs,
                                  const LEffectChain& chain) override;
  LAudioSourceRef CreateRangeAudioSource(const LAudioSourceRef& stream, int64_t startMs, int64_t endMs) override;
  // mode: non-zero for the fast speed stage (previews).
  LAudioSourceRef BuildSequenceAudioSource(const LSequence& sequence, LProject* project, int32_t mode,
                                           int32_t sampleRate, int32_t channels) override;
  int64_t ReadLevelEnvelope(const LAudioInfo& audio, uint16_t** entries, int64_t startFrame, int64_t frameCount,
                            LLevelEnvelopeOptions options) override;
  bool LoadSavedAudioInfo(int16_t savedId, int64_t frames, LAudioInfo* info) override;
  // The clip takes over the decoded audio of its media clip, when that has any.
  void RebuildClipAudioInfo(LProject* project, LClip& clip) override;
  LAudioSourceRef OpenCachedAudioSource(const LAudioInfo& audio) override;
  LAudioSourceRef ConvertAudioFormat(const LAudioSourceRef& stream, int32_t sampleRate, int32_t channels) override;
};

// Registers one process-wide instance; called once from main().
void RegisterProgramAudioServices();
