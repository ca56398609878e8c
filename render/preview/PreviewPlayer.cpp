// The preview player's interface-thread side: its public operations, the
// command queueing rules, the notices and the sound player's reports.
#include "render/preview/PreviewPlayer.h"

#include <algorithm>

#include "base/containers/CheckedAlloc.h"
#include "base/system/PerfCounter.h"
#include "platform/Event.h"
#include "platform/Thread.h"
#include "render/RenderSource.h"

namespace {

LVideoFormat InitialOutputFormat() {
  LVideoFormat f;
  f.image.format = -1;
  f.frameRate = 30.0;
  f.upperRate = 30.0;
  return f;
}

}  // namespace

// The sinks begin as null sinks, not as empty references, and Close puts the same kind back.
LPreviewPlayer::LPreviewPlayer()
    : display(LFrameSinkRef::CreateNull(kFrameNullUnusable)),
      outputFormat(InitialOutputFormat()),
      previousSink(LFrameSinkRef::CreateNull(kFrameNullUnusable)),
      nextSink(LFrameSinkRef::CreateNull(kFrameNullUnusable)) {
  SetName("KQPlaybackVideo");
  noticeWindow = notifier.Window();
  idleEvent = PlatformCreateEvent(true, true);
  interruptEvent = PlatformCreateEvent(true, false);
  audioArrived = PlatformCreateEvent(true, false);
  queue.SetInterruptEvent(interruptEvent);
  audio.device = SelectPreviewSoundDevice(audio);
  // Kept so that Close and the destructor can give the sound player its own listener back.
  soundOwnListener = audio.listener;
  audio.listener = this;
  audio.context = 0;
}

LPreviewPlayer::~LPreviewPlayer() {
  // Destroy: the thread first, then everything it used.
  StopAndWait();
  UnregisterPlayer(this);
  queue.Clear();
  audio.Stop();
  // The audio member stops itself once more when it is destroyed, after this body; by then it must
  // not report to this player.
  audio.listener = soundOwnListener;
  streams.clear();
  video.Clear();
  sourceAudio.Reset();
  playedAudio.Reset();
  // Closed last: the thread and the queue used these events, and both are finished with them by
  // now.
  for (PlatformHandle h : {idleEvent, interruptEvent, audioArrived})
    if (h) PlatformCloseHandle(h);
}

void LPreviewPlayer::Open(const LFrameSinkRef& sink, bool board, bool flag) {
  audio.CreateWindow();
  display = sink;
  checkerboard = board;
  openFlag = flag;
  RegisterPlayer(this);
}

void LPreviewPlayer::Close() {
  StopAndWait();
  UnregisterPlayer(this);
  queue.Clear();
  // Stopped while the listener and the notice window are still set, so a report made by the stop
  // can still be posted and then reach the listeners through DeliverPending below.
  audio.Stop();
  audio.DestroyWindow();
  audio.listener = soundOwnListener;
  notifier.DeliverPending();
  // From here on Notify drops its notices.
  noticeWindow = 0;
  listener = nullptr;
  audioListener = nullptr;
  prepared = false;
  display = LFrameSinkRef::CreateNull(kFrameNullUnusable);
  previousSink = LFrameSinkRef::CreateNull(kFrameNullUnusable);
  nextSink = LFrameSinkRef::CreateNull(kFrameNullUnusable);
}

// Takes ownership of the command: it goes to the queue or is deleted here. The thread is started
// on demand, but not for a quit, stop or release, which have nothing to act on without it.
void LPreviewPlayer::PostCommand(LPlayerCommand* command) {
  if (!command) return;
  if (!IsRunning()) {
    if (command->type == kPlayerQuit || command->type == kPlayerStop || command->type == kPlayerRelease) {
      delete command;
      return;
    }
    Start(kThreadPriorityNormal);
  }
  queue.Push(command);  // signals the interrupt event too
}

void LPreviewPlayer::SetSource(const LRenderSource& from, const LVideoFormat& format, int64_t at) {
  // Only the newest source matters, so one still waiting is dropped. This happens before the new
  // command is made, so if that fails neither is queued.
  queue.RemoveType(kPlayerSetSource);
  LPlayerCommand* c = MakePlayerCommand(kPlayerSetSource);
  if (!c) return;
  // The command owns a copy, so the caller's source need not outlive the call.
  c->source.reset(from.Clone());
  c->format = format;
  c->position = at;
  PostCommand(c);
}

void LPreviewPlayer::Play(int64_t start, int64_t end, int64_t at, bool keep) {
  // An at of -1 means the start of the range: Play(1000, 5000, -1, keep) begins at 1000.
  PostCommand(MakePlayCommand(start, end, at == -1 ? start : at, keep));
}

