/*
 * Lets a producer write audio of one rate and channel count into a sink of another by stacking
 * sinks that convert and pass on. ConvertAudioSinkFormat builds the stack from the real sink
 * outwards, so the adapter made last receives the samples first. The channel adapter keeps no
 * samples between calls. The resampler carries filter history and phase from call to call, so its
 * destructor and Truncate have to flush. In both, framesWritten counts the producer's frames.
 */
#include "audio/SinkFormatAdapters.h"

#include <algorithm>
#include <cstring>

#include "audio/AudioStream.h"
#include "audio/ChannelConvertSource.h"
#include "base/media/AudioSourceOps.h"
#include "base/containers/CheckedAlloc.h"

namespace {

constexpr int64_t kBlockFrames = 8192;
constexpr int32_t kSinkTaps = 15;
constexpr int64_t kLeadZeros = 7;   // half the filter: output 0 centres on input 0
// Seven zeros centre the filter on the last input frame, and the eighth is there because Process
// wants strictly more than 15 frames ahead. After N input frames, 7 + N + 8 held frames give
// window starts 0 to N - 1.
constexpr int64_t kFlushZeros = 8;
// Process leaves at most 15 frames behind, so a whole block of 8192 still fits after them.
constexpr int64_t kInputFrames = kBlockFrames + kSinkTaps;
constexpr float k = kMinus3Decibels;

void StereoToMono(const float* in, float* out, int64_t frames) {
  for (int64_t i = 0; i < frames; ++i) out[i] = (in[2 * i] + in[2 * i + 1]) * 0.5f;
}

void MonoToStereo(const float* in, float* out, int64_t frames) {
  for (int64_t i = 0; i < frames; ++i) out[2 * i] = out[2 * i + 1] = in[i];
}

// Both pairs of a four-channel sink get the stereo.
void StereoToQuad(const float* in, float* out, int64_t frames) {
  for (int64_t i = 0; i < frames; ++i) {
    out[4 * i] = out[4 * i + 2] = in[2 * i];
    out[4 * i + 1] = out[4 * i + 3] = in[2 * i + 1];
  }
}

void StereoToSix(const float* in, float* out, int64_t frames) {
  for (int64_t i = 0; i < frames; ++i) {
    float left = in[2 * i];
    float* o = out + 6 * i;
    o[0] = left;
    o[1] = in[2 * i + 1];
    o[2] = o[3] = o[4] = o[5] = left;
  }
}

// FL, FR, FC, LFE, BL, BR.
void SixToStereo(const float* in, float* out, int64_t frames) {
  for (int64_t i = 0; i < frames; ++i) {
    const float* c = in + 6 * i;
    out[2 * i] = c[0] + (c[2] + c[4]) * k + c[3] * 0.5f;
    out[2 * i + 1] = c[1] + (c[2] + c[5]) * k + c[3] * 0.5f;
  }
}

void EightToStereo(const float* in, float* out, int64_t frames) {
  for (int64_t i = 0; i < frames; ++i) {
    const float* c = in + 8 * i;
    out[2 * i] = c[0] + (c[2] + c[4]) * k + (c[3] + c[6]) * 0.5f;
    out[2 * i + 1] = c[1] + (c[2] + c[5]) * k + (c[3] + c[7]) * 0.5f;
  }
}

// Equal counts are not in the table, since ConvertAudioSinkChannels returns the sink itself before
// asking.
LSinkChannelMapping FindSinkMapping(uint8_t accepted, uint8_t sinkChannels) {
  struct Entry {
    uint8_t accepted, sink;
    LSinkChannelMapping mapping;
  };
  static constexpr Entry kTable[] = {
      {2, 1, &StereoToMono}, {1, 2, &MonoToStereo},  {2, 4, &StereoToQuad},
      {2, 6, &StereoToSix},  {6, 2, &SixToStereo},  {8, 2, &EightToStereo},
  };
  for (const Entry& e : kTable) {
    if (e.accepted == accepted && e.sink == sinkChannels) return e.mapping;
  }
  return nullptr;
}

// An adapter that could not be made: writers keep running and nothing is stored.
LAudioSinkRef FailedSink() { return CreateNullAudioSink(); }

}  // namespace

