// The player's record of what it played: LPlaybackHistory keeps the last
// 2^21 samples delivered, and LPlaybackHistoryTap, wrapped around every
// stream the player plays, writes into it and, after a resync rewound the
// stream, fades from the recorded audio into the new over its first block.
#pragma once

#include <atomic>
#include <cstdint>

#include "base/media/AudioFilterSource.h"

inline constexpr int64_t kHistoryRingSamples = int64_t{1} << 21;
inline constexpr int64_t kHistoryScratchSamples = 262144;
inline constexpr uint8_t kHistoryTapMaxChannels = 32;

struct LPlaybackHistory {
  // Allocates the zeroed ring (null when memory runs out, reported).
  LPlaybackHistory();
  ~LPlaybackHistory();
  LPlaybackHistory(const LPlaybackHistory&) = delete;
  LPlaybackHistory& operator=(const LPlaybackHistory&) = delete;

  // A new tap over the stream; the shared silent stream without a ring or
  // when the tap cannot be made; a tap without its scratch has state 9.
  LAudioSourceRef MakeTap(const LAudioSourceRef& stream);
  // Zeroes the ring and its write index.
  void Clear();

  LAudioSourceRef stream;
  std::atomic<uint8_t> crossfade{0};
  float* ring = nullptr;
  int64_t writeIndex = 0;     // 0 .. 2^21 - 1
  int64_t savedPosition = 0;  // written by the player's pause
};

class LPlaybackHistoryTap : public LAudioFilterSource {
 public:
  LPlaybackHistoryTap(const LAudioSourceRef& stream, LPlaybackHistory* history);
  ~LPlaybackHistoryTap() override;
  // Reads through the scratch (in passes of its size), crossfading the first
  // block after a resync and appending everything to the ring. Streams of
  // more than 32 channels pass through unrecorded.
  void Read(float* buffer, int64_t frames) override;
  // Seeks and moves the write index with the position, so ring slots stay
  // tied to stream positions.
  void Seek(int64_t frame) override;

  float* scratch = nullptr;
  LPlaybackHistory* history;
};
