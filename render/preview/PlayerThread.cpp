// What runs on the preview player's thread besides the scheduler: the
// command loop, building the playback graph, showing the frame at a
// position (seek, scrub, neighbour frames) and stepping.
#include <algorithm>
#include <cmath>
#include <limits>

#include "audio/SpeedChange.h"
#include "base/containers/CheckedAlloc.h"
#include "base/text/NumberText.h"
#include "base/threads/ThreadTable.h"
#include "frame/LookAheadFilter.h"
#include "frame/PixelFormat.h"
#include "platform/Event.h"
#include "project/clips/Clip.h"
#include "render/BackgroundFrameSource.h"
#include "render/RenderCounters.h"
#include "render/RenderSource.h"
#include "render/preview/PreviewPlayer.h"

namespace {

constexpr double kSpeedEpsilon = std::numeric_limits<double>::epsilon();
// How often a failed read is tried again while searching for the previous frame.
constexpr int kPreviousFrameReadTries = 3;

bool IsSilent(const LAudioSourceRef& a) {
  return !a.get() || a.get() == GetSilentAudioSource() || a->state == kAudioStateSilentSubstitute ||
         a->state == kAudioStateSourceMissing;
}

bool IsNullGraph(const LFrameSourcePtr& g) { return g.get() == GetSharedNullFrameSource(); }

// The next frame time is asked of the graph in several places, so a graph that cannot peek is
// wrapped in a look-ahead filter. The shared null graph must stay unwrapped, because IsNullGraph
// knows it by its address.
LFrameSourcePtr WithPeek(const LFrameSourcePtr& g) {
  if (IsNullGraph(g) || g->Query(kQueryCanPeekTime, nullptr, 0)) return g;
  return LFrameSourcePtr(CheckedNew<LLookAheadFilter>(g));
}

}  // namespace

// Black in the format, or an empty frame when the format is not usable; the
// time is set either way.
void FillBlackFrame(LVideoFrame& frame, int64_t time, const LVideoFormat& format) {
  if (!format.image.IsValid()) {
    frame.Reset();
  } else {
    frame.Prepare(format.image, time, true);
    frame.buffer.CreateFilled(LColorAlpha{0, 255});
  }
  frame.time = time;
}

bool LPreviewPlayer::LPlaybackProgress::IsCancelled() {
  if (inner->IsCancelled()) return true;
  // PlayLoop passes its interrupt event, so that a queued command can break off a long read.
  // Showing a single frame and stepping pass null, and then only inner can cancel.
  return interrupt && PlatformIsEventSet(interrupt);
}

void LPreviewPlayer::Run() {
  LThreadMarkSave mark;
  SetThreadActivityMark("VidPlayback");
  PushThreadActivityMark(&mark, "thPl");
  SetRegisteredPlayerThread(this, ThreadId());
  owedStoppedNotice.exchange(0);
  mode.store(LPlayerMode::kStopped);
  while (!LMessageThread::IsCancelled()) {
    LPlayerCommand* c = queue.Pop();
    if (!c) {
      (void)WaitForHandle(queue.Event(), 3000);
      continue;
    }
    // A stop straight after a stop has nothing left to do, so it is dropped.
    if (c->type == kPlayerStop && lastCommandType == kPlayerStop) {
      delete c;
      continue;
    }
    lastCommandType = c->type;
    // This relies on the order of the enum: quit, stop, play and seek are 0 to 3 and leave the
    // flag alone, while refresh (4) and the types above it clear it.
    if (c->type >= kPlayerRefresh) rewindPending = false;
    const bool quit = c->type == kPlayerQuit;
    if (!quit) Execute(*c);
    delete c;
    if (quit) break;
  }
  ResetPlayback();
  prepared = false;
  owedStoppedNotice.exchange(0);
  PlatformSetEvent(idleEvent);
  lastCommandType = 0;
  ResetPlayback();
  PopThreadActivityMark(mark);
}

