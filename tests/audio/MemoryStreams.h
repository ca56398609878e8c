// Test streams and sinks over samples in memory: a source whose samples a
// function gives (with a position, a length, an optional live flag and a
// log of the requests it saw) and a sink that keeps what is written.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "base/media/AudioSink.h"
#include "base/media/AudioSource.h"

class LFunctionSource : public LAudioSource {
 public:
  // value(frame, channel) for frames 0 .. frames - 1; zeros outside.
  LFunctionSource(int32_t rate, uint8_t channelCount, int64_t frames, std::function<float(int64_t, int)> value)
      : frames(frames), value(std::move(value)) {
    sampleRate = rate;
    channels = channelCount;
  }
  void Read(float* buffer, int64_t n) override {
    reads.push_back(n);
    for (int64_t i = 0; i < n; ++i) {
      int64_t f = position + i;
      for (int c = 0; c < channels; ++c) buffer[i * channels + c] = f >= 0 && f < frames ? value(f, c) : 0.0f;
    }
    position += n;
  }
  int64_t GetPosition() override { return position; }
  int64_t GetLength() override { return frames; }
  void Seek(int64_t frame) override {
    seeks.push_back(frame);
    position = frame;
  }
  bool IsLive() override { return live; }
  bool Control(int32_t code, void* data, int64_t) override {
    controls.push_back(code);
    return false;
  }

  int64_t position = 0;
  int64_t frames;
  bool live = false;
  std::function<float(int64_t, int)> value;
  std::vector<int64_t> reads, seeks;
  std::vector<int32_t> controls;
};

// A stream of the given samples, interleaved.
inline LFunctionSource* MakeSampleSource(int32_t rate, uint8_t channels, std::vector<float> samples) {
  int64_t frames = static_cast<int64_t>(samples.size()) / channels;
  return new LFunctionSource(rate, channels, frames,
                             [samples = std::move(samples), channels](int64_t f, int c) {
                               return samples[static_cast<size_t>(f * channels + c)];
                             });
}

class LMemorySink : public LAudioSink {
 public:
  LMemorySink(int32_t rate, uint8_t channelCount) {
    sampleRate = rate;
    channels = channelCount;
  }
  void Write(const float* buffer, int64_t frames) override {
    writes.push_back(frames);
    samples.insert(samples.end(), buffer, buffer + frames * channels);
    framesWritten += frames;
  }
  void Truncate(int64_t frame) override {
    truncations.push_back(frame);
    if (frame < framesWritten) samples.resize(static_cast<size_t>(frame * channels));
    framesWritten = frame;
  }
  std::vector<float> samples;
  std::vector<int64_t> writes, truncations;
};

// Reads frames in pieces of at most `piece` frames.
inline std::vector<float> ReadAll(LAudioSource* stream, int64_t frames, int64_t piece = 4096) {
  std::vector<float> out(static_cast<size_t>(frames) * stream->channels);
  for (int64_t done = 0; done < frames;) {
    int64_t n = std::min(piece, frames - done);
    stream->Read(out.data() + done * stream->channels, n);
    done += n;
  }
  return out;
}
