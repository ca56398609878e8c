#include "render/preview/ImageSequencePlayer.h"

#include <algorithm>

#include "audio/SoundDevice.h"
#include "platform/Thread.h"
#include "render/preview/PreviewAudioOutput.h"

LImageSequencePlayer::LImageSequencePlayer() {
  SetName("ImageSequencePlayer");
  LSoundDevice device;
  ReadSoundDeviceSetting(device, u"Player", u"SoundOutDevice");
  sound.Stop();
  sound.output.SetDevice(device);
}

LImageSequencePlayer::~LImageSequencePlayer() {
  Stop();
  frame.Reset();
}

bool LImageSequencePlayer::HasSound() const {
  const LAudioSource* s = stream.get();
  return s && s != GetSilentAudioSource() && s->state != kAudioStateSilentSubstitute &&
         s->state != kAudioStateSourceMissing;
}

void LImageSequencePlayer::SeekStream(int64_t ms) {
  if (HasSound()) stream->Seek(FrameOfMs(ms + timeOffset, stream->sampleRate));
  // Without sound the stream start is the clock's base too, so it follows
  // the seek either way: a play from the middle must not wait from zero.
  streamStart = ms;
}

void LImageSequencePlayer::Play(int64_t ms) {
  if (source->Seek(ms + timeOffset)) SeekStream(ms);
  if (HasSound()) sound.Play(stream);
  // Before the thread starts: a short play may end (and clear it) at once.
  playing = true;
  if (!IsRunning()) Start(kThreadPriorityHighest);
}

void LImageSequencePlayer::Resume() {
  if (playing && HasSound() && !sound.IsStarted()) sound.Play(stream);
  if (!IsRunning()) Start(kThreadPriorityHighest);
}

void LImageSequencePlayer::Seek(int64_t ms) {
  seeking = true;
  bool goOn = false;
  if (IsRunning()) {
    StopAndWait();
    goOn = !oneShot;
  }
  sound.Stop();
  frame.Reset();
  if (source->Seek(ms + timeOffset)) SeekStream(ms);
  if (goOn) {
    playing = true;
    Resume();
  } else if (!IsRunning()) {
    oneShot = true;
    Resume();
    Join();
  }
  seeking = false;
}

void LImageSequencePlayer::Stop() {
  if (IsRunning()) StopAndWait();
  timeUpdated = false;
  source.Clear();
  sink.ResetToNull();
  sound.Stop();
  stream = LAudioSourceRef(GetSilentAudioSource());
  streamStart = 0;
  seeking = oneShot = playing = false;
}

void LImageSequencePlayer::Run() {
  uint32_t ref = clock->NowMs();
  uint32_t tick = ref;
  int64_t h = streamStart;
  bool first = true;
  bool stopped = false;
  while (!stopped && !IsCancelled() && source->ReadFrame(*this, frame, 3000)) {
    const int64_t t = frame.time;
    bool shown = false;
    if (first) {
      first = false;
      ref = clock->NowMs();
      if (streamStart == 0) {
        sink->PutFrame(frame);
        shown = true;
      }
      timeOffset = 0;
      tick = ref;
    }
    int64_t u = 0;
    for (;;) {
      const uint32_t e = clock->NowMs();
      int64_t elapsed;
      const int64_t base = streamStart;
      const bool soundClock = useSoundClock && sound.IsStarted() && !freeRun && HasSound();
      if (!soundClock) {
        elapsed = oneShot ? 0 : std::min<int64_t>(static_cast<uint32_t>(e - ref), 2147483647);
      } else {
        const int32_t kind = sound.output.kind;
        const int32_t rate = sound.output.GetSampleRate();
        if ((kind != kSoundDeviceBlockQueue && kind != kSoundDeviceLoopBuffer && kind != kSoundDeviceRenderRing) ||
            rate == 0) {
          playing = false;  // the play ends without a notice
          return;
        }
        const int64_t frames = sound.output.GetEstimatedPosition();
        elapsed = static_cast<int64_t>(static_cast<double>(frames) / rate * 1000.0);
        if (base < elapsed) elapsed -= base;
      }
      elapsed = std::max(elapsed, h - base);
      // The sound's position moves in coarse steps: between them the clock
      // carries the time on.
      if (!oneShot && u == elapsed && static_cast<int32_t>(tick - e) < 0) {
        elapsed = u + static_cast<uint32_t>(e - tick);
      } else {
        u = elapsed;
        if (!freeRun) tick = e;
      }
      h = elapsed + base;
      PostTime(oneShot ? h : std::min(h, t));
      if (oneShot || t - timeOffset <= h + 5 || IsCancelled()) break;
      if (clock->Wait(*this, static_cast<uint32_t>(std::min<int64_t>(t - timeOffset - h, 5)))) {
        stopped = true;
        break;
      }
    }
    if (stopped) break;
    if (!shown) {
      frame.time = h;
      if (!sink->PutFrame(frame)) {
        // Stopped before the notice: its listener reads the new state.
        playing = false;
        PostSinkRefused();
        stopped = true;
        break;
      }
    }
    if (oneShot || IsCancelled()) {
      stopped = true;
      break;
    }
  }
  if (!stopped && !IsCancelled()) {
    // The source ran out: the last frame once more, then the end.
    if (frame.IsValid()) sink->PutFrame(frame);
    playing = false;
    PostEnded();
  }
  if (IsCancelled() && !HasSound()) streamStart = h;  // a later play continues the clock
  oneShot = false;
  frame.Reset();
}