// Takes ownership of the command, which ends up either queued or deleted. Null, as a failed
// allocation gives, is ignored.
void LPreviewPlayer::PushFollowUp(LPlayerCommand* command) {
  if (!command) return;
  // A waiting command decides what comes next.
  if (!queue.IsEmpty()) {
    delete command;
    return;
  }
  queue.Push(command);
}

// Runs after a command that may have interrupted a play. The mode still says playing in that case,
// because PlayLoop sets it to stopped only when nothing but a stop waits. The play then goes on
// from the current position; its end of -1 means the end of the graph, as PlayLoop uses playEnd
// only when it is above 0.
void LPreviewPlayer::Resume() {
  if (mode == LPlayerMode::kPlaying)
    PushFollowUp(MakePlayCommand(position, -1, position, false));
  else
    PushFollowUp(MakePlayerCommand(kPlayerStop));
}

void LPreviewPlayer::Execute(LPlayerCommand& c) {
  switch (c.type) {
    case kPlayerStop:
      audio.Request(kPreviewAudioRelease, Thread());
      mode.store(LPlayerMode::kStopped);
      // The order of the two tests matters: while another command waits, the exchange is not
      // reached and the notice stays owed for a later stop.
      if (queue.IsEmpty() && owedStoppedNotice.exchange(0) == 1) Notify(kPlayerNoticeStopped, position);
      break;
    case kPlayerPlay:
      playStart = c.start;
      playEnd = c.end;
      keepGoing = c.keepGoing;
      position = c.position;
      // Only a play that begins at its own start has to seek there. One that goes on after a seek
      // starts elsewhere and reads from where ShowFrameAt left the graph.
      rewindPending = c.start == c.position;
      // Playing before the loop tells that the play started; the loop puts
      // mode 1 back itself, before its stopped notice, when the play is over.
      // Otherwise a waiting command runs with mode 2 and resumes the play.
      mode.store(LPlayerMode::kPlaying);
      if (queue.IsEmpty()) {
        PlayerNextFrameTick.store(clock->NowMs());
        ++PlayingPlayerCount;
        PlayLoop();
        --PlayingPlayerCount;
      }
      PushFollowUp(MakePlayerCommand(kPlayerStop));
      break;
    case kPlayerSeek: {
      const int64_t length = GraphLength();
      int64_t requested = c.position < 1 ? 0 : std::min(c.position, length - 1);
      // Covers an empty graph, where length - 1 is -1 and the line above would give a negative
      // position.
      requested = std::max<int64_t>(requested, 0);
      position = requested;
      ShowFrameAt(c.force, c.margin);
      if (mode == LPlayerMode::kPlaying) {
        // The play goes on from the frame shown, but at most a quarter of the margin before the
        // request: with margin 400, a request for 5000 and a frame at 4700, it resumes at 4900.
        if (displayFrame.IsValid())
          position = std::max(requested - std::min(c.margin / 4, requested), displayFrame.time);
        if (position < 0) position = playStart;
        PushFollowUp(MakePlayCommand(playStart, playEnd, position, keepGoing));
      } else if (c.margin == 0) {
        PushFollowUp(MakePlayerCommand(kPlayerStop));
      } else {
        // A coarse seek is refined by an exact one once the user pauses.
        PushFollowUp(MakeSeekCommand(requested, c.force, 0));
      }
      break;
    }
    case kPlayerRefresh:
      Refresh();
      Resume();
      break;
    case kPlayerSetSource: {
      source = std::move(c.source);
      {
        std::lock_guard<std::mutex> guard(formatLock);
        outputFormat = c.format;
      }
      // Has to be compared before ApplySource, which overwrites clipHandle.
      const bool sameClip = source && source->GetClipHandle() == clipHandle;
      ApplySource(c.position);
      if (sameClip && mode == LPlayerMode::kPlaying)
        PushFollowUp(MakePlayCommand(position, -1, position, false));
      else
        PushFollowUp(MakePlayerCommand(kPlayerStop));
      break;
    }
    case kPlayerRelease:
      ResetPlayback();
      prepared = false;
      PushFollowUp(MakePlayerCommand(kPlayerStop));
      break;
    case kPlayerNeighbourSinks:
      ApplyNeighbourSinks(c);
      Resume();
      break;
    case kPlayerDisplaySink:
      display = c.sinks[0];
      if (!display->IsNull()) displayFrame.time = -1;
      Resume();
      break;
    case kPlayerStreams:
      ApplyStreams(c);
      Resume();
      break;
    case kPlayerStreamSinks:
      // The list is kept as well as attached, because ApplyStreams hands the same sinks to the
      // streams that replace the present ones.
      pendingStreamSinks = std::move(c.streamSinks);
      AttachStreamSinks();
      Resume();
      break;
    case kPlayerClearStreams:
      streams.clear();
      pendingStreamSinks.clear();
      Resume();
      break;
    case kPlayerStepBack: StepBack(); break;
    case kPlayerStepForward: StepForward(); break;
    default: break;
  }
}

