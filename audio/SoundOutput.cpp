/*
 * Routes the player's requests to the back end that Active() picks from the stored kind. All three
 * back ends are members, so choosing a device only changes which one answers. For other kinds
 * Active() is null: commands do nothing, and the queries report a stopped output in error with
 * zero frames, position and rate.
 */
#include "audio/SoundOutput.h"

#include "base/system/SettingsAccess.h"

int8_t ReadPlayerVolumeSetting() {
  int32_t v = ReadSettingInt(u"Player", u"Volume", 0);
  // Clamped while still 32 bits wide: a stored 300 becomes 127, where the bare cast would wrap to
  // 44.
  if (v > 127) v = 127;
  if (v < -126) v = -127;
  return static_cast<int8_t>(v);
}

void LSoundOutput::SetDevice(const LSoundDevice& device) {
  kind = device.kind;
  if (LSoundBackEnd* backEnd = Active()) {
    backEnd->SetDevice(device);
    // The level is kept in this class, even while no back end is active, so a newly chosen one
    // receives it here.
    backEnd->SetVolume(volume);
  }
  if (kind == kSoundDeviceLoopBuffer && loopBuffer.Session()) loopBuffer.Session()->SetListener(volumeListener);
}

void LSoundOutput::SetVolume(const int8_t* level) {
  volume = *level;
  if (LSoundBackEnd* backEnd = Active()) backEnd->SetVolume(volume);
}

LSoundBackEnd* LSoundOutput::Active() {
  switch (kind) {
    case kSoundDeviceBlockQueue:
      return &blockQueue;
    case kSoundDeviceLoopBuffer:
      return &loopBuffer;
    case kSoundDeviceRenderRing:
      return &renderRing;
    default:
      return nullptr;
  }
}

bool LSoundOutput::IsStopped() {
  LSoundBackEnd* b = Active();
  return !b || b->IsStopped();
}

bool LSoundOutput::HasError() {
  LSoundBackEnd* b = Active();
  return !b || b->error.load() != 0;
}

bool LSoundOutput::IsStillPlaying() {
  LSoundBackEnd* b = Active();
  return b && b->IsStillPlaying();
}

int64_t LSoundOutput::GetQueuedFrames() {
  LSoundBackEnd* b = Active();
  return b ? b->GetQueuedFrames() : 0;
}

int64_t LSoundOutput::GetEstimatedPosition() {
  LSoundBackEnd* b = Active();
  return b ? b->GetEstimatedPosition() : 0;
}

int32_t LSoundOutput::GetSampleRate() {
  LSoundBackEnd* b = Active();
  return b ? b->SampleRate() : 0;
}

void LSoundOutput::RestartOutput() {
  if (LSoundBackEnd* b = Active()) b->RestartOutput();
}

bool LSoundOutput::IsActive() {
  LSoundBackEnd* b = Active();
  return b && b->IsActive();
}

void LSoundOutput::SetPlayPosition(int64_t frame) {
  if (LSoundBackEnd* b = Active()) b->SetPlayPosition(frame);
}
