/*
 * Changes a stream's channel count while it is being read. LChannelConvertEffect decides whether a
 * converter is needed and otherwise hands the input on. LChannelConvertSource picks one mapping
 * function when it is built; its Read then pulls the input into a buffer of its own and lets the
 * mapping write the caller's. Frames map one to one, so positions need no conversion.
 */
#include "audio/ChannelConvertSource.h"

#include <algorithm>
#include <cstring>

#include "audio/AudioStream.h"
#include "base/containers/CheckedAlloc.h"

namespace {

constexpr int64_t kBlockFrames = 8192;
constexpr float k = kMinus3Decibels;

// Each mapping writes the per-frame formula of its layout pair; inputs are
// c0, c1, ... in their interleaved order.
void MonoFromStereo(const float* in, float* out, int64_t frames, int32_t, int32_t) {
  for (int64_t i = 0; i < frames; ++i) out[i] = in[2 * i] + in[2 * i + 1];
}

void MonoFrom51(const float* in, float* out, int64_t frames, int32_t, int32_t) {
  for (int64_t i = 0; i < frames; ++i) {
    const float* c = in + 6 * i;
    // This is the average of the two outputs of StereoFrom51: c[2] is in both at weight k and so
    // keeps it, while the rest is halved. MonoFrom71 relates to StereoFrom71 in the same way, so a
    // changed weight belongs in both functions of a pair.
    out[i] = 0.5f * (c[0] + c[1] + c[3] + k * (c[4] + c[5])) + k * c[2];
  }
}

void MonoFrom71(const float* in, float* out, int64_t frames, int32_t, int32_t) {
  for (int64_t i = 0; i < frames; ++i) {
    const float* c = in + 8 * i;
    out[i] = 0.5f * (c[0] + c[1] + c[3] + 0.5f * (c[6] + c[7]) + k * (c[4] + c[5])) + k * c[2];
  }
}

void MonoFromAny(const float* in, float* out, int64_t frames, int32_t from, int32_t) {
  for (int64_t i = 0; i < frames; ++i) {
    float sum = 0.0f;
    for (int32_t c = 0; c < from; ++c) sum += in[i * from + c];
    out[i] = sum;
  }
}

void StereoFromMono(const float* in, float* out, int64_t frames, int32_t, int32_t) {
  for (int64_t i = 0; i < frames; ++i) out[2 * i] = out[2 * i + 1] = in[i];
}

void StereoFromQuad(const float* in, float* out, int64_t frames, int32_t, int32_t) {
  for (int64_t i = 0; i < frames; ++i) {
    const float* c = in + 4 * i;
    // Even inputs go to the first output and odd ones to the second, at half weight, so two
    // full-scale inputs still give full scale.
    out[2 * i] = 0.5f * (c[0] + c[2]);
    out[2 * i + 1] = 0.5f * (c[1] + c[3]);
  }
}

void StereoFrom51(const float* in, float* out, int64_t frames, int32_t, int32_t) {
  for (int64_t i = 0; i < frames; ++i) {
    const float* c = in + 6 * i;
    out[2 * i] = c[0] + k * (c[2] + c[4]) + 0.5f * c[3];
    out[2 * i + 1] = c[1] + k * (c[2] + c[5]) + 0.5f * c[3];
  }
}

void StereoFrom71(const float* in, float* out, int64_t frames, int32_t, int32_t) {
  for (int64_t i = 0; i < frames; ++i) {
    const float* c = in + 8 * i;
    out[2 * i] = c[0] + k * (c[2] + c[4]) + 0.5f * (c[3] + c[6]);
    out[2 * i + 1] = c[1] + k * (c[2] + c[5]) + 0.5f * (c[3] + c[7]);
  }
}

void SixFrom71(const float* in, float* out, int64_t frames, int32_t, int32_t) {
  for (int64_t i = 0; i < frames; ++i) {
    const float* c = in + 8 * i;
    float* o = out + 6 * i;
    o[0] = c[0];
    o[1] = c[1];
    o[2] = c[2];
    o[3] = c[3];
    // The last two pairs are folded into one, c[4] with c[6] and c[5] with c[7]; 0.5 in both
    // inputs gives about 0.708.
    o[4] = k * (c[4] + c[6]);
    o[5] = k * (c[5] + c[7]);
  }
}

// Output channel i is input channel i mod from: every upmix and the
// remaining downmixes (which keep the first channels).
void ChannelCycle(const float* in, float* out, int64_t frames, int32_t from, int32_t to) {
  for (int64_t i = 0; i < frames; ++i) {
    // Two channels into six repeat as 0 1 0 1 0 1, six into four keep 0 to 3, and equal counts are
    // a plain copy. from must not be 0, or the remainder divides by zero.
    for (int32_t c = 0; c < to; ++c) out[i * to + c] = in[i * from + c % from];
  }
}

}  // namespace

