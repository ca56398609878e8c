// LAudioPreviewPlayer: the audio-only player of the waveform view and the
// music preview: a time range, a speed, and a listener that gets the sound
// player's reports in media time. It takes part in the player registry, so
// starting any player stops it (on the interface thread).
#pragma once

#include <cstdint>
#include <memory>

#include "audio/ScrubPlayer.h"
#include "audio/SoundPlayer.h"
#include "base/threads/QueuedSignal.h"
#include "render/preview/PlayerRegistry.h"

class LAudioPreviewPlayer : public LStoppable, private LTQN, private LSoundPlayerListener {
 public:
  // On the interface thread.
  LAudioPreviewPlayer();
  ~LAudioPreviewPlayer();

  // start -1: from where the stream stands; end -1: to its end. False
  // without a sound player or when the sound cannot play.
  bool Play(const LAudioSourceRef& stream, int64_t start, int64_t end, bool reportBeforeStart, double speed);
  void SetPosition(int64_t ms);
  // True while the player plays and no scrub runs.
  bool IsPlaying();
  // Scrubbing around a media time (divided by the speed, like Play's).
  void StartScrub(const LAudioSourceRef& stream, int64_t ms);
  void MoveScrub(int64_t ms);
  bool SendAudioControl(int32_t code, void* data);
  // Asks for the stop on the thread that made the player.
  void Stop() override;
  void Close();

  LSoundPlayerListener* listener = nullptr;  // borrowed
  LSoundPlayer* Sound() { return sound.get(); }

 private:
  void OnQueuedNotify() override;
  void OnStarted(int64_t c) override;
  void OnStopped(int64_t c) override;
  void OnPaused(int64_t c) override;
  void OnPosition(const int64_t* ms, int64_t c) override;
  void OnLevels(const LSoundLevels* levels, int64_t c) override;
  void OnVolumeChanged(const int8_t* level) override;

  std::unique_ptr<LSoundPlayer> sound;
  LSoundPlayerListener* soundOwnListener = nullptr;
  int64_t start = -1;
  int64_t end = -1;
  bool reportBeforeStart = false;
  double speed = 1.0;
  std::unique_ptr<LScrubPlayer> scrub;
};
