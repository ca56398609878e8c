// Streaming neural voice separation: LSeparationSink cuts the audio written
// into it into STFT frames, gathers chunks of frames, has a mask network
// (through one LMaskWorker per channel, optionally each on its own thread)
// predict a time-frequency mask over each chunk, applies it with the input's
// phases and resynthesises the voice and the background by overlap-add into
// two sinks. The concrete LVoiceSeparator supplies the frame sizes and the
// workers (and with them the network).
#pragma once

#include <atomic>
#include <cstdint>

#include "base/media/AudioSink.h"
#include "base/threads/Thread.h"
#include "gpu/NnFilterSet.h"

class LNeuralNet;
class LProgressSink;

enum LSeparationMode : int32_t {
  kSeparateVoice = 0,
  kSeparateBackground = 1,
  kSeparateBoth = 2,
};

// One channel's mask work over a chunk: the magnitudes of bins x 128 frames
// go to the network tensor by tensor, and its values become the voice and
// background masks.
class LMaskWorker {
 public:
  // Takes the network (null: every run fails). gpuForm: the network's
  // values are mapped from -1..1 as the GPU model gives them.
  LMaskWorker(LNeuralNet* network, bool gpuForm, int32_t bins, int32_t first, int32_t last, int32_t mode);
  ~LMaskWorker();
  LMaskWorker(const LMaskWorker&) = delete;
  LMaskWorker& operator=(const LMaskWorker&) = delete;

  bool IsValid() const { return finished != nullptr; }
  // 0 done, 1 cancelled, 2 failed (no network, no output, no memory);
  // also kept in result. The finished event is set when it returns.
  int32_t Run(LProgressSink* progress);

  // Inputs of the chunk: frames of fftSize complex values (normalised),
  // and the masks (frames of fftSize floats) the run fills.
  const float* real = nullptr;
  const float* imaginary = nullptr;
  float* voiceMask = nullptr;
  float* backgroundMask = nullptr;
  int32_t fftSize = 0;
  int32_t first, last, bins, mode;
  PlatformHandle finished = nullptr;  // manual-reset
  std::atomic<int32_t> result{0};
  double progress = 0.0;

 private:
  LNeuralNet* network;
  bool gpuForm;
  LNnTensor* input = nullptr;  // bins x 128, kept between runs
};

// The concrete separator: frame sizes and workers.
class LVoiceSeparator {
 public:
  LVoiceSeparator() = default;
  virtual ~LVoiceSeparator();
  LVoiceSeparator(const LVoiceSeparator&) = delete;
  LVoiceSeparator& operator=(const LVoiceSeparator&) = delete;

  virtual void GetFrameParameters(int32_t* hop, int32_t* frameLength) = 0;
  // Before each channel's masks are applied; 0 or a failure code.
  virtual int32_t PrepareChannel(int32_t channel);
  // Null when no worker can be made (for example without a model).
  virtual LMaskWorker* CreateMaskWorker(LProgressSink* progress, int32_t bins, int32_t first, int32_t last,
                                        int32_t mode) = 0;

  int32_t channelCount = 1;  // of the separation
  int32_t mode = kSeparateVoice;
};

struct LSeparationConfig {
  LSeparationConfig();
  int32_t sampleRate = 44100;
  int32_t channels = 1;
  bool separateChannels = true;  // else mixed down to one channel first
  bool threaded = false;
  int32_t skip = 0;  // frames per chunk are 128 - skip (0 when above 127)
  LAudioSinkRef voice, background;  // discarding sinks until set
};

class LSeparationSink final : public LAudioSink {
 public:
  // Uses (does not own) the separator, whose channel count and mode it sets.
  LSeparationSink(const LSeparationConfig& config, LProgressSink* progress, LVoiceSeparator* separator);
  // Flushes what is pending, stops the worker threads, releases the sinks.
  ~LSeparationSink() override;

  // Queues and processes frames; a null buffer does nothing. Nothing at all
  // once the sink has failed or was cancelled.
  void Write(const float* buffer, int64_t frames) override;

  // Runs the last chunk over what is pending now (the destructor does it
  // otherwise); the status afterwards.
  int32_t Finish();

  bool failed() const { return failed_; }
  // 0, 1 cancelled, 2 failed.
  int32_t status() const { return status_; }

  struct Impl;

 private:
  void Flush();
  // Queues frames (null: silence); counted frames are the input's own.
  void Feed(const float* buffer, int64_t frames, bool counted);
  Impl* impl = nullptr;
  bool failed_ = false;
  bool finished_ = false;
  int32_t status_ = 0;
};

// The threaded mode's rule: two or more channels, and the processors
// (halved when more than one) at least the channel count.
bool ChooseThreadedSeparation(int32_t channels, uint32_t processors);