LChannelMapping GetChannelMapping(uint8_t from, uint8_t to) {
  if (to == 1) {
    switch (from) {
      case 2: return &MonoFromStereo;
      case 6: return &MonoFrom51;
      case 8: return &MonoFrom71;
      default: return &MonoFromAny;
    }
  }
  if (to == 2) {
    switch (from) {
      case 1: return &StereoFromMono;
      case 4: return &StereoFromQuad;
      case 6: return &StereoFrom51;
      case 8: return &StereoFrom71;
      default: break;
    }
  }
  if (from == 8 && to == 6) return &SixFrom71;
  return &ChannelCycle;
}

LChannelConvertSource::LChannelConvertSource(const LAudioSourceRef& input, uint8_t targetChannels)
    : LAudioFilterSource(input), inputChannels(input ? input->channels : 1) {
  channels = targetChannels;
  if (targetChannels == 0) {
    channels = 1;
    state = kAudioStateFormatDefaulted;
  }
  // Left before a mapping is chosen, as none can work on zero channels; Read then goes by the
  // state and writes silence.
  if (inputChannels == 0) {
    state = kAudioStateNoChannels;
    return;
  }
  // Uses channels rather than targetChannels, since a 0 has become 1 above.
  mapping = GetChannelMapping(inputChannels, channels);
  readBuffer = static_cast<float*>(CheckedMalloc(static_cast<uint64_t>(kBlockFrames) * inputChannels * sizeof(float)));
  if (!readBuffer) state = kAudioStateOutOfMemory;
}

LChannelConvertSource::~LChannelConvertSource() { CheckedFree(readBuffer); }

void LChannelConvertSource::Read(float* buffer, int64_t frames) {
  if (!buffer || frames <= 0) return;
  if (state != kAudioStateUsable || !readBuffer) {
    std::memset(buffer, 0, static_cast<size_t>(frames) * channels * sizeof(float));
    return;
  }
  for (int64_t done = 0; done < frames;) {
    // 20000 frames take passes of 8192, 8192 and 3616. The read buffer is refilled from its start
    // each time, while the output moves on by done * channels.
    int64_t n = std::min(frames - done, kBlockFrames);
    source->Read(readBuffer, n);
    mapping(readBuffer, buffer + done * channels, n, inputChannels, channels);
    done += n;
  }
}

void LChannelConvertEffect::CreateProcessor(LAudioSourceRef* out, const LAudioSourceRef& source) {
  if (!source) {
    *out = LAudioSourceRef(GetSilentAudioSource());
    return;
  }
  // An unusable input is handed on as it is, so its own state code stays visible to the consumer.
  if (source->state != kAudioStateUsable || source->channels == 0 || targetChannels == 0 ||
      source->channels == targetChannels) {
    *out = source;
    return;
  }
  *out = LAudioSourceRef(CheckedNew<LChannelConvertSource>(source, targetChannels));
}
