// The look-ahead limiter, the last stage of every stream that leaves the
// system: LLimiterSource keeps every sample within ±limit by a gain worked
// out per block two blocks ahead and moved linearly from frame to frame, so
// nothing is clipped and no gain step is heard. LLimiterEffect adds it only
// when the stream's peak bound exceeds the limit.
#pragma once

#include <atomic>
#include <cstdint>

#include "audio/AudioEffect.h"
#include "base/media/AudioFilterSource.h"

// The largest positive 16-bit sample as a float: the limit of almost every caller.
inline constexpr float kLimit16Bit = 32767.0f / 32768.0f;

class LLimiterSource : public LAudioFilterSource {
 public:
  // The source's format and state, peak bound = limit. The block length w
  // is rate / 70 for a live source, rate / 35 otherwise, within 16..8192.
  LLimiterSource(const LAudioSourceRef& source, float limit);
  ~LLimiterSource() override;

  // The limited frames, read 3w frames ahead once primed. NaN and infinite
  // samples are taken as 0. Silence when the block buffers are missing.
  void Read(float* buffer, int64_t frames) override;
  // The source's position less what is read ahead.
  int64_t GetPosition() override;
  // The source's length; 3w less for a live source.
  int64_t GetLength() override;
  // Seeks the source and primes, so the next frame out is the frame sought.
  void Seek(int64_t frame) override;
  // 1: adds the read-ahead to the frame count at data (answers true);
  // 4: writes the frames read ahead and not yet out; 7: writes and clears
  // whether the gain went below 1 (from any thread); others go to the source.
  bool Control(int32_t request, void* data, int64_t extra) override;

  float limit;
  int64_t window = 16;    // w, the block length
  int64_t lead = 48;      // 3w
  int64_t position = 48;  // frame inside the block being output; 3w: not primed
  float* blocks[3] = {};  // the three buffers, channels × w each
  float* current = nullptr;  // A: the block being output
  float* next = nullptr;     // B
  float* newest = nullptr;   // C: the newest block read
  float gains[4] = {};       // G0 the block last finished, G1 of A, G2 of B, G3 of C
  float gain = 1.0f;         // applied to the next frame out
  float slope = 0.0f;        // change of gain per frame in the current block
  std::atomic<bool> engaged{false};

 private:
  // Reads w frames into *into and returns their block gain.
  float ReadBlock(float* into);
  void UpdateSlope();
  void Prime();
};

class LLimiterEffect : public LAudioEffect {
 public:
  explicit LLimiterEffect(float limit = kLimit16Bit) : limit(limit) {}
  // A limiter over source when its peak bound (16.0 for an empty handle)
  // exceeds the limit; otherwise the source itself (the shared silent
  // stream for an empty handle).
  void CreateProcessor(LAudioSourceRef* out, const LAudioSourceRef& source) override;

  float limit;
};