LFrameSourcePtr LPreviewPlayer::BuildGraph(LRenderSource& from, bool board) {
  LVideoFormat format = GetVideoFormat();
  LFrameSourcePtr g = from.GetVideoFrame(format);
  if (IsNullGraph(g) || g->IsNull()) return LFrameSourcePtr();
  if (board && PixelFormatHasAlpha(g->format.image.format)) g = CreateOpaqueFrameSource(g, false);
  return WithPeek(g);
}

// Fills in only what is lacking: sound, video graph and stream graphs that already exist are kept,
// so it can run before each play. It fails without a source, on a cancel while fetching sound, or
// without a video graph; missing sound alone does not make it fail.
bool LPreviewPlayer::Prepare() {
  if (!source) return false;
  PlatformResetEvent(idleEvent);
  if (IsSilent(sourceAudio)) {
    LAudioSourceRef a = source->GetAudio(*Thread());
    if (LMessageThread::IsCancelled()) return false;
    if (!IsSilent(a)) sourceAudio = a;
  }
  if (IsSilent(playedAudio) && !IsSilent(sourceAudio)) {
    // The sound goes through a speed change only when the speed differs from 1; otherwise the
    // source's own sound is played directly.
    if (std::fabs(speed - 1.0) > kSpeedEpsilon) {
      LSpeedChange change;
      change.speed = speed;
      LAudioSourceRef changed;
      change.CreateProcessor(&changed, sourceAudio);
      SetPlayedAudio(changed);
    } else {
      SetPlayedAudio(sourceAudio);
    }
  }
  if (IsNullGraph(video)) {
    video = BuildGraph(*source, checkerboard);
    displayFrame.time = -1;
  }
  for (LStream& s : streams) {
    if (!IsNullGraph(s.graph) || !s.source) continue;
    LFrameSourcePtr g = WithPeek(s.source->GetVideoFrame(GetVideoFormat()));
    if (!IsNullGraph(g)) s.graph = CreateOpaqueFrameSource(g, false);
  }
  position = std::min(position, GraphLength() - 1);
  position = std::max<int64_t>(position, 0);
  Notify(kPlayerNoticeDuration, GraphLength());
  return !IsNullGraph(video);
}

// Gives up the graph, the sound and the frames but keeps the source and the streams, so a later
// Prepare can build what is missing. The position is lost as well, so a caller that still needs it
// has to save it first.
void LPreviewPlayer::ResetPlayback() {
  for (LVideoFrame* f : {&previousFrame, &lookAhead, &displayFrame}) f->Reset();
  lookAheadHoldsFrame = false;
  video.Clear();
  sourceAudio = LAudioSourceRef(GetSilentAudioSource());
  SetPlayedAudio(LAudioSourceRef(GetSilentAudioSource()));
  PlatformSetEvent(idleEvent);
  prepared = false;
  position = 0;
  presentationTime.exchange(0);
  nextFrameTime = 0;
  displayFrame.time = -1;
}

