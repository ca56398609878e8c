/*
 * Provides the streams behind the surround mix: one takes a single channel out of its input, one
 * spreads a signal over the speakers with a gain for each, and one adds streams together. Audio is
 * pulled: a Read on the mixer reads its inputs in turn, and these read their own sources, in
 * pieces of at most 8192 frames so that scratch buffers stay bounded. The CreateProcessor methods
 * settle the channel or gains once, when the stream is built.
 */
#include "audio/effects/SurroundStreams.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/containers/CheckedAlloc.h"
#include "base/media/AudioFilterSource.h"

namespace {

constexpr int64_t kChunk = 8192;

// Reads the wrapped stream in chunks into a scratch buffer of its layout.
class LChunkedFilter : public LAudioFilterSource {
 public:
  // A source reporting 0 channels counts as mono, so neither the scratch buffer nor the frame
  // stride becomes zero.
  explicit LChunkedFilter(const LAudioSourceRef& input) : LAudioFilterSource(input) {
    inputChannels = source.get() ? std::max<uint8_t>(source->channels, 1) : 1;
    scratch.resize(static_cast<size_t>(kChunk * inputChannels));
  }
  uint8_t inputChannels = 1;
  std::vector<float> scratch;
};

class LExtractorSource : public LChunkedFilter {
 public:
  LExtractorSource(const LAudioSourceRef& input, int32_t channel) : LChunkedFilter(input), channel(channel) {
    channels = 1;
    // From here on the extractor keeps its own position, since others may move the shared input
    // between two reads.
    position = source->GetPosition();
  }
  void Read(float* buffer, int64_t frames) override {
    // Extractors share their input: each puts it where it left off.
    for (int64_t done = 0; done < frames;) {
      int64_t n = std::min(kChunk, frames - done);
      source->Seek(position);
      source->Read(scratch.data(), n);
      // Takes one sample per interleaved frame: for channel 1 of a stereo input, frame 3 is
      // scratch[7]. A channel the input lacks gives silence.
      for (int64_t t = 0; t < n; ++t)
        buffer[done + t] = channel < inputChannels ? scratch[t * inputChannels + channel] : 0.0f;
      position += n;
      done += n;
    }
  }
  int64_t GetPosition() override { return position; }
  void Seek(int64_t frame) override {
    position = frame;
    source->Seek(frame);
  }
  int32_t channel;
  int64_t position = 0;
};

class LGainSpreadSource : public LChunkedFilter {
 public:
  LGainSpreadSource(const LAudioSourceRef& input, std::vector<float> gains) : LChunkedFilter(input), gains(gains) {
    // There is one output channel per gain, so no more than 255 gains may be passed. An empty list
    // gives one silent channel.
    channels = static_cast<uint8_t>(std::max<size_t>(gains.size(), 1));
    float top = 0.0f;
    for (float g : gains) top = std::max(top, std::fabs(g));
    // The bound is raised but not lowered: gains 0.5 and 2 double it, gains 0.5 and 0.7 leave it
    // alone.
    peakBound = source->peakBound * std::max(top, 1.0f);
  }
  void Read(float* buffer, int64_t frames) override {
    for (int64_t done = 0; done < frames;) {
      int64_t n = std::min(kChunk, frames - done);
      source->Read(scratch.data(), n);
      float* out = buffer + done * channels;
      for (int64_t t = 0; t < n; ++t) {
        // Only the first channel of each input frame is spread; further channels are ignored.
        float x = scratch[t * inputChannels];
        for (uint8_t c = 0; c < channels; ++c) out[t * channels + c] = c < gains.size() ? x * gains[c] : 0.0f;
      }
      done += n;
    }
  }
  std::vector<float> gains;
};

class LMixSource : public LAudioSource {
 public:
  // The list must not be empty, because the first input sets rate and layout; MakeSurroundMixer
  // checks this. Peak bounds are summed since the peaks of all inputs may coincide.
  explicit LMixSource(const std::vector<LAudioSourceRef>& list) : inputs(list) {
    sampleRate = inputs[0]->sampleRate;
    channels = inputs[0]->channels;
    peakBound = 0.0f;
    for (auto& in : inputs) {
      in->Seek(0);
      peakBound += in->peakBound;
    }
  }
  void Read(float* buffer, int64_t frames) override {
    std::fill(buffer, buffer + frames * channels, 0.0f);
    for (auto& in : inputs) {
      uint8_t n = std::max<uint8_t>(in->channels, 1);
      // One input is read for the whole request before the next gets its turn. Extractors on a
      // shared input allow this because they seek before each piece.
      for (int64_t done = 0; done < frames;) {
        int64_t count = std::min(kChunk, frames - done);
        scratch.resize(static_cast<size_t>(count * n));
        in->Read(scratch.data(), count);
        // Only channels that both sides have are added: a mono input in a stereo mix reaches
        // channel 0 alone.
        uint8_t shared = std::min(n, channels);
        for (int64_t t = 0; t < count; ++t)
          for (uint8_t c = 0; c < shared; ++c) buffer[(done + t) * channels + c] += scratch[t * n + c];
        done += count;
      }
    }
    position += frames;
  }
  int64_t GetPosition() override { return position; }
  int64_t GetLength() override {
    int64_t longest = 0;
    for (auto& in : inputs) longest = std::max(longest, in->GetLength());
    return longest;
  }
  void Seek(int64_t frame) override {
    position = frame;
    for (auto& in : inputs) in->Seek(frame);
  }
  std::vector<LAudioSourceRef> inputs;
  std::vector<float> scratch;
  int64_t position = 0;
};

template <typename T, typename... A>
void Make(LAudioSourceRef* out, A&&... args) {
  T* stream = CheckedNew<T>(std::forward<A>(args)...);
  *out = LAudioSourceRef(stream);
}

}  // namespace

