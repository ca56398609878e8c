// The four background analysers of the audio cache (gain level, type, trim,
// dereverb): low-priority threads that sleep until woken, then visit every
// held cache entry once and store their results in its ".audinfo".
#pragma once

#include <cstdint>
#include <vector>

#include "audio/cache/AudioInfoFile.h"
#include "audio/cache/CachedAudioSource.h"
#include "base/media/AudioSource.h"

enum class LAnalyserKind : uint8_t { kGainLevel, kType, kTrim, kDereverb };

// The dereverb estimate comes from the audio tools above this folder, which
// register it at start-up; the silence detection is DetectTrimRegions unless
// a test registers a double. Both return 0 done, 1 cancelled, 2 failed.
using LTrimDetector = int32_t (*)(const std::vector<LAudioSegment>& segments, int32_t rate, int32_t channels,
                                  LTrimRegion* endRegion, LTrimRegion* startRegion);
using LDereverbEstimator = int32_t (*)(const LAudioSourceRef& stream, float* value, int32_t* level);
void SetTrimDetector(LTrimDetector detector);
void SetDereverbEstimator(LDereverbEstimator estimator);

// One analyser's work on one entry (what its thread does on each held id):
// true when a result is stored or already present.
bool AnalyseAudioCacheEntry(LAnalyserKind kind, uint16_t id);

// Starts the four threads (once) and registers them to be woken by the cache.
void StartAudioAnalysers();
// Stops the threads and waits for them.
void StopAudioAnalysers();