bool LPreviewPlayer::ApplySource(int64_t at) {
  const int64_t handle = source ? source->GetClipHandle() : 0;
  // The old position is kept only for the same clip. It counts when Prepare fails, since on
  // success the position becomes at.
  const int64_t keep = handle == clipHandle ? position : -1;
  clipHandle = handle;
  ResetPlayback();
  prepared = false;
  if (keep >= 0) position = keep;
  if (!Prepare()) {
    LMessageThread::IsCancelled();  // pumps what is pending
    return false;
  }
  presentationTime.exchange(0);
  // With both times at 0, the unforced test in ShowFrameAt cannot take the new position as already
  // covered, so a frame of the new graph is read.
  nextFrameTime = 0;
  position = at;
  ShowFrameAt(false, 0);
  prepared = true;
  return true;
}

void LPreviewPlayer::ApplyNeighbourSinks(LPlayerCommand& c) {
  previousSink = c.sinks[0];
  nextSink = c.sinks[1];
}

bool LPreviewPlayer::ApplyStreams(LPlayerCommand& c) {
  streams.clear();
  bool complete = true;
  for (auto& from : c.streams) {
    // A null source takes up a slot too, so the sinks, which are matched by index, stay with their
    // streams.
    streams.emplace_back();
    streams.back().source = std::move(from);
    if (!streams.back().source) complete = false;
  }
  AttachStreamSinks();
  return complete;
}

void LPreviewPlayer::AttachStreamSinks() {
  size_t i = 0;
  for (LStream& s : streams) {
    // With three streams and two sinks, the third stream gets an empty sink reference.
    s.sink = i < pendingStreamSinks.size() ? pendingStreamSinks[i] : LFrameSinkRef();
    ++i;
  }
}

bool LPreviewPlayer::Show(const LVideoFrame& frame) { return display->PutFrame(frame); }

int64_t LPreviewPlayer::GetNextFrameTime(LProgressSink& progress) {
  if (IsNullGraph(video)) return 0;
  // A cancel tells nothing about the next frame, so the last known time stands.
  if (progress.IsCancelled()) return nextFrameTime;
  LFrameQuery q{&progress, 0, 0};
  // When no next frame is known, the present one is taken to last until the end of the graph.
  return video->Query(kQueryNextFrameTime, &q, 0) ? q.nextTime : GraphLength();
}

// Shows the frame for the current position, together with its neighbours in neighbour mode, and
// brings the extra streams to the same place. True does not mean that a frame was put out: it is
// also returned when the right one is already on show or when a newer seek or a cancel takes over.
bool LPreviewPlayer::ShowFrameAt(bool force, int64_t margin) {
  if (queue.HasType(kPlayerSeek)) return true;  // the newer seek shows its own frame
  if (IsNullGraph(video)) return false;
  const bool neighbours = neighbourMode.load();
  if (!force) {
    if (displayFrame.time == position && (!neighbours || (previousFrame.time != 0 && lookAhead.time != 0)))
      return true;
    // The frame on show covers the time from presentationTime up to nextFrameTime: with 1000 and
    // 1040, a request for 1020 needs no read.
    if (position < nextFrameTime && presentationTime.load() <= position) return true;
  }
  LPlaybackProgress progress(this, nullptr);
  if (!neighbours) {
    lookAheadHoldsFrame = false;
    const int64_t at = std::min(position, GraphLength());
    // While playing, a margin of 400 is split into 100 and 300. The quarter is the same one that
    // Execute allows when it places the resumed play.
    if (mode == LPlayerMode::kPlaying)
      video->SeekWithMargin(at, margin / 4, 3 * (margin / 4));
    else
      video->SeekWithMargin(at, margin, 0);
    const bool read = video->ReadFrame(progress, displayFrame, 5000);
    if (progress.IsCancelled() || !read || !displayFrame.IsValid()) {
      // After a cancel or with a newer seek waiting, the old picture is left standing. Black is
      // shown only when the read failed for another reason.
      if (progress.IsCancelled() || LMessageThread::IsCancelled() || queue.HasType(kPlayerSeek)) return true;
      FillBlackFrame(displayFrame, position, display->format);
    }
  } else {
    if (!ReadNeighbourFrames(progress, position, margin)) return false;
    // Reading the previous frame moved the graph back, so it is set to the frame after the shown
    // one, or near the end when there is none.
    video->Seek(lookAhead.IsValid() ? lookAhead.time : GraphLength() - 1);
    previousSink->PutFrame(previousFrame);
    nextSink->PutFrame(lookAhead);
  }
  presentationTime.exchange(displayFrame.time);
  Show(displayFrame);
  nextFrameTime = GetNextFrameTime(progress);
  LClip* clip = source ? source->GetClip() : nullptr;
  rewindPending = nextFrameTime == (clip ? clip->GetOut() : GraphLength());
  ShowStreamsAt(position, progress);
  return true;
}

