/*
 * Plays a stretch of an audio stream through a sound player and passes that player's reports on to
 * an outside listener. Callers use media time: positions are divided by the speed on their way to
 * the stream and multiplied by it on the way back. Play sets range and speed, OnPosition enforces
 * the range, and scrubbing shares the same sound player.
 */
#include "render/preview/AudioPreviewPlayer.h"

#include <new>

#include "base/containers/CheckedAlloc.h"
#include "render/preview/PreviewAudioOutput.h"

LAudioPreviewPlayer::LAudioPreviewPlayer() : sound(CheckedNew<LSoundPlayer>()) {
  if (!sound) return;
  SelectPreviewSoundDevice(*sound);
  // Kept so that Close can put it back; from then on the sound player no longer points to this
  // object.
  soundOwnListener = sound->listener;
  sound->listener = this;
  sound->context = 0;
}

LAudioPreviewPlayer::~LAudioPreviewPlayer() { Close(); }

bool LAudioPreviewPlayer::Play(const LAudioSourceRef& stream, int64_t from, int64_t to, bool beforeStart,
                               double newSpeed) {
  if (!sound) return false;
  SelectPreviewSoundDevice(*sound);
  StopOtherPlayers(this);
  reportBeforeStart = beforeStart;
  start = from;
  end = to;
  // Set before the seek, which divides by it. A speed of zero or less keeps the earlier one.
  if (newSpeed > 0) speed = newSpeed;
  // At speed 2, a start of 10000 ms is 5000 ms into the stream.
  if (from != -1) stream->Seek(FrameOfMs(static_cast<int64_t>(static_cast<double>(from) / speed), stream->sampleRate));
  ApplyPlayerVolume(*sound);
  return sound->Play(stream);
}

void LAudioPreviewPlayer::SetPosition(int64_t ms) {
  if (!sound) return;
  const int64_t t = static_cast<int64_t>(static_cast<double>(ms) / speed);
  // A running player is moved through its own seek, counted at the output's rate; otherwise the
  // stream is moved directly, at the stream's rate.
  if (sound->IsStarted()) {
    sound->SeekWhilePlaying(FrameOfMs(t, sound->output.GetSampleRate()));
  } else {
    LAudioSourceRef s = sound->PlayedStream();
    s->Seek(FrameOfMs(t, s->sampleRate));
  }
  start = ms;
}

bool LAudioPreviewPlayer::IsPlaying() {
  // Scrubbing uses the same sound player, so its started state alone would not tell the two apart.
  if (scrub && scrub->IsActive()) return false;
  return sound && sound->IsStarted();
}

void LAudioPreviewPlayer::StartScrub(const LAudioSourceRef& stream, int64_t ms) {
  if (!sound) return;
  if (!scrub) scrub.reset(new (std::nothrow) LScrubPlayer(sound.get()));
  if (!scrub) return;
  SelectPreviewSoundDevice(*sound);
  const int64_t t = static_cast<int64_t>(static_cast<double>(ms) / speed);
  scrub->StartScrub(stream, FrameOfMs(t, stream ? stream->sampleRate : 44100));
}

void LAudioPreviewPlayer::MoveScrub(int64_t ms) {
  if (!scrub) return;
  const int64_t t = static_cast<int64_t>(static_cast<double>(ms) / speed);
  scrub->MoveScrubTo(FrameOfMs(t, scrub->stream->sampleRate));
}

bool LAudioPreviewPlayer::SendAudioControl(int32_t code, void* data) {
  return sound && SendHeldAudioControl(*sound, code, data);
}

// Returns at once; the sound stops when OnQueuedNotify handles the message.
void LAudioPreviewPlayer::Stop() { PlatformPostMessage(Window(), kMessageUser, 0, 0); }

void LAudioPreviewPlayer::OnQueuedNotify() {
  if (sound) sound->Stop();
}

void LAudioPreviewPlayer::Close() {
  UnregisterPlayer(this);
  if (!sound) return;
  sound->Stop();
  sound->listener = soundOwnListener;
}

void LAudioPreviewPlayer::OnStarted(int64_t c) {
  if (listener) listener->OnStarted(c);
}
void LAudioPreviewPlayer::OnStopped(int64_t c) {
  if (listener) listener->OnStopped(c);
}
void LAudioPreviewPlayer::OnPaused(int64_t c) {
  if (listener) listener->OnPaused(c);
}
void LAudioPreviewPlayer::OnLevels(const LSoundLevels* levels, int64_t c) {
  if (listener) listener->OnLevels(levels, c);
}
void LAudioPreviewPlayer::OnVolumeChanged(const int8_t* level) {
  int8_t copy = *level;
  if (listener) listener->OnVolumeChanged(&copy);
}

void LAudioPreviewPlayer::OnPosition(const int64_t* ms, int64_t c) {
  // At speed 2, 3000 ms of stream is reported as 6000 ms of media.
  int64_t t = static_cast<int64_t>(static_cast<double>(*ms) * speed);
  if (end != -1 && t >= end) {
    // The listener gets the end itself and not the overshoot: with an end of 6000, a report of
    // 6020 arrives as 6000.
    int64_t at = end;
    if (listener) listener->OnPosition(&at, c);
    sound->Stop();
    return;
  }
  // Reports from before the start are held back unless Play was asked to pass them on.
  if (listener && (t >= start || reportBeforeStart)) listener->OnPosition(&t, c);
}
