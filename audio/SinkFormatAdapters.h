// The push-side mirror of ConvertAudioSourceFormat: adapters put in front of
// an LAudioSink so that a producer of another sample rate or channel count
// can write into it. Downmixing happens before resampling and upmixing
// after it, so the resampler carries the smaller channel count.
#pragma once

#include <cstdint>

#include "audio/ResamplerTable.h"
#include "base/media/AudioSink.h"

// Writes frames frames of `to` channels converted from frames of `from`.
using LSinkChannelMapping = void (*)(const float* in, float* out, int64_t frames);

// Accepts frames of one channel count and writes them, mapped, into the
// wrapped sink, whose rate it takes.
class LChannelAdapterSink : public LAudioSink {
 public:
  LChannelAdapterSink(const LAudioSinkRef& wrapped, uint8_t accepted, LSinkChannelMapping mapping);
  ~LChannelAdapterSink() override;

  // Any number of frames, converted in passes of the 8192-frame buffer.
  void Write(const float* buffer, int64_t frames) override;
  // Passed on; the wrapped sink's position is taken over.
  void Truncate(int64_t frame) override;

  LAudioSinkRef wrapped;
  LSinkChannelMapping mapping;
  float* converted = nullptr;  // 8192 frames of the wrapped sink's layout
};

// Accepts frames at one rate and writes them at the wrapped sink's rate
// through the 15-tap filter of the exact ratio.
class LResampleSink : public LAudioSink {
 public:
  // Position: the wrapped sink's, converted to milliseconds and back to
  // frames at rate. Marked failed when its buffers or filter cannot be made.
  LResampleSink(const LAudioSinkRef& wrapped, int32_t rate);
  // Flushes what the filter still holds.
  ~LResampleSink() override;

  void Write(const float* buffer, int64_t frames) override;
  // Flushes, then truncates the wrapped sink at the frame converted to its rate.
  void Truncate(int64_t frame) override;

  LAudioSinkRef wrapped;
  LResamplerFilterTable filter;  // L phases, step M, rows of 15 taps
  float* input = nullptr;        // channels × 8207 frames
  float* output = nullptr;       // channels × 8192 frames
  int64_t held = 0;              // input frames in the buffer
  int64_t skip = 0;              // input frames still to pass over (large downsampling steps)
  int64_t phase = 0;

 private:
  // Appends frames (null: zeros) and runs the filter over what is held.
  void Append(const float* samples, int64_t frames);
  void Process();
  void Flush();
  void Restart();
};

// A sink accepting `accepted` channels: the sink itself for the same count,
// an adapter for 2→1, 1→2, 2→4, 2→6, 6→2 and 8→2, and for any other pair
// (or when memory runs out) a discarding sink marked failed, so writers
// keep running and produce nothing.
LAudioSinkRef ConvertAudioSinkChannels(const LAudioSinkRef& sink, uint8_t accepted);
// Puts the adapters in front of *sink so that it accepts rate and channels.
// A rate outside the supported range gives the discarding failed sink.
void ConvertAudioSinkFormat(int32_t rate, uint8_t channels, LAudioSinkRef* sink);