void LPreviewPlayer::ShowStreamsAt(int64_t at, LProgressSink& progress) {
  for (LStream& s : streams) {
    s.current.Reset();
    s.next.Reset();
    if (IsNullGraph(s.graph) || s.sink->IsNull()) continue;
    s.graph->Seek(at);
    if (s.graph->ReadFrame(progress, s.current, 5000) && s.current.IsValid() && s.sink->PutFrame(s.current)) {
      s.current.Reset();
      // The following frame is read ahead, so that StreamsCatchUp can tell from its time how long
      // the shown one may stand.
      if (!s.graph->ReadFrame(progress, s.next, 5000)) s.next.Reset();
    }
  }
}

bool LPreviewPlayer::ReadNeighbourFrames(LProgressSink& progress, int64_t at, int64_t margin) {
  if (!video->SeekWithMargin(at, margin, 0) || progress.IsCancelled()) return false;
  if (!video->ReadFrame(progress, displayFrame, 5000)) return false;
  lookAheadHoldsFrame = video->ReadFrame(progress, lookAhead, 5000);
  if (!lookAheadHoldsFrame) lookAhead.Reset();
  // One millisecond before the shown frame lies within the frame that precedes it.
  video->Seek(displayFrame.time - 1);
  if (!video->ReadFrame(progress, previousFrame, 5000)) previousFrame.Reset();
  // At the very first frame the seek back finds that same frame again. It is not earlier, so a
  // black frame takes the place of the previous one.
  if (previousFrame.IsValid() && previousFrame.time >= displayFrame.time)
    FillBlackFrame(previousFrame, 0, video->format);
  return true;
}

bool LPreviewPlayer::Refresh() {
  if (display->IsNull() || IsNullGraph(video) || !video->Seek(position)) return false;
  if (!video->ReadFrame(*Thread(), displayFrame, 3000)) return false;
  Show(displayFrame);
  // The frame may begin before the position. With the position as its time, the unforced test in
  // ShowFrameAt takes it as already shown.
  displayFrame.time = position;
  return true;
}

// Puts out the latest frame of each stream that is due at the given time and skips older ones;
// next holds the first frame that is not due yet. With at = 100 and frames at 60, 90 and 130, the
// one at 90 is shown and 130 waits in next.
void LPreviewPlayer::StreamsCatchUp(int64_t at, LProgressSink& progress) {
  for (LStream& s : streams) {
    if (IsNullGraph(s.graph)) continue;
    if (s.next.IsValid() && s.next.time > at) continue;
    s.current.MoveFrom(s.next);
    while (s.graph->ReadFrame(progress, s.next, kWaitInfinite)) {
      if (s.next.time > at) break;
      s.current.MoveFrom(s.next);
    }
    // No later frame was found, so next is emptied and the following call reads again.
    if (!s.next.IsValid() || s.next.time <= at) s.next.Reset();
    if (s.current.IsValid()) {
      s.sink->PutFrame(s.current);
      s.current.Reset();
    }
  }
}

