/*
 * Plays one stream at a time through the active back end. The feeder thread (Run) writes blocks of
 * the played stream while the done handler waits for finished blocks and wakes it through
 * blockDone; both set flags and post a message, and OnQueuedNotify turns those flags into listener
 * calls. Play stops the previous stream, opens and prefills the back end, then starts the feeder
 * before the device. The gate lets Pause hold the feeder between blocks, and playedLock guards the
 * stream reference the threads share.
 */
#include "audio/SoundPlayer.h"

#include <algorithm>
#include <chrono>

#include "audio/AudioStream.h"
#include "audio/LimiterSource.h"
#include "audio/ResampleSource.h"
#include "base/media/AudioSourceOps.h"
#include "platform/Event.h"
#include "platform/Thread.h"

namespace {

constexpr int64_t kFeederBlockFrames = 8192;

LAudioSourceRef Silent() { return LAudioSourceRef(GetSilentAudioSource()); }

}  // namespace

LSoundPlayer::LSoundPlayer() : listener(&defaultListener), played(GetSilentAudioSource()) {
  SetName("LSoundPlayer");
  blockDone = PlatformCreateEvent(true, false);
  blockWritten = PlatformCreateEvent(true, false);
  feederEnded = PlatformCreateEvent(true, false);
  output.volumeListener = this;
}

LSoundPlayer::~LSoundPlayer() {
  Stop();
  // A feeder still caught in a read must end before anything goes away.
  StopAndWait();
  doneHandler.StopAndWait();
  // Stop returns before its own Close when the feeder outlasts stopWaitMs, so the back end is
  // closed here, once both threads have ended.
  if (LSoundBackEnd* backEnd = output.Active()) backEnd->Close();
  PlatformCloseHandle(blockDone);
  PlatformCloseHandle(blockWritten);
  PlatformCloseHandle(feederEnded);
}

LAudioSourceRef LSoundPlayer::PlayedStream() {
  std::lock_guard<std::mutex> hold(playedLock);
  return played;
}

void LSoundPlayer::SetPlayed(const LAudioSourceRef& source) {
  std::lock_guard<std::mutex> hold(playedLock);
  played = source;
  history.stream = source;
}

void LSoundPlayer::Notify() { PlatformPostMessage(Window(), kMessageUser, 0, 0); }

// The feeder cannot call Stop, which waits for the feeder itself to end; it sets finished and
// leaves the stopping to OnQueuedNotify.
void LSoundPlayer::PostEnd() {
  finished = true;
  positionUpdate = false;
  Notify();
}

void LSoundPlayer::BoostFeeder(bool boost) {
  if (feederBoosted.exchange(boost) != boost && Handle())
    PlatformSetThreadPriority(Handle(), boost ? kThreadPriorityTimeCritical : kThreadPriorityNormal);
}

void LSoundPlayer::BoostDoneHandler(bool boost) {
  if (doneHandlerBoosted.exchange(boost) != boost && doneHandler.Handle())
    PlatformSetThreadPriority(doneHandler.Handle(), boost ? kThreadPriorityTimeCritical : kThreadPriorityNormal);
}

