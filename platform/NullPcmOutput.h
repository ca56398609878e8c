// The clocked null output: takes samples and plays them in real time
// against the monotonic clock (nothing is heard), so players pace exactly as
// on a sound card where there is none, as on build machines.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "platform/PcmOutput.h"

// What a null device records for whoever watches it (tests); it may outlive
// the device. Times are monotonic nanoseconds.
struct LNullPcmLog {
  std::atomic<int64_t> framesWritten{0};
  std::atomic<int64_t> firstStartNs{-1};   // the first frame began playing
  std::atomic<int64_t> drainedAtNs{-1};    // when the last written frame ends (device time)
  std::atomic<int64_t> underrunNs{0};      // time the device ran dry before more came
  std::atomic<int32_t> underruns{0};
  std::atomic<int64_t> pausedNs{0};        // time held by SetPaused
};

class LNullPcmOutput : public LPcmOutput {
 public:
  // The clock: nanoseconds of a monotonic clock; null takes the system's.
  using ClockFunction = int64_t (*)();
  explicit LNullPcmOutput(LNullPcmLog* log = nullptr, ClockFunction clock = nullptr);

  int32_t Configure(LPcmConfig* config) override;
  int64_t Write(const void* data, int64_t frames) override;
  int64_t Delay() override;
  int64_t Available() override;
  bool SetPaused(bool paused) override;
  bool Drop() override;
  bool WaitForRoom(int64_t frames, uint32_t ms) override;
  int64_t Rewind(int64_t frames) override;
  void GetNativeFormat(int32_t* rate, int32_t* channels) override {
    *rate = 0;
    *channels = 0;
  }
  bool IsNullDevice() const override { return true; }

  static int64_t MonotonicNs();

 private:
  // Frames heard by now (at most those written); the caller holds the lock.
  int64_t PlayedAt(int64_t now) const;
  int64_t NanosecondsOf(int64_t frames) const;

  std::mutex lock;  // feeder, done handler and render thread all ask

  LNullPcmLog* log;
  ClockFunction clock;
  LPcmConfig config;
  int64_t written = 0;
  bool running = false;
  int64_t startNs = 0;   // device time of frame 0 (moved on by pauses and underruns)
  bool paused = false;
  int64_t pausedAtNs = 0;
};
