/*
 * Records delivered samples in a ring and, on request, fades from recorded audio into new audio.
 * Each tap keeps a bare pointer to its LPlaybackHistory, which must outlive it, and taps of one
 * history share its ring and writeIndex. Only crossfade is atomic, so Read, Seek and Clear must
 * not overlap.
 */
#include "audio/PlaybackHistory.h"

#include <algorithm>
#include <cstring>

#include "audio/AudioStream.h"
#include "base/media/AudioSourceOps.h"
#include "base/containers/CheckedAlloc.h"
#include "base/containers/MemoryCheck.h"

namespace {

int64_t WrapRing(int64_t index) {
  // The remainder keeps its sign, and a backward seek can give a negative index: -6 becomes
  // 2097146.
  index %= kHistoryRingSamples;
  return index < 0 ? index + kHistoryRingSamples : index;
}

}  // namespace

LPlaybackHistory::LPlaybackHistory() {
  ring = AllocFloatArray(kHistoryRingSamples);
  if (ring) std::memset(ring, 0, kHistoryRingSamples * sizeof(float));
}

LPlaybackHistory::~LPlaybackHistory() { CheckedFree(ring); }

void LPlaybackHistory::Clear() {
  if (ring) std::memset(ring, 0, kHistoryRingSamples * sizeof(float));
  writeIndex = 0;
}

LAudioSourceRef LPlaybackHistory::MakeTap(const LAudioSourceRef& source) {
  if (!ring) return LAudioSourceRef(GetSilentAudioSource());
  LPlaybackHistoryTap* tap = CheckedNew<LPlaybackHistoryTap>(source, this);
  if (!tap) return LAudioSourceRef(GetSilentAudioSource());
  return LAudioSourceRef(tap);
}

LPlaybackHistoryTap::LPlaybackHistoryTap(const LAudioSourceRef& stream, LPlaybackHistory* history)
    : LAudioFilterSource(stream), history(history) {
  scratch = AllocFloatArray(kHistoryScratchSamples);
  if (scratch)
    std::memset(scratch, 0, kHistoryScratchSamples * sizeof(float));
  else
    state = kAudioStateOutOfMemory;
}

LPlaybackHistoryTap::~LPlaybackHistoryTap() { CheckedFree(scratch); }

void LPlaybackHistoryTap::Read(float* buffer, int64_t frames) {
  int64_t c = source ? source->channels : 1;
  if (c < 1) c = 1;
  if (c > kHistoryTapMaxChannels || !scratch || !history->ring) {
    ReadSamplesOrSilence(source, buffer, frames);
    // Drops a pending request, since this path does not touch the ring and the request would
    // otherwise wait for a later block.
    history->crossfade = 0;
    return;
  }
  // In passes of the scratch, so a large request never runs past it; the
  // crossfade spans the first pass only.
  int64_t perPass = kHistoryScratchSamples / c;
  float* ring = history->ring;
  while (frames > 0) {
    int64_t n = std::min(frames, perPass);
    ReadSamplesOrSilence(source, scratch, n);
    int64_t at = history->writeIndex;
    // Taking the request clears it, so it fades one block. The ring must be read before the copy
    // below overwrites the same slots. With n = 4 the new audio weighs 0, 0.25, 0.5 and 0.75.
    if (history->crossfade.exchange(0)) {
      for (int64_t f = 0; f < n; ++f) {
        float b = static_cast<float>(f) / static_cast<float>(n);
        float a = 1.0f - b;
        for (int64_t ch = 0; ch < c; ++ch) {
          float& s = scratch[f * c + ch];
          s = a * ring[WrapRing(at + f * c + ch)] + b * s;
        }
      }
    }
    int64_t total = n * c;
    for (int64_t done = 0; done < total;) {
      // Splits at the ring's end: 100 samples from index 2097100 go as 52 there and 48 at index 0.
      int64_t part = std::min(total - done, kHistoryRingSamples - at);
      std::memcpy(ring + at, scratch + done, part * sizeof(float));
      done += part;
      at = WrapRing(at + part);
    }
    history->writeIndex = at;
    std::memcpy(buffer, scratch, total * sizeof(float));
    buffer += total;
    frames -= n;
  }
}

void LPlaybackHistoryTap::Seek(int64_t frame) {
  int64_t old = source ? source->GetPosition() : 0;
  if (source) source->Seek(frame);
  int64_t c = source ? std::max<int64_t>(source->channels, 1) : 1;
  // Counts samples, not frames: a stereo seek from frame 1000 back to 900 moves the index back
  // 200, to where frame 900 was recorded. The old position has to be taken before the source
  // moves.
  history->writeIndex = WrapRing(history->writeIndex + c * (frame - old));
}
