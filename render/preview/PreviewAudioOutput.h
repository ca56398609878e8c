// LPreviewAudioOutput: the sound player inside every preview player. The
// player thread only stores the stream to start and posts a request; the
// start, the stop and the release run on the interface thread, which owns
// the sound player and its device.
#pragma once

#include <cstdint>
#include <mutex>

#include "audio/ScrubPlayer.h"
#include "audio/SoundPlayer.h"
#include "platform/MessageQueue.h"

class LProgressSink;

// The private messages of the output's window.
inline constexpr uint32_t kPreviewAudioStart = 0x84B0;
inline constexpr uint32_t kPreviewAudioStop = 0x84B1;
inline constexpr uint32_t kPreviewAudioRelease = 0x84B2;

// Posts a message, trying again (with a yield) while the post fails, but
// never once the target is gone or the waiting thread has been cancelled;
// false when it was not posted.
bool PostMessageRetrying(PlatformTarget target, uint32_t message, uint64_t wparam, int64_t lparam,
                         LProgressSink* cancel);

// Reads "PlayDevice" of "Settings", stops the player and selects the
// device, which is also returned.
LSoundDevice SelectPreviewSoundDevice(LSoundPlayer& player);
// Reads "Player"/"Volume" into the output's volume.
void ApplyPlayerVolume(LSoundPlayer& player);
// An audio control request to what the sound player plays, the output held
// around it so the device thread never reads the stream mid-change; a taken
// request drops the buffered sound so the change is heard at once.
bool SendHeldAudioControl(LSoundPlayer& player, int32_t code, void* data);
// The stream frame of a millisecond time at the rate (0 for a rate below 1).
int64_t FrameOfMs(int64_t ms, int32_t rate);

class LPreviewAudioOutput : public LSoundPlayer {
 public:
  LPreviewAudioOutput() = default;
  ~LPreviewAudioOutput() override;

  // On the interface thread: the window the requests go to.
  bool CreateWindow();
  void DestroyWindow();
  PlatformTarget Window() const { return window; }

  // Player thread: remembers the stream and the media time to start it at,
  // then asks the interface thread to start it.
  void StartAudio(const LAudioSourceRef& stream, int64_t ms, LProgressSink* cancel);
  // Player thread: asks for a stop (kPreviewAudioStop) or for the stored
  // stream to be let go (kPreviewAudioRelease).
  void Request(uint32_t message, LProgressSink* cancel);

  // The window's handler (interface thread).
  void OnMessage(uint32_t message);

  // Interface thread: scrubbing on this output's own player, around the
  // media time (at the stream's rate, 44100 without one).
  void StartScrub(const LAudioSourceRef& stream, int64_t ms);
  void MoveScrub(int64_t ms);
  LScrubPlayer scrub{this};

  // The device last selected.
  LSoundDevice device;

 private:
  static int64_t WindowProc(PlatformTarget target, uint32_t message, uint64_t wparam, int64_t lparam,
                            void* context);

  PlatformTarget window = 0;
  std::mutex lock;
  LAudioSourceRef stored{LAudioSourceRef(GetSilentAudioSource())};
  int64_t startMs = 0;
  bool startPending = false;
};
