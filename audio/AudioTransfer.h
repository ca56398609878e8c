// Pumping a stream into a sink inside a progress job: TransferAudio for
// renders of known length (with optional limiter and crossfade), and
// TransferAudioStream for decodes whose length is unknown or still growing.
#pragma once

#include <cstdint>

#include "base/media/AudioSink.h"
#include "base/media/AudioSource.h"

class LProgressSink;

struct LAudioTransferJob {
  // TransferAudio: status line 0; TransferAudioStream: the source path.
  const char16_t* title = nullptr;
  LAudioSourceRef source;        // empty: the shared silent stream
  LAudioSinkRef sink;
  LAudioSourceRef secondSource;  // where the crossfade starts from
  bool crossfade = false;
  bool limit = false;
  int64_t expectedDurationMs = 0;  // TransferAudioStream; 0 unknown
};

// Frames per block and blocks per pass of TransferAudio.
inline constexpr int64_t kTransferBlockFrames = 8192;
inline constexpr int kTransferBlocksPerPass = 10;

// 0 done, 1 cancelled, 2 failed (an unusable source, a failed sink). The
// source is first brought to the sink's rate and channel count.
int32_t TransferAudio(LProgressSink* progress, LAudioTransferJob* job);
// 0, 1 or 2. A live source with nothing to read is waited for in steps of
// 150 ms until it has frames again or stops being live.
int32_t TransferAudioStream(LProgressSink* progress, LAudioTransferJob* job);
// Releases the three held streams.
void ReleaseAudioTransferJob(LAudioTransferJob* job);

// Test seam: the wait of a live source with nothing available (null
// restores the stream's own Wait).
void SetTransferWaitForTesting(void (*wait)(LAudioSource* source, int32_t ms));
