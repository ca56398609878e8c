// Audio sync: for each selected clip of an audio track, the timeline place
// at which its sound best matches a clip on another audio track. Level
// envelopes (one byte per 256 frames) propose candidate offsets; the
// samples around each candidate decide.
#pragma once

#include <cstdint>

#include "base/containers/Array.h"
#include "base/media/AudioSource.h"
#include "project/Handles.h"

class LProgressSink;
class LProject;

struct LAudioSyncItem {
  LAudioSyncItem* next = nullptr;
  LHandle clip = 0;         // the track clip to place
  bool found = false;       // some comparison scored above bestScore
  int64_t bestOffset = 0;   // the proposed timeline position (ms); start: the clip's
  double bestScore = 0.0;   // absolute correlation coefficient, 0 to 1
};

struct LAudioSyncJob {
  LProject* project = nullptr;
  LAudioSyncItem* items = nullptr;  // owned
  ~LAudioSyncJob();
};

// Fills the items; 0 when the run ended, 1 when cancelled.
int32_t RunAudioSync(LProgressSink& sink, LAudioSyncJob& job);

// The offset (ms) of the start of A relative to the start of B at which the
// two sound most alike, with its score; 0 and score 0 when nothing usable
// was found. The longer of the two always plays B (the result negated).
int64_t FindAudioOffset(LProgressSink& sink, const LAudioSourceRef& a, const LAudioSourceRef& b,
                        const LArray<uint8_t>& envelopeA, int32_t rateA, const LArray<uint8_t>& envelopeB,
                        int32_t rateB, double* score);

// Scores n interleaved samples of A against B (three 2-second windows at
// the quarter points when n is above 8 seconds) and keeps offset when the
// score beats *bestScore.
void CompareAudioAtOffset(int64_t n, int32_t rate, int32_t channels, const float* a, const float* b,
                          double* bestScore, int64_t* bestOffset, int64_t offset);

// Reads frames interleaved frames in pieces of 8192; zeros without a stream.
void ReadAudioFrames(float* buffer, LAudioSource* stream, int64_t frames);

// One byte per raw entry: the larger of its two levels, averaged with the
// mean of its neighbours (the ends repeat).
void SmoothLevelEnvelope(const uint16_t* raw, int64_t count, LArray<uint8_t>& envelope);
