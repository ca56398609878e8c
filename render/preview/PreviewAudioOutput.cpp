/*
 * Carries start, stop and release requests from the player thread to the window's thread.
 * StartAudio leaves the stream and its start time under the lock and posts a message without data;
 * OnMessage later picks up whatever is stored at that moment, seeks it and plays it. The free
 * functions hold the steps shared with other users of a sound player: choosing the device, setting
 * the volume, sending a control and turning milliseconds into frames.
 */
#include "render/preview/PreviewAudioOutput.h"

#include "audio/SoundDevice.h"
#include "base/threads/ProgressSink.h"
#include "platform/Thread.h"

bool PostMessageRetrying(PlatformTarget target, uint32_t message, uint64_t wparam, int64_t lparam,
                         LProgressSink* cancel) {
  for (;;) {
    // Checked on every pass, so a target destroyed while the queue refuses posts ends the loop.
    // Without a cancel sink, this and a successful post are the only ways out.
    if (!target || !PlatformTargetContext(target)) return false;
    if (PlatformPostMessage(target, message, wparam, lparam)) return true;
    if (cancel && cancel->IsCancelled()) return false;
    PlatformYield();
  }
}

LSoundDevice SelectPreviewSoundDevice(LSoundPlayer& player) {
  LSoundDevice device;
  ReadSoundDeviceSetting(device, u"Settings", u"PlayDevice");
  player.Stop();
  player.output.SetDevice(device);
  return device;
}

void ApplyPlayerVolume(LSoundPlayer& player) {
  int8_t volume = ReadPlayerVolumeSetting();
  player.output.SetVolume(&volume);
}

bool SendHeldAudioControl(LSoundPlayer& player, int32_t code, void* data) {
  // A player that isn't started is neither paused nor resumed, so a control request never sets it
  // playing.
  const bool held = player.IsStarted();
  if (held) player.Pause();
  LAudioSourceRef played = player.PlayedStream();
  const bool done = played->Control(code, data, 0);
  if (held) {
    // Between pause and resume; a refused request keeps the buffered sound.
    if (done) player.Resync(true);
    player.Resume();
  }
  return done;
}

int64_t FrameOfMs(int64_t ms, int32_t rate) {
  if (rate <= 0) return 0;
  // Whole seconds and the remainder are scaled apart, which keeps the products small for long
  // times. 1500 ms at 44100 gives 44100 * 1 + 44100 * 500 / 1000 = 66150 frames; a part of a frame
  // is dropped.
  return rate * (ms / 1000) + rate * (ms % 1000) / 1000;
}

void LPreviewAudioOutput::StartScrub(const LAudioSourceRef& stream, int64_t ms) {
  const int32_t rate = stream ? stream->sampleRate : 44100;
  device = SelectPreviewSoundDevice(*this);
  scrub.StartScrub(stream, FrameOfMs(ms, rate));
}

void LPreviewAudioOutput::MoveScrub(int64_t ms) {
  // The rate comes from the stream being scrubbed, so scrub must hold one by now.
  scrub.MoveScrubTo(FrameOfMs(ms, scrub.stream->sampleRate));
}

LPreviewAudioOutput::~LPreviewAudioOutput() {
  Stop();
  DestroyWindow();
}

bool LPreviewAudioOutput::CreateWindow() {
  if (!window) window = PlatformCreateTarget(&LPreviewAudioOutput::WindowProc, this);
  return window != 0;
}

void LPreviewAudioOutput::DestroyWindow() {
  if (window) PlatformDestroyTarget(window);
  // Cleared so that a second call does nothing and CreateWindow can make a new target.
  window = 0;
}

int64_t LPreviewAudioOutput::WindowProc(PlatformTarget, uint32_t message, uint64_t, int64_t, void* context) {
  static_cast<LPreviewAudioOutput*>(context)->OnMessage(message);
  return 0;
}

void LPreviewAudioOutput::StartAudio(const LAudioSourceRef& stream, int64_t ms, LProgressSink* cancel) {
  LAudioSourceRef old;
  {
    std::lock_guard<std::mutex> guard(lock);
    old = stored;
    stored = stream;
    startMs = ms;
    // Set together with the stream and time, so a release request handled before this start leaves
    // the new stream in place.
    startPending = true;
  }
  old.Reset();  // released outside the lock
  PostMessageRetrying(window, kPreviewAudioStart, 0, 0, cancel);
}

void LPreviewAudioOutput::Request(uint32_t message, LProgressSink* cancel) {
  PostMessageRetrying(window, message, 0, 0, cancel);
}

void LPreviewAudioOutput::OnMessage(uint32_t message) {
  if (message == kPreviewAudioStart) {
    Stop();
    device = SelectPreviewSoundDevice(*this);
    LAudioSourceRef stream;
    {
      std::lock_guard<std::mutex> guard(lock);
      stream = stored;
      // Seeking under the lock keeps the stream and startMs from the same StartAudio call; Play
      // comes after the lock is let go.
      stream->Seek(FrameOfMs(startMs, stream->sampleRate));
      startPending = false;
    }
    ApplyPlayerVolume(*this);
    Play(stream);
  } else if (message == kPreviewAudioStop) {
    Stop();
  } else if (message == kPreviewAudioRelease) {
    // Declared before the guard, so it is destroyed after the guard and the stream is let go with
    // the lock already free.
    LAudioSourceRef old;
    std::lock_guard<std::mutex> guard(lock);
    // A newer start still waiting keeps its stream.
    if (!startPending) {
      old = stored;
      stored = LAudioSourceRef(GetSilentAudioSource());
    }
  }
}
