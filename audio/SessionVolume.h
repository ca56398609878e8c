// LAudioSessionVolume: the volume of the player's audio session, kept as our
// own software gain (0.0 to 1.0) that the looping-buffer back end applies.
// Changes, from any thread, reach a listener on the thread that made the
// object as one level byte, -127 (silent) to 0 (full).
#pragma once

#include <atomic>
#include <cstdint>

#include "audio/SoundDevice.h"
#include "platform/MessageQueue.h"

class LSessionVolumeListener {
 public:
  virtual ~LSessionVolumeListener() = default;
  virtual void OnSessionVolume(int8_t level) = 0;
};

// trunc(-127 + 127 v), at most 127, below -126 becoming -127.
int8_t SessionVolumeToLevel(float volume);

class LAudioSessionVolume {
 public:
  // Binds to the device's session; the hand-back target lives on the
  // calling thread.
  explicit LAudioSessionVolume(const LSoundDevice& device);
  ~LAudioSessionVolume();
  LAudioSessionVolume(const LAudioSessionVolume&) = delete;
  LAudioSessionVolume& operator=(const LAudioSessionVolume&) = delete;

  // Sets the session volume (clamped to 0..1) and posts it when it changed.
  void SetMasterVolume(float volume);
  float GetMasterVolume() const { return volume.load(); }
  // Called on the owning thread; null stops the calls.
  void SetListener(LSessionVolumeListener* listener) { this->listener = listener; }

 private:
  static int64_t Deliver(PlatformTarget target, uint32_t message, uint64_t wparam, int64_t lparam, void* context);

  std::atomic<float> volume{1.0f};
  std::atomic<LSessionVolumeListener*> listener{nullptr};
  PlatformTarget window = 0;
};
