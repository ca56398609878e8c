// The preview player's play loop: shows frames on time against the sound
// clock, drops frames that would come too close together, seeks ahead when
// decoding falls behind, feeds the extra streams and reports the position.
#include <algorithm>

#include "audio/SoundDevice.h"
#include "platform/Clock.h"
#include "platform/Event.h"
#include "render/RenderCounters.h"
#include "render/RenderSource.h"
#include "render/preview/PreviewPlayer.h"

namespace {

bool IsRealStream(const LAudioSourceRef& a) {
  return a.get() && a.get() != GetSilentAudioSource() && a->state != kAudioStateSilentSubstitute &&
         a->state != kAudioStateSourceMissing;
}

}  // namespace

bool LPreviewPlayer::AudioDeviceIsReal() {
  // No sound card: the device runs on the monotonic clock, so video does not
  // wait for its first report.
  const LSoundDevice& d = audio.device;
  const bool playingKind =
      d.kind == kSoundDeviceBlockQueue || d.kind == kSoundDeviceLoopBuffer || d.kind == kSoundDeviceRenderRing;
  // The index may equal the card count, so two cards allow 0, 1 and 2.
  return playingKind && d.listIndex >= 0 && d.listIndex < PlatformCountSoundCards() + 1 && d.displayName[0] != 0 &&
         PlatformCountSoundCards() > 0;
}

// Brings the next frame to show into displayFrame, no closer than r ms of media time after
// lastShown. False is returned only on a cancel; true with frameReady still false means that no
// frame was obtained.
bool LPreviewPlayer::Fetch(LProgressSink& progress, int64_t r, int64_t lastShown, bool& frameReady) {
  const int64_t t = lastShown + r;
  if (lastShown >= t) return true;
  do {
    if (lookAhead.IsValid() && lookAheadHoldsFrame) {
      displayFrame.Swap(lookAhead);
      lookAheadHoldsFrame = false;
      frameReady = true;
    } else if (!frameReady) {
      const bool read = video->ReadFrame(progress, displayFrame, kWaitInfinite);
      if (progress.IsCancelled()) return false;
      if (!read) return true;
    }
    if (displayFrame.time < t) {
      // A frame that comes too early is moved to t, the earliest time allowed, rather than dropped
      // at once. At speed 1 r is 15: after a frame at 100, frames at 105 and 140 show the first at
      // 115 and keep 140 for the next call, while 105 and 125 drop the first and show the second
      // at its own time.
      displayFrame.time = t;
      if (!lookAheadHoldsFrame) {
        const bool read = video->ReadFrame(progress, lookAhead, kWaitInfinite);
        if (progress.IsCancelled()) {
          frameReady = true;
          return false;
        }
        if (read) {
          // The earlier frame is dropped when the next one is also near.
          if (lookAhead.time - displayFrame.time < r)
            displayFrame.Swap(lookAhead);
          else
            lookAheadHoldsFrame = true;
        }
      }
    }
    frameReady = true;
  } while (displayFrame.time < t);
  return true;
}