bool LSoundPlayer::Play(const LAudioSourceRef& source) {
  if (!Stop()) return false;
  if (!source.get() || !IsSourceUsable(source)) return false;
  LAudioSourceRef stream = source;
  if (source->peakBound > kLimit16Bit) {
    LLimiterEffect limiter(kLimit16Bit);
    limiter.CreateProcessor(&stream, source);
  }
  LAudioSourceRef tap = history.MakeTap(stream);
  if (!IsSourceUsable(tap)) return false;
  LSoundBackEnd* backEnd = output.Active();
  if (!backEnd) return false;
  // Stop does not clear a render ring's error, so it is cleared here: the old value could pass for
  // a format refusal below or end the feeder at its first check.
  backEnd->error = 0;
  bool opened = backEnd->Open(tap);
  if (!opened && backEnd->error.load() == kSoundErrorFormat) {
    // One retry at the device's own rate (the stream's when unknown).
    LResampleEffect resample;
    resample.targetRate = backEnd->deviceMixRate > 0 ? backEnd->deviceMixRate : GetSourceSampleRate(tap);
    LAudioSourceRef resampled;
    resample.CreateProcessor(&resampled, tap);
    opened = IsSourceUsable(resampled) && backEnd->Open(resampled);
  }
  if (!opened) {
    SetPlayed(Silent());
    return false;
  }
  backEnd->SetVolume(output.volume);
  SetPlayed(backEnd->CurrentStream());
  lowWater = MillisecondsToSamples(250, output.GetSampleRate());
  backEnd->Prefill();
  // Reset before Start, because the feeder sets finished and feederEnded itself and a later reset
  // could wipe its result.
  PlatformResetEvent(feederEnded);
  finished = false;
  positionUpdate = false;
  if (!Start(kThreadPriorityNormal)) {
    backEnd->Close();
    SetPlayed(Silent());
    return false;
  }
  backEnd->Start();
  if (backEnd->error.load() != 0) {
    Stop();
    return false;
  }
  if (!started) {
    started = true;
    listener->OnStarted(context);
  }
  return true;
}

// True when no feeder is left; callers close the back end or move the stream only then. A paused
// feeder wakes every 50 ms, so it notices a cancel even if the notify came first.
bool LSoundPlayer::StopFeeder() {
  gate.notify_all();
  StopAndWait(stopWaitMs);
  return !Handle() || WaitForExit(0);
}

bool LSoundPlayer::Stop() {
  {
    std::lock_guard<std::mutex> held(gateLock);
    paused = false;
  }
  gate.notify_all();
  if (!StopFeeder()) return false;
  LSoundBackEnd* backEnd = output.Active();
  if (backEnd) backEnd->Close();
  SetPlayed(Silent());
  history.Clear();
  finished = false;
  positionUpdate = false;
  if (started) {
    started = false;
    listener->OnStopped(context);
  }
  if (backEnd && output.kind != kSoundDeviceRenderRing) backEnd->error = 0;
  return true;
}

// A block queue ends its feeder thread and is reset; the other kinds keep the thread, held at the
// gate. The saved position is where ReplaceStream continues.
void LSoundPlayer::Pause() {
  if (output.kind == kSoundDeviceBlockQueue) {
    if (!StopFeeder()) return;
    output.blockQueue.Reset();
    history.savedPosition = PlayedStream()->GetPosition();
    paused = true;
    return;
  }
  std::unique_lock<std::mutex> held(gateLock);
  if (paused.exchange(true)) return;
  // Waits for the block in hand only, and not without limit.
  if (gate.wait_for(held, std::chrono::milliseconds(stopWaitMs), [this] { return !inBlock; }))
    history.savedPosition = PlayedStream()->GetPosition();
}

void LSoundPlayer::Resume() {
  finished = false;
  positionUpdate = false;
  if (output.kind == kSoundDeviceBlockQueue) {
    paused = false;
    Start(kThreadPriorityNormal);
    return;
  }
  {
    std::lock_guard<std::mutex> held(gateLock);
    paused = false;
  }
  gate.notify_all();
}

// For a paused player only. A block queue goes to its own resync position and returns 0; other
// kinds step back by the frames to rewind and return them: position 50000 with 8000 to rewind
// seeks to 42000 and returns 8000.
int64_t LSoundPlayer::Resync(bool refill) {
  if (!paused || !started) return 0;
  LSoundBackEnd* backEnd = output.Active();
  if (!backEnd) return 0;
  LAudioSourceRef stream = PlayedStream();
  int64_t frames = 0;
  int64_t resyncPosition = 0;
  if (output.kind == kSoundDeviceBlockQueue) {
    resyncPosition = output.blockQueue.ResyncPosition();
  } else {
    frames = backEnd->FramesToRewind();
    if (frames > 0) stream->Seek(stream->GetPosition() - frames);
  }
  history.crossfade = 1;
  if (output.kind == kSoundDeviceBlockQueue)
    stream->Seek(resyncPosition);
  else
    backEnd->Restart(refill);
  return frames;
}

