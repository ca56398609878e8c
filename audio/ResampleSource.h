// Sample-rate conversion on the pull side: LResampleSource converts a stream
// with a 63-tap polyphase windowed-sinc filter (the filter of
// ResamplerTable.h), and LResampleEffect, the internal effect callers build
// on the stack, chooses one or two such stages.
#pragma once

#include <cstdint>

#include "audio/AudioEffect.h"
#include "audio/ResamplerTable.h"
#include "base/media/AudioFilterSource.h"

inline constexpr int32_t kResamplerTaps = 63;

class LResampleSource : public LAudioFilterSource {
 public:
  // The input's channels at targetRate (44100 and state 3 when that is 0 or
  // less; state 3 and silence when either rate lies outside the supported
  // range); the peak bound doubled when it is 8 or less (the filter rings).
  // State 9 when the buffer cannot be allocated. Reads as if sought to frame
  // 0 with silence before the input's current position.
  LResampleSource(const LAudioSourceRef& input, int32_t targetRate, bool approximateRatio);
  ~LResampleSource() override;

  // Output frame i sits at input time i × step / phases. A stream whose
  // state is not 0 reads silence.
  void Read(float* buffer, int64_t frames) override;
  // The output frame whose window is centred on the input's next frame.
  int64_t GetPosition() override;
  // The input's length converted (33 frames fewer, then one less, for a live
  // input, whose last frames the filter cannot centre yet).
  int64_t GetLength() override;
  // Positions the input so that the next frame read is output frame `frame`.
  void Seek(int64_t frame) override;
  // Passed to the input only with a data pointer.
  bool Control(int32_t request, void* data, int64_t extra) override;

  LResamplerFilterTable filter;  // phases L and step M; its rows live in `rows`
  float* rows = nullptr;         // L rows of 63 taps, each padded to 64 with a zero
  int64_t readPosition = 32;     // buffer frame where the current window starts
  int64_t phase = 0;             // the current row; may pass L - 1 between frames
  int64_t fill = 0;              // input frames read since the last compaction
  float* buffer = nullptr;       // channels × (63 history + 32768) frames

 private:
  void Refill();
  void* rawRows = nullptr;
};

class LResampleEffect : public LAudioEffect {
 public:
  // The input itself when it already has the target rate; the shared silent
  // stream for an empty or unusable input; a silent stream of state 3 when
  // a rate lies outside the supported range; otherwise one resampler, or
  // two (through twice the target rate) when the target is below a quarter
  // of the input rate.
  void CreateProcessor(LAudioSourceRef* out, const LAudioSourceRef& source) override;

  int32_t targetRate = 44100;    // callers store 44100 for a rate they lack
  uint8_t approximateRatio = 0;  // 1: at most 255 filter rows, ratio within 0.00001 when possible
};
