// A programmed capture device for the recorder tests: value(frame, channel)
// for `frames` frames, then it stalls (each read waits its time for a stop
// and gives nothing) or fails. It has no clock: its reader waits for room
// rather than dropping, so every run sees the same frames.
#pragma once

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/PcmInput.h"

struct SyntheticProgram {
  std::function<float(int64_t frame, int channel)> value = [](int64_t, int) { return 0.0f; };
  int64_t frames = 0;
  bool failAtEnd = false;
  std::vector<int32_t> rates;     // the rates it takes; empty: any
  int32_t maxChannels = 8;
  int32_t nativeRate = 48000;
  int32_t nativeChannels = 2;
  int64_t piece = 0;  // at most this many frames per read (0: as asked)
};

// What a test sees of its devices; it outlives them (the recorder closes
// a device on its own thread).
struct SyntheticStatus {
  std::atomic<int> opens{0};
  std::atomic<int> starts{0};
  std::atomic<bool> stalled{false};
  std::atomic<int32_t> rate{0};
  std::atomic<int32_t> channels{0};
};

class SyntheticCapture : public LPcmInput {
 public:
  SyntheticCapture(const SyntheticProgram& program, SyntheticStatus* status) : program(program), status(status) {
    ++status->opens;
  }

  int32_t Configure(LPcmConfig* config) override {
    const auto& r = program.rates;
    if (config->channels < 1 || config->channels > program.maxChannels ||
        (!r.empty() && std::find(r.begin(), r.end(), config->rate) == r.end()))
      return kPcmErrorFormat;
    format = *config;
    status->rate = config->rate;
    status->channels = config->channels;
    return 0;
  }
  bool Start() override {
    ++status->starts;
    return true;
  }
  void Stop() override {
    std::lock_guard<std::mutex> hold(lock);
    stopped = true;
    wake.notify_all();
  }
  int64_t Read(void* data, int64_t frames, uint32_t ms) override {
    if (position >= program.frames) {
      if (program.failAtEnd) return -1;
      // The end is marked before the reader can see nothing came.
      status->stalled = true;
      std::unique_lock<std::mutex> hold(lock);
      wake.wait_for(hold, std::chrono::milliseconds(ms), [&] { return stopped; });
      return 0;
    }
    int64_t n = std::min(frames, program.frames - position);
    if (program.piece > 0) n = std::min(n, program.piece);
    for (int64_t i = 0; i < n; ++i)
      for (int c = 0; c < format.channels; ++c) {
        float v = program.value(position + i, c);
        size_t at = static_cast<size_t>(i * format.channels + c);
        if (format.format == kPcmFormatInt16)
          static_cast<int16_t*>(data)[at] = static_cast<int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f));
        else
          static_cast<float*>(data)[at] = v;
      }
    position += n;
    return n;
  }
  int64_t Overruns() const override { return 0; }
  void GetNativeFormat(int32_t* rate, int32_t* channels) override {
    *rate = program.nativeRate;
    *channels = program.nativeChannels;
  }
  bool WaitsForReader() const override { return true; }

  SyntheticProgram program;
  LPcmConfig format;
  SyntheticStatus* status;
  int64_t position = 0;

 private:
  std::mutex lock;
  std::condition_variable wake;
  bool stopped = false;
};