void LSoundPlayer::PauseOutput() {
  LSoundBackEnd* backEnd = output.Active();
  if (backEnd && backEnd->PauseOutput()) listener->OnPaused(context);
}

bool LSoundPlayer::ReplaceStream(const LAudioSourceRef& source) {
  if (started && !paused) return false;
  LSoundBackEnd* backEnd = output.Active();
  if (!backEnd || !source.get() || !IsSourceUsable(source)) return false;
  LAudioSourceRef stream = source;
  if (source->peakBound > kLimit16Bit) {
    LLimiterEffect limiter(kLimit16Bit);
    limiter.CreateProcessor(&stream, source);
  }
  stream->Seek(history.savedPosition);
  LAudioSourceRef tap = history.MakeTap(stream);
  if (!IsSourceUsable(tap) || !backEnd->ReplaceStream(tap)) return false;
  SetPlayed(backEnd->CurrentStream());
  return true;
}

void LSoundPlayer::ResumeOutput() {
  if (output.IsActive() && !IsRunning()) Start(kThreadPriorityNormal);
  output.RestartOutput();
  if (!started) {
    started = true;
    listener->OnStarted(context);
  }
}

void LSoundPlayer::SeekWhilePlaying(int64_t frame) {
  if (!started || paused) return;
  if (!StopFeeder()) return;
  LAudioSourceRef stream = PlayedStream();
  stream->Seek(frame);
  output.SetPlayPosition(frame);
  // A seek near the end may leave an end message queued; with finished cleared, OnQueuedNotify no
  // longer stops the player for it.
  finished = false;
  positionUpdate = false;
  int64_t ms = SamplesToMilliseconds(frame, std::max(1, output.GetSampleRate()));
  listener->OnPosition(&ms, context);
  Start(kThreadPriorityNormal);
}

void LSoundPlayer::Run() {
  // A new thread starts at normal priority; a flag left true would make the next boost look
  // already done.
  feederBoosted = false;
  doneHandlerBoosted = false;
  doneHandler.Start(kThreadPriorityNormal);
  while (!IsCancelled()) {
    LSoundBackEnd* backEnd = output.Active();
    if (!backEnd || backEnd->error.load() != 0) {
      PostEnd();
      break;
    }
    {
      // Testing paused and setting inBlock under one lock leaves Pause two cases: the feeder has
      // not entered the block, or Pause sees it and waits.
      std::unique_lock<std::mutex> held(gateLock);
      while (paused && !IsCancelled()) gate.wait_for(held, std::chrono::milliseconds(50));
      if (IsCancelled()) break;
      inBlock = true;
    }
    // Leaves the block: the gate sees it, and Pause may go on.
    auto leave = [this] {
      {
        std::lock_guard<std::mutex> held(gateLock);
        inBlock = false;
      }
      gate.notify_all();
    };
    LAudioSourceRef stream = PlayedStream();
    int64_t remaining;
    // A huge length with a negative position can overflow; a full block is requested then.
    // Otherwise 10000 frames left lead to requests for 8192 and then 1808.
    if (__builtin_sub_overflow(stream->GetLength(), stream->GetPosition(), &remaining)) remaining = kFeederBlockFrames;
    remaining = std::min(remaining, kFeederBlockFrames);
    uint32_t sleepMs = 5;
    int32_t rate = backEnd->SampleRate();
    if (remaining > 0) {
      if (!backEnd->HasRoom()) {
        // Left before the wait of up to a second, so that Pause is not held up by a full back end.
        leave();
        if (backEnd->error.load() != 0) continue;
        BoostDoneHandler(true);
        (void)WaitForHandle(blockDone, 1000);
        PlatformResetEvent(blockDone);
        continue;
      }
      backEnd->WriteBlock(remaining);
      PlatformSetEvent(blockWritten);
      int64_t queued = backEnd->GetQueuedFrames();
      // The boost ends at 900 ms queued, well above the 250 ms (lowWater) below which
      // DoneHandlerLoop starts it, so the priority does not flip with each block. At 44100 that is
      // 39690 frames; below 8820 the feeder only yields.
      if (feederBoosted && queued >= int64_t{rate} * 900 / 1000) BoostFeeder(false);
      sleepMs = queued < int64_t{rate} * 200 / 1000 ? 0 : 5;
    } else if (stream->IsLive()) {
      // A live stream with nothing left may still grow, so this waits for more instead of ending
      // playback.
      BoostFeeder(true);
      BoostDoneHandler(false);
      stream->Wait(150);
    } else {
      PlatformSetEvent(blockWritten);
      if (!backEnd->IsStillPlaying()) {
        leave();
        PostEnd();
        break;
      }
      positionUpdate = true;
      Notify();
      leave();
      // Short waits: the last frames end between block notices.
      (void)WaitForHandle(blockDone, 10);
      PlatformResetEvent(blockDone);
      continue;
    }
    leave();
    if (sleepMs)
      (void)WaitMs(sleepMs);
    else
      PlatformYield();
  }
  PlatformSetEvent(feederEnded);
  PlatformResetEvent(blockWritten);
  doneHandler.StopAndWait();
}