void LPreviewPlayer::StepForward() {
  // A step counts from the picture on show, which position may have run past during a play.
  position = presentationTime.load();
  PlatformResetEvent(interruptEvent);
  LPlaybackProgress progress(this, nullptr);
  bool shown = false;
  while (!IsNullGraph(video) && video->ReadFrame(progress, displayFrame, kWaitInfinite)) {
    // The graph may stand before the position, so earlier frames are read and passed over.
    if (displayFrame.time < position) continue;
    Show(displayFrame);
    position = displayFrame.time;
    nextFrameTime = GetNextFrameTime(progress);
    Notify(kPlayerNoticePosition, position);
    shown = true;
    break;
  }
  // With no frame left and the last one reaching to the end of the graph, the step goes to the end
  // itself, and the picture stays.
  if (!shown && nextFrameTime == GraphLength()) {
    displayFrame.time = position = GraphLength();
    Notify(kPlayerNoticePosition, position);
  }
  presentationTime.exchange(displayFrame.time);
  StreamsCatchUp(position, progress);
  if (neighbourMode.load()) ShowFrameAt(true, 0);
}

// Seeks back from the position one frame length at a time until it meets an earlier frame, then
// reads forward to the last one before the position. On success displayFrame, nextFrameTime and
// position describe that frame. On failure displayFrame and nextFrameTime are untouched, and
// position changes only when the start is reached, where it becomes 0.
bool LPreviewPlayer::FindPreviousFrame(LProgressSink& progress) {
  if (IsNullGraph(video)) return false;
  const LVideoFormat format = GetVideoFormat();
  const double rate = format.variableRate ? 30.0 : format.frameRate;
  // At 25 frames per second d is 40 ms; a variable rate counts as 30 and gives 33.
  int64_t d = std::fabs(rate) <= kSpeedEpsilon ? 0 : static_cast<int64_t>(RoundDouble(1000.0 / rate));
  // Without a usable rate the search still has to move back.
  if (d <= 0) d = static_cast<int64_t>(RoundDouble(1000.0 / kDefaultFrameRate));
  int64_t s = std::max<int64_t>(0, position - d);
  int failures = 0;
  for (;;) {
    if (!video->Seek(s)) return false;
    LVideoFrame f;
    if (!video->ReadFrame(progress, f, kWaitInfinite)) {
      // Failures add up over the whole search, and a retry seeks to the same place: the third
      // failed read gives up.
      if (progress.IsCancelled() || ++failures >= kPreviousFrameReadTries) return false;
      continue;
    }
    if (f.time < position) {
      int64_t next = GraphLength();
      LFrameQuery q{&progress, 0, 0};
      // The seek may land several frames early. With the position at 1000 and frames at 960 and
      // 980, the query gives 980, that frame is read, and the next query gives 1000 and ends the
      // loop.
      while (video->Query(kQueryNextFrameTime, &q, 0)) {
        next = q.nextTime;
        if (next >= position || !video->ReadFrame(progress, f, kWaitInfinite)) break;
      }
      displayFrame.MoveFrom(f);
      nextFrameTime = next;
      position = displayFrame.time;
      return true;
    }
    // The search has reached time 0 without an earlier frame, so going further back is not
    // possible.
    if (s < 1) {
      position = 0;
      return false;
    }
    s = std::max<int64_t>(0, s - d);
  }
}

void LPreviewPlayer::StepBack() {
  position = presentationTime.load();
  LPlaybackProgress progress(this, nullptr);
  if (!FindPreviousFrame(progress)) {
    // Sent even though no frame was found, because the search may have moved the position to 0.
    Notify(kPlayerNoticePosition, position);
    return;
  }
  presentationTime.exchange(displayFrame.time);
  Show(displayFrame);
  Notify(kPlayerNoticePosition, position);
  // Each stream shows the last of its frames before the position.
  for (LStream& s : streams) {
    s.current.Reset();
    // A next frame left here would lie after the new position, and StreamsCatchUp would pass the
    // stream over.
    s.next.Reset();
    if (!IsNullGraph(s.graph)) s.graph->Seek(std::max<int64_t>(0, position - 1));
  }
  // StreamsCatchUp includes frames at the very time it is given, so with the position at 960 the
  // limit of 959 leaves out a stream frame that starts at 960.
  StreamsCatchUp(position - 1, progress);
  if (neighbourMode.load()) ShowFrameAt(true, 0);
}
