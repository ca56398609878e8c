// Keeping a decoded audio stream's sample position continuous: silence is
// inserted where the stream jumps ahead, and frames are skipped where it
// lags behind after a catch-up request.
#pragma once

#include <cstdint>

// What the filling needs of a decoded stream (the media readers fill it).
class LDecodedAudioStream {
 public:
  virtual ~LDecodedAudioStream() = default;
  virtual int32_t Channels() = 0;
  // The position of the next sample frame, or kNoAudioPosition.
  virtual int64_t Position() = 0;
  // Reads up to frames interleaved frames; the count read (0 at the end).
  virtual int64_t Read(float* buffer, int64_t frames) = 0;
  virtual int32_t SampleRate() = 0;
};

inline constexpr int64_t kNoAudioPosition = -2147483648LL;

struct LGapFillState {
  int64_t expected = 0;  // sample frames delivered so far, as a position
  bool gapMode = false;  // filling a gap that started earlier
  bool catchUpPending = false;
};

// Delivers frames into buffer; the count delivered (0 at the end or on
// failure).
int64_t ReadAudioFillingGaps(LGapFillState& state, LDecodedAudioStream& stream, float* buffer, int64_t frames);