LChannelAdapterSink::LChannelAdapterSink(const LAudioSinkRef& target, uint8_t accepted, LSinkChannelMapping map)
    : wrapped(target), mapping(map) {
  sampleRate = wrapped->sampleRate;
  channels = accepted;
  flags = wrapped->flags & kAudioSinkFailed;
  framesWritten = wrapped->framesWritten;
  const uint64_t floats = static_cast<uint64_t>(kBlockFrames) * wrapped->channels;
  converted = static_cast<float*>(CheckedMalloc(floats * sizeof(float)));
  if (!converted) flags |= kAudioSinkFailed;
}

LChannelAdapterSink::~LChannelAdapterSink() { CheckedFree(converted); }

void LChannelAdapterSink::Write(const float* buffer, int64_t frames) {
  if (frames <= 0) return;
  // Counted before the buffer check, so a failed adapter still advances the writer's position.
  framesWritten += frames;
  if (!converted) return;
  for (int64_t done = 0; done < frames;) {
    int64_t n = std::min(frames - done, kBlockFrames);
    mapping(buffer + done * channels, converted, n);
    wrapped->Write(converted, n);
    done += n;
  }
}

void LChannelAdapterSink::Truncate(int64_t frame) {
  wrapped->Truncate(frame);
  framesWritten = wrapped->framesWritten;
}

LResampleSink::LResampleSink(const LAudioSinkRef& target, int32_t rate) : wrapped(target) {
  sampleRate = rate;
  channels = wrapped->channels;
  flags = wrapped->flags & kAudioSinkFailed;
  framesWritten = MillisecondsToSamples(SamplesToMilliseconds(wrapped->framesWritten, wrapped->sampleRate), rate);
  MakeResamplerFilterTable(&filter, rate, wrapped->sampleRate, kSinkTaps, false);
  input = static_cast<float*>(CheckedMalloc(static_cast<uint64_t>(kInputFrames) * channels * sizeof(float)));
  output = static_cast<float*>(CheckedMalloc(static_cast<uint64_t>(kBlockFrames) * channels * sizeof(float)));
  if (!input || !output || !filter.coefficients) {
    flags |= kAudioSinkFailed;
    return;
  }
  Restart();
}

LResampleSink::~LResampleSink() {
  // Has to come before the frees, because flushing runs the filter through both buffers. With
  // nothing written, 7 + 8 = 15 frames are held and no output results.
  Flush();
  CheckedFree(input);
  CheckedFree(output);
}

void LResampleSink::Restart() {
  std::memset(input, 0, static_cast<size_t>(kLeadZeros * channels) * sizeof(float));
  held = kLeadZeros;
  skip = 0;
  phase = 0;
}

// Slides a 15-frame window over the input, one output frame per step of step / phases input
// frames. With 147 phases and step 160, phase goes from 0 to 160, so f moves on by 1 and phase
// becomes 13. The phase is a member so that this fraction carries into the next block.
void LResampleSink::Process() {
  const int64_t ch = channels, phases = filter.phases, step = filter.step;
  int64_t f = 0, produced = 0;
  while (f < held - kSinkTaps) {
    const float* h = filter.coefficients + phase * kSinkTaps;
    const float* x = input + f * ch;
    float* out = output + produced * ch;
    for (int64_t c = 0; c < ch; ++c) {
      float sum = 0.0f;
      for (int32_t t = 0; t < kSinkTaps; ++t) sum += x[t * ch + c] * h[t];
      out[c] = sum;
    }
    // Upsampling can make more than 8192 frames from one input block, so the output is passed on
    // whenever it fills.
    if (++produced == kBlockFrames) {
      wrapped->Write(output, produced);
      produced = 0;
    }
    phase += step;
    f += phase / phases;
    phase %= phases;
  }
  if (produced > 0) wrapped->Write(output, produced);
  // A large step can jump past the input: with 100 frames held, a step of 20 from f = 84 lands on
  // 104, and Append then drops the next 4 frames.
  if (f >= held) {
    skip = f - held;
    held = 0;
  } else {
    // The unread tail starts the next window. It overlaps its destination when f is small, hence
    // memmove.
    std::memmove(input, input + f * ch, static_cast<size_t>((held - f) * ch) * sizeof(float));
    held -= f;
  }
}

