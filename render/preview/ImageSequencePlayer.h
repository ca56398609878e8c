// LImageSequencePlayer: previews a sequence of still images at a chosen rate
// with optional sound, for the image sequence import. No command queue: the
// owner installs the source, the sink and the stream and calls play, seek
// and stop directly; one thread hands each frame over when it is due, timed
// by the sound's played position when sound plays, else by the clock.
#pragma once

#include <atomic>
#include <cstdint>

#include "audio/SoundPlayer.h"
#include "render/preview/FramePumpThread.h"
#include "render/preview/PlayerClock.h"

class LImageSequencePlayer : public LFramePumpThread {
 public:
  LImageSequencePlayer();
  ~LImageSequencePlayer() override;

  void Play(int64_t ms);
  void Resume();
  // While stopped, shows exactly the one frame and returns once it is shown.
  void Seek(int64_t ms);
  void Stop();

  // Borrowed; null puts the system clock back.
  void SetClock(LPlayerClock* c) { clock = c ? c : SystemPlayerClock(); }
  // False once the thread has ended the play, before it posts the notice
  // that says so.
  bool IsPlaying() const { return playing.load(); }

  LSoundPlayer sound;
  LAudioSourceRef stream{LAudioSourceRef(GetSilentAudioSource())};
  int64_t streamStart = 0;  // the media time at which the stream's frame 0 plays
  bool freeRun = false;     // time from the clock even with sound
  bool useSoundClock = true;
  int64_t timeOffset = 0;   // subtracted from frame times when judging them due

 private:
  void Run() override;
  bool HasSound() const;
  void SeekStream(int64_t ms);

  bool seeking = false;
  bool oneShot = false;
  std::atomic<bool> playing{false};
  LVideoFrame frame;
  LPlayerClock* clock = SystemPlayerClock();
};