void LPreviewPlayer::Stop() {
  PostCommand(MakePlayerCommand(kPlayerStop));
  // With this at 0, a later Seek no longer holds back position notices, and SendAudioControl goes
  // to playedAudio instead of the sound player.
  owedStoppedNotice.exchange(0);
}

void LPreviewPlayer::Seek(int64_t at, bool force, int64_t margin) {
  // Position notices are held back until the next play-started notice arrives, so the listener
  // isn't moved by positions from before the seek.
  if (owedStoppedNotice.load() == 1) suppressPosition = true;
  PostCommand(MakeSeekCommand(at, force, margin));
}

void LPreviewPlayer::Release() {
  if (IsRunning()) {
    // Reset before the post: done afterwards, it could wipe out a signal the thread had set in the
    // meantime.
    PlatformResetEvent(idleEvent);
    PostCommand(MakePlayerCommand(kPlayerRelease));
    return;
  }
  // With no thread running, playback state can be reset directly from here.
  ResetPlayback();
  prepared = false;
}

void LPreviewPlayer::FlushAndStop() {
  const bool wasRunning = IsRunning();
  int priority = kThreadPriorityNormal;
  if (wasRunning) {
    // Read while the thread still exists, so that its replacement can start with the same
    // priority.
    priority = PlatformGetThreadPriority(Handle());
    StopAndWait();
  }
  queue.Clear();
  if (prepared) {
    ResetPlayback();
    prepared = false;
  }
  if (wasRunning) {
    // Pushed straight to the queue, since PostCommand deletes a stop while no thread runs. It goes
    // in before Start, so the new thread finds it waiting.
    queue.Push(MakePlayerCommand(kPlayerStop));
    Start(priority);
  }
}

void LPreviewPlayer::SetNeighbourSinks(const LFrameSinkRef& previous, const LFrameSinkRef& next) {
  queue.RemoveType(kPlayerNeighbourSinks);
  LPlayerCommand* c = MakePlayerCommand(kPlayerNeighbourSinks);
  if (!c) return;
  c->sinks[0] = previous;
  c->sinks[1] = next;
  PostCommand(c);
}

void LPreviewPlayer::SetSink(const LFrameSinkRef& sink) {
  queue.RemoveType(kPlayerDisplaySink);
  LPlayerCommand* c = MakePlayerCommand(kPlayerDisplaySink);
  if (!c) return;
  c->sinks[0] = sink;
  PostCommand(c);
}

void LPreviewPlayer::SetStreams(const LRenderSource* const* sources, uint64_t count) {
  LPlayerCommand* c = MakePlayerCommand(kPlayerStreams);
  if (!c) return;
  c->streams.resize(count);
  // A null source leaves its slot empty, not skipped, so the indexes still match the caller's
  // array.
  for (uint64_t i = 0; i < count; ++i)
    if (sources[i]) c->streams[i].reset(sources[i]->Clone());
  PostCommand(c);
}

void LPreviewPlayer::SetStreamSinks(const LFrameSinkRef* sinks, uint64_t count) {
  LPlayerCommand* c = MakePlayerCommand(kPlayerStreamSinks);
  if (!c) return;
  c->streamSinks.assign(sinks, sinks + count);
  PostCommand(c);
}

void LPreviewPlayer::ClearStreams() { PostCommand(MakePlayerCommand(kPlayerClearStreams)); }

bool LPreviewPlayer::SendAudioControl(int32_t code, void* data) {
  // While this is 1 the request goes through the sound player, which is held around it; otherwise
  // it goes directly to the stream last given to SetPlayedAudio.
  if (owedStoppedNotice.load() == 1) return SendHeldAudioControl(audio, code, data);
  LAudioSourceRef played;
  {
    std::lock_guard<std::mutex> guard(playedLock);
    // Only the reference is taken under the lock. It keeps the stream alive during Control, which
    // runs with the lock free.
    played = playedAudio;
  }
  if (played.get() == GetSilentAudioSource() || played->state != kAudioStateUsable) return false;
  return played->Control(code, data, 0);
}

void LPreviewPlayer::SetPlayedAudio(const LAudioSourceRef& stream) {
  // Outlives the guard, so the replaced stream is let go after unlocking.
  LAudioSourceRef old;
  std::lock_guard<std::mutex> guard(playedLock);
  old = playedAudio;
  playedAudio = stream;
}

LVideoFormat LPreviewPlayer::GetVideoFormat() {
  std::lock_guard<std::mutex> guard(formatLock);
  return outputFormat;
}

void LPreviewPlayer::Notify(uint32_t code, int64_t value) {
  // Never retried once the window is gone.
  if (noticeWindow) PostNotifyCode(noticeWindow, code, value);
}

