// The looping-buffer back end (kind 1, "[DirectSound]", the usual output):
// the bookkeeping of one looping buffer of 64 blocks of 30 ms with a write
// cursor kept a margin ahead of the device, a level record per block, and
// the heard position of the block being played, over the PCM's own queue.
// The session volume (SessionVolume.h) is its software gain.
#pragma once

#include <memory>

#include "audio/SessionVolume.h"
#include "audio/SoundBackEnd.h"

inline constexpr int32_t kLoopBufferBlocks = 64;
inline constexpr int32_t kLoopBufferMargin = 8192;      // bytes
inline constexpr int32_t kLoopBufferMarginStep = 4096;  // bytes
inline constexpr int32_t kLoopBufferMaxChannels = 8;

// The block and buffer sizes for a stream: 30 ms of 4-byte samples.
struct LLoopBufferSizes {
  int64_t blockFrames;  // rate × 30 / 1000; 1323 without a stream, 0 for a rate ≤ 0
  int64_t blockSamples;
  int64_t blockBytes;
  int64_t bufferBytes;
};
LLoopBufferSizes LoopBufferSizes(int32_t rate, int32_t channels, bool haveStream);

class LLoopBufferOutput : public LSoundBackEnd {
 public:
  LLoopBufferOutput();
  ~LLoopBufferOutput() override;

  // Binds the session volume on the calling thread.
  void SetDevice(const LSoundDevice& chosen) override;
  bool Open(const LAudioSourceRef& source) override;
  void Prefill() override { WriteBlock(0); }
  void Start() override;
  bool HasRoom() override;
  void WriteBlock(int64_t remaining) override;
  bool WaitForFinishedBlock(LThread* thread) override;
  bool IsStillPlaying() override;
  int64_t GetQueuedFrames() override;
  void Close() override;
  int64_t GetPlayedPosition() override { return heardPosition.load(); }
  int64_t GetEstimatedPosition() override;
  int64_t FramesToRewind() override;
  void Restart(bool refill) override;
  bool PauseOutput() override;
  void RestartOutput() override;
  bool IsActive() override { return pausedAtDevice || pcm; }
  bool IsStopped() override { return !pausedAtDevice && !pcm; }
  void SetPlayPosition(int64_t frame) override;
  bool ReplaceStream(const LAudioSourceRef& source) override;
  void SetVolume(int8_t level) override;

  LAudioSessionVolume* Session() { return session.get(); }

  LLoopBufferSizes sizes{};
  int32_t margin = kLoopBufferMargin;
  bool sixteenBit = false;  // the device refused floats

 private:
  // Wraps streams of more than 8 channels in a converter to 8.
  LAudioSourceRef LimitChannels(const LAudioSourceRef& source);
  int64_t BytesPerFrame() const { return channels * (sixteenBit ? 2 : 4); }
  int64_t QueuedBytes();
  void UpdateHeard();

  std::unique_ptr<LAudioSessionVolume> session;
  float* mirror = nullptr;
  LSoundLevels levelRing[kLoopBufferBlocks];
  int32_t levelRingIndex = 0;
  std::atomic<bool> pausedAtDevice{false};
  bool skipUpdate = false;
  std::atomic<int64_t> heardPosition{0};
  std::atomic<uint64_t> heardTick{0};
  std::atomic<int64_t> nextBoundary{0};  // device frame of the next block boundary
};