void LSoundPlayer::DoneHandlerLoop(LThread* thread) {
  while (!thread->IsCancelled()) {
    LSoundBackEnd* backEnd = output.Active();
    if (!backEnd) {
      (void)thread->WaitMs(100);
      continue;
    }
    if (!backEnd->WaitForFinishedBlock(thread)) break;
    PlatformSetEvent(blockDone);
    positionUpdate = true;
    Notify();
    if (backEnd->GetQueuedFrames() < lowWater.load() && !feederBoosted) {
      BoostFeeder(true);
      BoostDoneHandler(false);
    }
  }
}

void LSoundPlayer::OnQueuedNotify() {
  LSoundBackEnd* backEnd = output.Active();
  if (finished) {
    if (backEnd && backEnd->error.load() == 0) {
      int64_t ms = backEnd->GetEndPositionMs();
      listener->OnPosition(&ms, context);
    }
    // Tested again because the listener may have started a new stream or sought within OnPosition,
    // which clears finished; stopping then would cut that off.
    if (finished) Stop();
    return;
  }
  if (!positionUpdate || !backEnd) return;
  int32_t rate = backEnd->SampleRate();
  int64_t ms = SamplesToMilliseconds(backEnd->GetPlayedPosition(), rate > 0 ? rate : 44100);
  listener->OnPosition(&ms, context);
  LSoundLevels levels;
  backEnd->CopyLevels(&levels);
  int8_t loudest = -128;
  for (int i = 0; i < levels.count; ++i) loudest = std::max(loudest, levels.levels[i]);
  // Clipping is asked for only when a channel reaches 0 dB; if it is confirmed, every channel
  // reports 1: levels -3 and 0 become 1 and 1.
  if (levels.count > 0 && loudest >= 0) {
    uint8_t clipped = 0;
    LAudioSourceRef stream = PlayedStream();
    stream->Control(kAudioControlClipped, &clipped, 0);
    if (clipped)
      for (int i = 0; i < levels.count; ++i) levels.levels[i] = 1;
  }
  listener->OnLevels(&levels, context);
  positionUpdate = false;
}

void LSoundPlayer::OnSessionVolume(int8_t level) { listener->OnVolumeChanged(&level); }
