// The streams of surround mixing: a channel extractor (one channel of a
// shared input, each extractor keeping its own position), a router (a mono
// source onto one output channel of n), a source panner (a source spread
// over the speakers by its distance to each) and the mixer of several
// streams.
#pragma once

#include <cstdint>
#include <vector>

#include "audio/AudioEffect.h"

// Room for at most this many speakers and sources: the counts travel as
// bytes to the streams, and a damaged text must not make millions of records.
inline constexpr int32_t kSurroundMaxSpeakers = 255;
inline constexpr int32_t kSurroundMaxSources = 127;

struct LSurroundSpeakerPlace {
  double posx = 0.0, posy = 0.0, weight = 1.0;
  uint8_t lfe = 0;
};

// Channel `channel` of input as a mono stream.
class LSurroundChannelExtractor : public LAudioEffect {
 public:
  explicit LSurroundChannelExtractor(int32_t channel) : channel(channel) {}
  void CreateProcessor(LAudioSourceRef* out, const LAudioSourceRef& input) override;
  int32_t channel;
};

// The source's first channel on outputChannel of n channels (1 when n is 0).
class LSurroundChannelRouter : public LAudioEffect {
 public:
  LSurroundChannelRouter(uint8_t outputChannel, uint8_t count) : outputChannel(outputChannel), count(count) {}
  void CreateProcessor(LAudioSourceRef* out, const LAudioSourceRef& input) override;
  uint8_t outputChannel, count;
};

// The source's first channel spread over one channel per speaker.
class LSurroundSourcePanner : public LAudioEffect {
 public:
  LSurroundSourcePanner(double x, double y, std::vector<LSurroundSpeakerPlace> speakers, double spatialWeight)
      : x(x), y(y), speakers(std::move(speakers)), spatialWeight(spatialWeight) {}
  void CreateProcessor(LAudioSourceRef* out, const LAudioSourceRef& input) override;
  // The gain of each speaker: louder the nearer, constant power over the
  // non-LFE speakers; LFE speakers take the source at its weight.
  std::vector<float> Gains() const;
  double x, y;
  std::vector<LSurroundSpeakerPlace> speakers;
  double spatialWeight;
};

// The rate and channels of the first stream, the length of the longest;
// every input is sought to frame 0. The silent stream for an empty list.
void MakeSurroundMixer(LAudioSourceRef* out, const std::vector<LAudioSourceRef>& inputs);
