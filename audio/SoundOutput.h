// LSoundOutput: the part of the sound player that owns the three output
// back ends (block queue, looping buffer, ring with a render thread) and
// answers for the one the device descriptor's kind makes active.
#pragma once

#include "audio/BlockQueueOutput.h"
#include "audio/LoopBufferOutput.h"
#include "audio/RenderRingOutput.h"

// The player volume callers give SetVolume: "Player"/"Volume", default 0,
// clamped to -127..127 with values below -126 becoming -127.
int8_t ReadPlayerVolumeSetting();

class LSoundOutput {
 public:
  // Stores the kind and hands the descriptor to that back end. Callers
  // stop the player first.
  void SetDevice(const LSoundDevice& device);
  // Level in whole decibels: 0 unchanged, -127 silent; mapped by the active
  // back end into its software gain.
  void SetVolume(const int8_t* level);
  // The active back end; null for no device.
  LSoundBackEnd* Active();
  bool IsStopped();
  bool HasError();
  bool IsStillPlaying();
  int64_t GetQueuedFrames();
  int64_t GetEstimatedPosition();
  // The active stream's rate (44100 without one); 0 for no device.
  int32_t GetSampleRate();
  void RestartOutput();
  bool IsActive();
  void SetPlayPosition(int64_t frame);

  int32_t kind = kSoundDeviceBlockQueue;
  LBlockQueueOutput blockQueue;
  LLoopBufferOutput loopBuffer;
  LRenderRingOutput renderRing;
  // Receives session volume changes of a looping-buffer device.
  LSessionVolumeListener* volumeListener = nullptr;
  int8_t volume = 0;
};
