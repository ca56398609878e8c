// The channel-routing mixer: any number of inputs mixed into one stream of
// a chosen rate and channel count, each input channel routed to any output
// channels with a gain in whole decibels per route. Capture adds and
// replaces inputs while the mixer runs; the input list is shared and locked.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "base/media/AudioSource.h"

struct LMixerInput {
  LMixerInput(const LAudioSourceRef& stream, int32_t id);
  int8_t gain[256][256] = {};   // dB of the route [input channel][output channel]
  std::vector<int32_t> routes[256];  // output channels of each input channel
  uint8_t flag = 0;
  int32_t id;
  LAudioSourceRef stream;
};

class LMixerInputList {
 public:
  // Replaces the stream of every input with this id, or adds a new input at
  // the head.
  void AddInput(const LAudioSourceRef& stream, int32_t id);
  void SetFirstInputStream(const LAudioSourceRef& stream);
  // Appends a route once; refused when 256 are there or the channel is negative.
  void AddRoute(int32_t id, int32_t inputChannel, int32_t outputChannel);
  // A copy of the inputs with their streams counted, taken under the lock:
  // a stream replaced meanwhile stays alive until the copy goes.
  std::vector<std::pair<LMixerInput*, LAudioSourceRef>> Snapshot();

  std::mutex lock;
  std::vector<LMixerInput*> inputs;  // newest first; owned
  ~LMixerInputList();
};

class LRoutingMixerSource : public LAudioSource {
 public:
  // mode: the caller's byte choosing the length rule (set: live mixing).
  LRoutingMixerSource(LMixerInputList* list, int32_t rate, uint8_t channelCount, const uint8_t* mode);
  void Read(float* buffer, int64_t frames) override;
  int64_t GetPosition() override;
  int64_t GetLength() override;
  void Seek(int64_t frame) override;
  bool Control(int32_t request, void* data, int64_t extra) override;
  bool IsLive() override;
  void Wait(int32_t milliseconds) override;

  // Frames × channels of one input per read.
  static constexpr int64_t kScratchSamples = 2097152;

 private:
  LMixerInputList* list;
  const uint8_t* mode;
  std::vector<float> scratch;
};
