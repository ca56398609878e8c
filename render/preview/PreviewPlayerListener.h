// What a preview player tells its owner, on the owner's thread.
#pragma once

#include <cstdint>

// Notice codes the player thread posts (value in the second field).
enum : uint32_t {
  kPlayerNoticePosition = 0,
  kPlayerNotice1 = 1,
  kPlayerNoticePlayStarted = 2,
  kPlayerNoticeStopped = 3,
  kPlayerNoticeDisplayFailed = 4,
  kPlayerNotice5 = 5,
  kPlayerNoticeDuration = 6,
  kPlayerNoticeCatchingUp = 7,
  kPlayerNoticeEndPassed = 8,
  kPlayerNoticeAudioStarted = 9,
  kPlayerNoticeAudioStopped = 10,
  kPlayerNoticeLevels = 11,
  kPlayerNoticeLevelByte = 12,
};

class LPreviewPlayerListener {
 public:
  virtual void OnPosition(int64_t ms) {}
  virtual void OnNotice1(int64_t value) {}
  virtual void OnDisplayFailed() {}
  virtual void OnPlayStarted() {}
  virtual void OnStopped(int64_t ms) {}
  virtual void OnNotice5() {}
  virtual void OnDuration(int64_t ms) {}
  virtual void OnCatchingUp(bool catchingUp) {}
  virtual void OnEndPassed(int64_t start) {}

 protected:
  ~LPreviewPlayerListener() = default;
};

class LPreviewAudioListener {
 public:
  virtual void OnAudioStarted() {}
  virtual void OnAudioStopped() {}
  virtual void OnAudio3() {}
  virtual void OnAudio4() {}
  virtual void OnAudio5() {}
  // Byte count, then one signed byte per channel.
  virtual void OnLevels(const uint8_t* record) {}
  virtual void OnLevelByte(const int8_t* value) {}

 protected:
  ~LPreviewAudioListener() = default;
};
