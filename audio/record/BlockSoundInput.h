// LBlockSoundInput: the plain input of a recorder (entry 0 "[Default Sound
// In]" and the hinted capture PCMs by name). The recorder thread reads it
// directly in blocks of 100 ms of 16-bit samples; the device's own buffer
// holds 32 blocks (3.2 s of slack).
#pragma once

#include <atomic>
#include <cstdint>

#include "audio/SoundDevice.h"
#include "base/media/AudioSink.h"

class LPcmInput;
class LThread;

inline constexpr int32_t kBlockInputBuffers = 32;

class LBlockSoundInput {
 public:
  LBlockSoundInput() = default;
  ~LBlockSoundInput();
  LBlockSoundInput(const LBlockSoundInput&) = delete;
  LBlockSoundInput& operator=(const LBlockSoundInput&) = delete;

  // Opens the device at the sink's rate and channels; a device that refuses
  // them is searched for fewer channels and then 44100, 22050, 11025 and
  // 8000 Hz, the sink adapted to what opens. False with error 1 when nothing
  // opens, 5 when the device cannot be opened at all.
  bool Open(LAudioSinkRef* sink);
  void Close();
  bool Start();
  // Stops capturing; what the device holds stays readable for DrainBlock.
  void Stop();
  // One block of blockFrames frames into buffer (blockSamples floats,
  // x / 32767). Waits up to blockWaitMs for the device: then error 7; false
  // too when the device fails (error 6) or the reader is told to stop.
  bool ReadBlock(LThread* reader, float* buffer);
  // What the device still holds, up to one block, without waiting.
  int64_t DrainBlock(float* buffer);

  LSoundInputDevice device;
  std::atomic<int32_t> error{0};
  int32_t channels = 0;
  int64_t blockFrames = 0;
  int64_t blockSamples = 0;
  uint32_t blockWaitMs = 25000;

 private:
  bool TryFormat(int32_t rate, int32_t channelCount);
  void Convert(float* buffer, int64_t frames) const;

  LPcmInput* pcm = nullptr;
  int16_t* raw = nullptr;
};