// Returns false only when Prepare fails. Otherwise it plays until a cancel, a queued command or
// the end, then gives up the sound and sends the closing notices.
bool LPreviewPlayer::PlayLoop() {
  StopOtherPlayers(this);
  if (!Prepare()) return false;
  if (rewindPending) {
    rewindPending = false;
    video->Seek(playStart);
    // The held frame was read before the seek and would otherwise be shown first.
    lookAheadHoldsFrame = false;
    for (LStream& s : streams) {
      s.graph->Seek(playStart);
      s.current.Reset();
      s.next.Reset();
    }
  }
  // Marks a stopped notice as owed; the stop command in Execute takes the mark back and sends the
  // notice.
  owedStoppedNotice.exchange(1);
  Notify(kPlayerNoticePlayStarted, 0);
  Notify(kPlayerNoticeCatchingUp, 0);
  {
    std::lock_guard<std::mutex> guard(clockLock);
    // Cleared before the sound starts, so that a position left from an earlier play is not taken
    // for a new report.
    audioPosition = -1;
    reportTime = 0;
  }
  if (IsRealStream(playedAudio)) {
    // Reset before the start: afterwards it could wipe out the very arrival that the wait below is
    // for.
    PlatformResetEvent(audioArrived);
    // The played sound is already changed in speed, so media time is converted: at speed 2, media
    // time 10000 lies at 5000 in the sound.
    audio.StartAudio(playedAudio, static_cast<int64_t>(static_cast<double>(position) / speed), Thread());
    if (AudioDeviceIsReal()) (void)WaitForHandle(audioArrived, 500);  // video starts with the sound
  }

  prepared = true;
  LPlaybackProgress progress(this, interruptEvent);
  // A command queued before this reset is still noticed, because the loop condition looks at the
  // queue itself too.
  PlatformResetEvent(interruptEvent);
  displayFrame.time = -1;
  uint32_t lastTick = clock->NowMs();
  const int64_t length = GraphLength();
  const int64_t end = playEnd > 0 ? std::min(playEnd, length) : length;
  int64_t lastAudio;
  {
    std::lock_guard<std::mutex> guard(clockLock);
    lastAudio = audioPosition;
  }
  int64_t lateCount = 0;
  bool catchingUp = false;
  bool frameReady = false;
  // At speed 1 frames keep 15 ms apart, and catching up takes more than 10 late rounds and a lag
  // above 100 ms. At speed 2 the values are 30, 20 and 200, since the times are media times.
  const int64_t r = static_cast<int64_t>(speed * 15);
  const int64_t lateCountLimit = static_cast<int64_t>(speed * 10);
  const int64_t lateLagLimit = static_cast<int64_t>(speed * 100);
  int64_t lastShown = 0;
  uint32_t lastNotice = clock->NowMs();
  bool cancelled = PlatformIsEventSet(interruptEvent) || LMessageThread::IsCancelled();
  bool endPassedSent = false;
  uint32_t checkTick = PlatformTickCount();

  while (!cancelled && queue.IsEmpty()) {
    if (PlatformTickCount() - checkTick > 50) {
      cancelled = PlatformIsEventSet(interruptEvent) || LMessageThread::IsCancelled();
      checkTick = PlatformTickCount();
      if (cancelled) break;
    }
    // Fetch.
    if (!frameReady) {
      // Tested only with no frame in hand, so a frame clamped to the end is still shown before the
      // loop finishes.
      if (position >= end && !keepGoing.load()) break;
      if (!Fetch(progress, r, lastShown, frameReady)) cancelled = true;
    }
    // Clock.
    const uint32_t now = clock->NowMs();
    // Unsigned subtraction gives the right difference even when the 32-bit clock wraps between two
    // rounds.
    const uint32_t elapsed = now - lastTick;
    lastTick = now;
    int64_t heard;
    uint32_t heardAt;
    {
      std::lock_guard<std::mutex> guard(clockLock);
      heard = audioPosition;
      heardAt = reportTime;
    }
    // A changed report sets the position anew, and between reports the clock carries it on. At
    // speed 2, a report of 4000 taken 10 ms ago gives 4020.
    if (heard != lastAudio) {
      // Signed: a report taken just after now must not look 49 days old.
      const int32_t since = static_cast<int32_t>(now - heardAt);
      position = heard + static_cast<int64_t>(since * speed);
      lastAudio = heard;
    } else {
      position += static_cast<int64_t>(elapsed * speed);
    }
    bool clamped = false;
    // The clamp below overwrites the frame's time with the end. The earlier time goes to
    // presentationTime, from which StepBack and StepForward start.
    int64_t timeBeforeClamp = displayFrame.time;
    if (position >= end) {
      if (keepGoing.load()) {
        if (!endPassedSent) Notify(kPlayerNoticeEndPassed, playStart);
        endPassedSent = true;
      } else {
        position = end;
        displayFrame.time = end;
        clamped = true;
      }
    }
    // Wait.
    int64_t w;
    if (frameReady) {
      w = displayFrame.time - position;
      // Turns media time into real time: at speed 2, a frame 80 ms ahead is due in 40 ms.
      const int64_t ahead = std::clamp<int64_t>(static_cast<int64_t>(static_cast<double>(w) / speed), 0, 10000);
      PlayerNextFrameTick.store(now + static_cast<uint32_t>(ahead));
    } else {
      w = end - position;
    }
    if (w >= 0) {
      lateCount = 0;
      if (catchingUp) {
        catchingUp = false;
        Notify(kPlayerNoticeCatchingUp, 0);
      }
    }
    if (w > 0) {
      // A long gap is waited out in slices of at most 51 ms, and the loop goes round again after
      // each, so commands and new sound reports are picked up in between.
      if (clock->Wait(*Thread(), static_cast<uint32_t>(std::min<int64_t>(w, 50) + 1))) cancelled = true;
      if (w > 50) {
        if (clock->NowMs() - lastNotice > 50) {
          Notify(kPlayerNoticePosition, position);
          lastNotice = clock->NowMs();
        }
        continue;
      }
    } else if (w < 0) {
      ++lateCount;
      // Past the end with keep-going there is no frame to wait for; a
      // slice of waiting keeps the loop from spinning a core.
      if (!frameReady && clock->Wait(*Thread(), static_cast<uint32_t>(r > 0 ? r : 1))) cancelled = true;
    }
    // Show.
    if (frameReady) {
      if (!Show(displayFrame)) {
        Notify(kPlayerNoticeDisplayFailed, 0);
        PostCommand(MakePlayerCommand(kPlayerStop));
      } else {
        lastShown = displayFrame.time;
        const int64_t next = GetNextFrameTime(progress);
        if (!cancelled) {
          nextFrameTime = next;
          presentationTime.exchange(clamped ? timeBeforeClamp : position);
        }
      }
      frameReady = false;
    }
    if (clock->NowMs() - lastNotice > 50) {
      Notify(kPlayerNoticePosition, position);
      lastNotice = clock->NowMs();
    }
    // Catch up: sustained lateness seeks ahead of the clock.
    if (lateCount > lateCountLimit && position - displayFrame.time > lateLagLimit) {
      catchingUp = true;
      Notify(kPlayerNoticeCatchingUp, 1);
      // The target lies 200 ms ahead of the clock to give decoding a lead. The held look-ahead
      // frame was read before the seek and must not be shown after it.
      video->Seek(position + 200);
      lookAheadHoldsFrame = false;
      lateCount = 0;
    }
    StreamsCatchUp(position, progress);
  }

  audio.Request(kPreviewAudioStop, Thread());
  // With silent references in place, the next Prepare asks the source for its sound again.
  SetPlayedAudio(LAudioSourceRef(GetSilentAudioSource()));
  sourceAudio = LAudioSourceRef(GetSilentAudioSource());
  Notify(kPlayerNoticePosition, position);
  if (queue.IsEmpty()) rewindPending = true;
  // With nothing waiting but a stop the play is over: stopped before the
  // notice says so, so its listener reads mode 1.
  if (queue.HoldsOnly(kPlayerStop)) mode.store(LPlayerMode::kStopped);
  // Execute takes the play up again after a seek, so a waiting seek holds the stopped notice back.
  if (!queue.HasType(kPlayerSeek)) Notify(kPlayerNoticeStopped, position);
  Notify(kPlayerNoticeCatchingUp, 0);
  displayFrame.time = -1;
  if (neighbourMode.load()) ShowFrameAt(true, 0);
  return true;
}
