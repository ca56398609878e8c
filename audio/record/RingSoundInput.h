// LRingSoundInput: the described input of a recorder (the "[CoreAudio] ..."
// entries and "Record Streaming Audio", the default output's monitor). A
// capture thread, "LSoundRecLLWCA capture", reads the device in float and
// pushes into a 4-second ring; the recorder thread pops blocks of up to
// 8192 frames.
#pragma once

#include <atomic>
#include <cstdint>

#include "audio/SampleRing.h"
#include "audio/SoundDevice.h"
#include "base/media/AudioSink.h"
#include "base/threads/Thread.h"

class LPcmInput;

class LRingSoundInput : public LThread {
 public:
  LRingSoundInput();
  ~LRingSoundInput() override;

  // Copies the entry and finds its PCM; error 5 when there is none (a
  // monitor for "Record Streaming Audio" included), else 0.
  void SetDevice(const LSoundInputDevice& chosen);
  // Opens the device at the sink's format, else at its own, and adapts the
  // sink to what it took; makes the ring and the scratch. False with error
  // 2 (sink without channels), 5 (no device), 1 (no format) or 6.
  bool Open(LAudioSinkRef* sink);
  // The rate the device captures at once opened, else its preferred one,
  // else the default.
  int32_t GetCaptureRate(int32_t defaultRate);
  // Empties the ring, clears the counters, starts the device and the
  // capture thread.
  bool StartCapture();
  // Stops the capture thread (without limit) and the device.
  void StopCapture();
  // Pops up to 8192 frames into buffer (framesRead says how many). An empty
  // ring is waited for up to dataWaitMs: then a loopback gives true with 0
  // frames (an output that plays nothing sends nothing), any other input
  // error 7. False on an error or when the reader is told to stop.
  bool ReadBlock(LThread* reader, float* buffer);
  // After StopCapture: what the ring still holds, up to 8192 frames.
  int64_t Drain(float* buffer);
  void Close();

  LSoundInputDevice device;
  std::atomic<int32_t> error{5};
  bool loopback = false;
  int32_t channels = 0;
  int32_t rate = 0;
  int64_t framesRead = 0;
  std::atomic<int64_t> droppedFrames{0};
  std::atomic<uint32_t> dataWaitMs{3000};
  // Blocks a silent loopback delivered empty after its wait.
  std::atomic<int64_t> emptyBlocks{0};
  LSampleRing ring;

 private:
  void Run() override;
  // Into the ring, waiting for room only for a device that waits for its
  // reader; false when told to stop meanwhile.
  bool Push(const float* samples, int64_t frames);

  std::string pcmName;
  LPcmInput* pcm = nullptr;
  float* scratch = nullptr;
  int64_t periodFrames = 0;
};