void LResampleSink::Append(const float* samples, int64_t frames) {
  const int64_t ch = channels;
  while (frames > 0) {
    int64_t passed = std::min(skip, frames);
    skip -= passed;
    frames -= passed;
    if (samples) samples += passed * ch;
    int64_t n = std::min(frames, kInputFrames - held);
    if (n <= 0) break;
    float* into = input + held * ch;
    if (samples) {
      std::memcpy(into, samples, static_cast<size_t>(n * ch) * sizeof(float));
      samples += n * ch;
    } else {
      std::memset(into, 0, static_cast<size_t>(n * ch) * sizeof(float));
    }
    held += n;
    frames -= n;
    Process();
  }
}

void LResampleSink::Write(const float* buffer, int64_t frames) {
  if (frames <= 0) return;
  framesWritten += frames;
  if (input && output && filter.coefficients) Append(buffer, frames);
}

void LResampleSink::Flush() {
  if (input && output && filter.coefficients) Append(nullptr, kFlushZeros);
}

void LResampleSink::Truncate(int64_t frame) {
  if (!input || !output || !filter.coefficients) return;
  // Sends the filter's tail out before the cut. Restart then clears the history, so frames from
  // before the cut do not blend into those after it.
  Flush();
  framesWritten = frame;
  const int64_t phases = filter.phases, step = filter.step;
  // Computes frame * phases / step in two parts to keep the products small. With 147 phases and
  // step 160, frame 1000 gives 6 * 147 + 147 * 40 / 160 = 918.
  wrapped->Truncate(frame / step * phases + phases * (frame % step) / step);
  Restart();
}

LAudioSinkRef ConvertAudioSinkChannels(const LAudioSinkRef& sink, uint8_t accepted) {
  if (!sink) return FailedSink();
  if (sink->channels == accepted) return sink;
  LSinkChannelMapping mapping = FindSinkMapping(accepted, sink->channels);
  if (!mapping) return FailedSink();
  LAudioSink* adapter = CheckedNew<LChannelAdapterSink>(sink, accepted, mapping);
  return adapter ? LAudioSinkRef(adapter) : FailedSink();
}

void ConvertAudioSinkFormat(int32_t rate, uint8_t channels, LAudioSinkRef* sink) {
  if (!*sink) return;
  // With fewer channels than the sink, the upmixer sits next to the sink. Mono 44100 into stereo
  // 48000 passes the resampler first, then the 1 to 2 adapter.
  if (channels < (*sink)->channels) *sink = ConvertAudioSinkChannels(*sink, channels);
  if (!*sink) return;
  if (rate != (*sink)->sampleRate) {
    if (!IsSupportedSampleRate(rate) || !IsSupportedSampleRate((*sink)->sampleRate)) {
      *sink = FailedSink();
    } else {
      LAudioSink* resampler = CheckedNew<LResampleSink>(*sink, rate);
      *sink = resampler ? LAudioSinkRef(resampler) : FailedSink();
    }
  }
  // With more channels than the sink takes, the downmixer goes on the outside and so runs before
  // the resampler.
  if (*sink && channels != (*sink)->channels) *sink = ConvertAudioSinkChannels(*sink, channels);
}
