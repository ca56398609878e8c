/*
 * Turns a software gain into a level byte and carries it to the listener through a posted message.
 * SetMasterVolume clamps, stores and posts only a changed value. Deliver then restores the byte's
 * sign and calls the listener registered at that moment, so gain 0.5 goes out as 193 and arrives
 * as -63.
 */
#include "audio/SessionVolume.h"

#include <cmath>

namespace {
constexpr uint32_t kSessionVolumeMessage = kMessageUser + 1;

int8_t LimitLevel(int32_t b) {
  if (b > 127) b = 127;
  if (b < -126) b = -127;
  return static_cast<int8_t>(b);
}
}  // namespace

int8_t SessionVolumeToLevel(float volume) {
  return LimitLevel(static_cast<int32_t>(std::trunc(-127.0f + 127.0f * volume)));
}

LAudioSessionVolume::LAudioSessionVolume(const LSoundDevice& device) {
  window = PlatformCreateTarget(&LAudioSessionVolume::Deliver, this);
}

LAudioSessionVolume::~LAudioSessionVolume() {
  if (window) PlatformDestroyTarget(window);
}

void LAudioSessionVolume::SetMasterVolume(float v) {
  // Written as a negated test so that NaN becomes 0 too.
  if (!(v >= 0.0f)) v = 0.0f;
  if (v > 1.0f) v = 1.0f;
  // Only a change is news to the listener.
  if (volume.exchange(v) == v) return;
  int8_t level = SessionVolumeToLevel(v);
  if (window) PlatformPostMessage(window, kSessionVolumeMessage, static_cast<uint8_t>(level), 0);
}

int64_t LAudioSessionVolume::Deliver(PlatformTarget, uint32_t message, uint64_t wparam, int64_t, void* context) {
  auto* self = static_cast<LAudioSessionVolume*>(context);
  if (message != kSessionVolumeMessage || !self) return 0;
  int8_t level = LimitLevel(static_cast<int8_t>(wparam & 0xFF));
  if (LSessionVolumeListener* l = self->listener.load()) l->OnSessionVolume(level);
  return 0;
}