void LSurroundChannelExtractor::CreateProcessor(LAudioSourceRef* out, const LAudioSourceRef& input) {
  Make<LExtractorSource>(out, input, channel);
}

void LSurroundChannelRouter::CreateProcessor(LAudioSourceRef* out, const LAudioSourceRef& input) {
  std::vector<float> gains(std::max<uint8_t>(count, 1), 0.0f);
  // With 6 speakers and channel 2 the gains are 0, 0, 1, 0, 0, 0. A channel past the last speaker
  // leaves them all 0.
  if (outputChannel < gains.size()) gains[outputChannel] = 1.0f;
  Make<LGainSpreadSource>(out, input, gains);
}

// Gains fall with distance and are then scaled so that their squares sum to 1, which keeps the
// power constant wherever the source is. With weights 1 and spatial weight 0, speakers at
// distances 0 and 1 get 1/0.05 = 20 and 1/1.05 = 0.952, scaled to about 0.999 and 0.048.
std::vector<float> LSurroundSourcePanner::Gains() const {
  std::vector<float> gains(speakers.size(), 0.0f);
  double power = 0.0;
  for (size_t i = 0; i < speakers.size(); ++i) {
    const LSurroundSpeakerPlace& s = speakers[i];
    // Low-frequency speakers have no direction here: they stay out of the power sum and later
    // receive their plain weight.
    if (s.lfe) continue;
    // The 0.05 added to this distance below prevents a division by zero when the source sits on a
    // speaker.
    double d = std::hypot(s.posx - x, s.posy - y);
    // The spatial weight sharpens the focus on the nearest speakers.
    double g = s.weight / std::pow(d + 0.05, 1.0 + std::max(0.0, spatialWeight));
    gains[i] = static_cast<float>(g);
    power += g * g;
  }
  // With no power to share, as when every speaker is a low-frequency one, a scale of 0 avoids
  // dividing by zero.
  double scale = power > 0.0 ? 1.0 / std::sqrt(power) : 0.0;
  for (size_t i = 0; i < speakers.size(); ++i)
    gains[i] = speakers[i].lfe ? static_cast<float>(speakers[i].weight) : static_cast<float>(gains[i] * scale);
  return gains;
}

void LSurroundSourcePanner::CreateProcessor(LAudioSourceRef* out, const LAudioSourceRef& input) {
  Make<LGainSpreadSource>(out, input, Gains());
}

void MakeSurroundMixer(LAudioSourceRef* out, const std::vector<LAudioSourceRef>& inputs) {
  if (inputs.empty()) {
    out->Reset();
    return;
  }
  Make<LMixSource>(out, inputs);
}
