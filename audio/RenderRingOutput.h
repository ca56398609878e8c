// The ring back end (kind 3, "[CoreAudio]"): the feeder pushes blocks of
// 2048 frames into a 5-second ring, and the back end's own render thread
// moves what the device can take from the ring into the PCM (a device
// buffer of 50 ms). The device's preferred format decides the channels, and
// a refused rate makes the player resample to the device's rate.
#pragma once

#include "audio/SampleRing.h"
#include "audio/SoundBackEnd.h"
#include "base/threads/Thread.h"

inline constexpr int32_t kRingBlockFrames = 2048;
inline constexpr int32_t kRingSeconds = 5;

class LRenderRingOutput : public LSoundBackEnd {
 public:
  LRenderRingOutput();
  ~LRenderRingOutput() override;

  bool Open(const LAudioSourceRef& source) override;
  void Prefill() override;
  void Start() override;
  bool HasRoom() override;
  void WriteBlock(int64_t remaining) override;
  bool WaitForFinishedBlock(LThread* thread) override;
  bool IsStillPlaying() override;
  int64_t GetQueuedFrames() override;
  void Close() override;
  // As the feeder last worked it out (it alone reads the stream).
  int64_t GetPlayedPosition() override { return playedPosition.load(); }
  int64_t GetEstimatedPosition() override { return playedPosition.load(); }
  // Stops the render thread and returns the ring's content beyond one
  // device buffer, in frames.
  int64_t FramesToRewind() override;
  // Drops the ring beyond one device buffer, refills, renders again.
  void Restart(bool refill) override;
  bool PauseOutput() override { return false; }
  void RestartOutput() override;
  bool IsActive() override;
  bool IsStopped() override { return !IsActive(); }
  void SetPlayPosition(int64_t frame) override;
  bool ReplaceStream(const LAudioSourceRef& source) override;
  void SetVolume(int8_t level) override;

  int64_t UpdatePlayedPosition();
  int64_t RingCapacity() { return ring.capacity; }
  int64_t RingContent();
  int64_t Reserve() const { return reserve; }
  int32_t DeviceBufferFrames() const { return config.bufferFrames; }

 private:
  class LRenderThread : public LThread {
   public:
    explicit LRenderThread(LRenderRingOutput* owner) : owner(owner) { SetName("LSoundPlayer render"); }
    ~LRenderThread() override { StopAndWait(); }
    void Run() override { owner->RenderLoop(this); }
    LRenderRingOutput* owner;
  };
  void RenderLoop(LThread* thread);
  // Moves what the device takes from the ring; the caller holds the ring lock.
  void FillDevice();
  // Pushes one block of at most 2048 frames of the stream.
  void PushBlock(int64_t frames);
  LAudioSourceRef FitToDevice(const LAudioSourceRef& source);
  void FreeBuffers();

  LSampleRing ring;
  LRenderThread render{this};
  float* blockScratch = nullptr;
  float* deviceScratch = nullptr;
  int64_t reserve = 0;
  int32_t nativeRate = 0;
  int32_t nativeChannels = 0;
  PlatformHandle doneEvent = nullptr;     // the done handler's own event
  PlatformHandle startedEvent = nullptr;  // signalled by the render thread
  std::atomic<int64_t> playedPosition{0};
};
