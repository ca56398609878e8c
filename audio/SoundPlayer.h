// LSoundPlayer: plays one pull stream on one output device and reports to
// its owner (started, position, channel levels, paused, stopped). A feeder
// thread reads blocks of at most 8192 frames through a peak limiter and the
// history tap into the active back end; a done-handler thread waits for
// finished blocks; both hand their notices to the creating thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "audio/PlaybackHistory.h"
#include "audio/SoundOutput.h"
#include "base/threads/QueuedSignal.h"
#include "base/threads/Thread.h"

class LSoundPlayerListener {
 public:
  virtual ~LSoundPlayerListener() = default;
  virtual void OnStarted(int64_t context) {}
  virtual void OnStopped(int64_t context) {}
  virtual void OnPaused(int64_t context) {}
  virtual void OnPosition(const int64_t* milliseconds, int64_t context) {}
  virtual void OnLevels(const LSoundLevels* levels, int64_t context) {}
  virtual void OnVolumeChanged(const int8_t* level) {}
};

// How long Stop and Pause wait for a feeder caught in a stream's read
// before giving up (the feeder then ends by itself, unobserved).
inline constexpr uint32_t kSoundPlayerStopWaitMs = 5000;

class LSoundPlayer : public LThread, private LTQN, private LSessionVolumeListener {
 public:
  LSoundPlayer();
  ~LSoundPlayer() override;

  // Stops, then plays the stream; false (idle, holding the silent stream)
  // when it is missing or unusable, the device is missing or refuses it
  // even after one resample, or the back end fails right after starting.
  bool Play(const LAudioSourceRef& source);
  // False only when the feeder did not end within stopWaitMs
  // (the player then stays as it is; a later Stop tries again).
  bool Stop();
  // The feeder holds at its next block; the device plays what it holds.
  void Pause();
  void Resume();
  // While paused and started: re-renders what the device holds beyond its
  // margin (rewinding the stream) with a crossfade; the frames rewound.
  int64_t Resync(bool refill);

  // Device-level operations.
  void PauseOutput();
  bool ReplaceStream(const LAudioSourceRef& source);
  void ResumeOutput();
  void SeekWhilePlaying(int64_t frame);

  bool IsPaused() const { return paused.load(); }
  bool IsStarted() const { return started; }
  LAudioSourceRef PlayedStream();

  LSoundOutput output;
  LSoundPlayerListener* listener;
  uint32_t stopWaitMs = kSoundPlayerStopWaitMs;  // tests shorten it
  int64_t context = 0;
  LPlaybackHistory history;

 private:
  class LDoneHandlerThread : public LThread {
   public:
    explicit LDoneHandlerThread(LSoundPlayer* player) : player(player) { SetName("LSoundPlayerDoneHandlerThread"); }
    ~LDoneHandlerThread() override { StopAndWait(); }
    void Run() override { player->DoneHandlerLoop(this); }
    LSoundPlayer* player;
  };

  void Run() override;  // the feeder
  void DoneHandlerLoop(LThread* thread);
  void OnQueuedNotify() override;
  void OnSessionVolume(int8_t level) override;
  void PostEnd();
  void Notify();
  // Stops the feeder; false when it is still caught after the bound.
  bool StopFeeder();
  void SetPlayed(const LAudioSourceRef& source);
  void BoostFeeder(bool boost);
  void BoostDoneHandler(bool boost);

  LSoundPlayerListener defaultListener;
  std::mutex playedLock;
  LAudioSourceRef played;
  LDoneHandlerThread doneHandler{this};
  std::atomic<bool> feederBoosted{false};
  std::atomic<bool> doneHandlerBoosted{false};
  std::atomic<int64_t> lowWater{0};
  PlatformHandle blockDone = nullptr;
  PlatformHandle blockWritten = nullptr;
  PlatformHandle feederEnded = nullptr;
  std::atomic<bool> finished{false};
  std::atomic<bool> positionUpdate{false};
  std::atomic<bool> paused{false};
  // The gate the feeder passes once per block: Pause closes it and waits
  // (not without limit) only for the block in hand; the lock guards the
  // flag and is never held across calls or across a block's work.
  std::mutex gateLock;
  std::condition_variable gate;
  bool inBlock = false;  // guarded by gateLock
  bool started = false;
};