void LPreviewPlayer::LNotifier::OnNotify(uint32_t code, const void*, uint64_t size) {
  player->DeliverNotice(code, static_cast<int64_t>(size));
}

void LPreviewPlayer::DeliverNotice(uint32_t code, int64_t value) {
  // Done before the listener checks, so positions are let through again even if no listener is set
  // at this moment.
  if (code == kPlayerNoticePlayStarted) suppressPosition = false;
  // The order of the codes matters: those up to kPlayerNoticeEndPassed go to listener, those after
  // it up to kPlayerNoticeLevelByte to audioListener. A new code has to be placed on the right
  // side, or its case may call through a null listener.
  if (code <= kPlayerNoticeEndPassed && !listener) return;
  if (code > kPlayerNoticeEndPassed && code <= kPlayerNoticeLevelByte && !audioListener) return;
  switch (code) {
    case kPlayerNoticePosition:
      if (!suppressPosition) listener->OnPosition(value);
      break;
    case kPlayerNotice1: listener->OnNotice1(value); break;
    case kPlayerNoticePlayStarted: listener->OnPlayStarted(); break;
    case kPlayerNoticeStopped: listener->OnStopped(value); break;
    case kPlayerNoticeDisplayFailed: listener->OnDisplayFailed(); break;
    case kPlayerNotice5: listener->OnNotice5(); break;
    case kPlayerNoticeDuration: listener->OnDuration(value); break;
    case kPlayerNoticeCatchingUp: listener->OnCatchingUp(value != 0); break;
    case kPlayerNoticeEndPassed: listener->OnEndPassed(value); break;
    case kPlayerNoticeAudioStarted: audioListener->OnAudioStarted(); break;
    case kPlayerNoticeAudioStopped: audioListener->OnAudioStopped(); break;
    case kPlayerNoticeLevels: {
      // Copied so that the listener runs without levelsLock, which OnLevels needs for the next
      // report. The notice carries no levels itself, so several waiting notices may all show the
      // latest ones.
      uint8_t copy[257];
      {
        std::lock_guard<std::mutex> guard(levelsLock);
        std::copy(levels, levels + 257, copy);
      }
      audioListener->OnLevels(copy);
      break;
    }
    case kPlayerNoticeLevelByte: {
      // Limited before narrowing, so that 300 becomes 127 and does not wrap round to 44.
      int8_t b = static_cast<int8_t>(std::clamp<int64_t>(value, -127, 127));
      audioListener->OnLevelByte(&b);
      break;
    }
    default: break;
  }
}

void LPreviewPlayer::OnStarted(int64_t) { Notify(kPlayerNoticeAudioStarted, 0); }

void LPreviewPlayer::OnStopped(int64_t) {
  // The flag silences this report alone; started, position and level reports still go through.
  if (!suppressAudioStopped.load()) Notify(kPlayerNoticeAudioStopped, 0);
}

void LPreviewPlayer::OnPosition(const int64_t*, int64_t) {
  // The frames the device has played by its own count (not an estimate
  // carried on by another clock): the scheduler carries it on by its clock.
  LSoundBackEnd* device = audio.output.Active();
  int64_t frames = device ? device->GetPlayedPosition() : -1;
  if (frames < 0) return;
  const int32_t r = audio.output.GetSampleRate();
  // Split into whole seconds and remainder as in FrameOfMs: 66150 frames at 44100 give 1000 +
  // 22050 * 1000 / 44100 = 1500 ms.
  const int64_t ms = r > 0 ? frames / r * 1000 + (frames % r) * 1000 / r : 0;
  {
    std::lock_guard<std::mutex> guard(clockLock);
    // The time and the position are stored under one lock as a pair, since a position can be
    // carried on only from the moment it was taken.
    reportTime = clock->NowMs();
    // Device time is turned into media time: at speed 2.0, 1500 ms played stand for 3000 ms of
    // media.
    audioPosition = static_cast<int64_t>(static_cast<double>(ms) * speed);
  }
  // Signalled after the pair is stored, so a thread woken by it finds the new values.
  PlatformSetEvent(audioArrived);
}

void LPreviewPlayer::OnLevels(const LSoundLevels* l, int64_t) {
  {
    std::lock_guard<std::mutex> guard(levelsLock);
    // The array holds 257 bytes, the count first and then up to 256 levels. A larger count is cut
    // to 256, which still fits the count's byte only as 0.
    const int n = std::clamp<int>(l->count, 0, 256);
    levels[0] = static_cast<uint8_t>(n);
    for (int i = 0; i < n; ++i) levels[1 + i] = static_cast<uint8_t>(l->levels[i]);
  }
  Notify(kPlayerNoticeLevels, 0);
}

void LPreviewPlayer::OnVolumeChanged(const int8_t* level) { Notify(kPlayerNoticeLevelByte, *level); }
