/*
 * Plays a stream through a PCM queue while accounting for it as a ring of fixed-size blocks.
 * WriteBlock pulls a block from the stream, records its levels, queues it and works out from the
 * device's delay which frame is being heard; WaitForFinishedBlock and HasRoom tell when another
 * block is due and fits. Between updates the heard position is carried forward by the clock.
 * Seeking and rewinding must keep framesWritten, nextBoundary and the heard position in step with
 * the queue.
 */
#include "audio/LoopBufferOutput.h"

#include <algorithm>
#include <cstring>

#include "audio/ChannelConvertSource.h"
#include "base/media/AudioSourceOps.h"
#include "base/containers/CheckedAlloc.h"
#include "base/containers/MemoryCheck.h"
#include "base/threads/Thread.h"
#include "platform/Clock.h"

LLoopBufferSizes LoopBufferSizes(int32_t rate, int32_t channels, bool haveStream) {
  LLoopBufferSizes s{};
  // Blocks last 30 ms: 44100 gives 1323 frames, in stereo 2646 samples or 10584 bytes. A rate of 0
  // or less gives empty blocks, which Open refuses.
  s.blockFrames = !haveStream ? 1323 : rate <= 0 ? 0 : int64_t{rate} * 30 / 1000;
  s.blockSamples = s.blockFrames * channels;
  s.blockBytes = s.blockSamples * 4;
  s.bufferBytes = s.blockBytes * kLoopBufferBlocks;
  return s;
}

LLoopBufferOutput::LLoopBufferOutput() = default;

LLoopBufferOutput::~LLoopBufferOutput() {
  Close();
  CheckedFree(mirror);
}

void LLoopBufferOutput::SetDevice(const LSoundDevice& chosen) {
  LSoundBackEnd::SetDevice(chosen);
  if (!session) session.reset(new (std::nothrow) LAudioSessionVolume(chosen));
}

LAudioSourceRef LLoopBufferOutput::LimitChannels(const LAudioSourceRef& source) {
  if (GetSourceChannelCount(source) <= kLoopBufferMaxChannels) return source;
  LChannelConvertEffect convert;
  convert.targetChannels = kLoopBufferMaxChannels;
  LAudioSourceRef out;
  convert.CreateProcessor(&out, source);
  return out;
}

bool LLoopBufferOutput::Open(const LAudioSourceRef& source) {
  if (!IsSourceUsable(source) || GetSourceChannelCount(source) == 0) return false;
  LAudioSourceRef s = LimitChannels(source);
  if (!IsSourceUsable(s)) return false;
  HoldStream(s);
  heardPosition = s->GetPosition();
  heardTick = PlatformTickCount64();
  int32_t rate = SampleRate();
  sizes = LoopBufferSizes(rate, channels, true);
  if (sizes.blockFrames <= 0) return false;
  // The PCM queue stays under one second (the player keeps 0.2 to 0.9 s);
  // the buffer's 64 blocks remain the bookkeeping of cursors and levels.
  int32_t bufferFrames = std::min<int32_t>(rate * 9 / 10, static_cast<int32_t>(sizes.blockFrames * 62));
  sixteenBit = false;
  if (!OpenPcm(PcmNameOf(device), rate, channels, kPcmFormatFloat, bufferFrames, sizes.blockFrames)) {
    // A device without float samples gets 16-bit ones.
    if (error != kSoundErrorFormat ||
        !OpenPcm(PcmNameOf(device), rate, channels, kPcmFormatInt16, bufferFrames, sizes.blockFrames)) {
      ReleaseStream();
      return false;
    }
    sixteenBit = true;
  }
  // Allocated only now because BytesPerFrame depends on the sample format just settled. A stereo
  // block of 10584 bytes is 1323 float frames but 2646 frames of 16 bits.
  CheckedFree(mirror);
  // A block's frames as floats: twice the samples with 16-bit output.
  mirror = AllocFloatArray(static_cast<uint64_t>(sizes.blockBytes / BytesPerFrame() * channels));
  if (!mirror) {
    ClosePcm();
    ReleaseStream();
    return false;
  }
  for (LSoundLevels& l : levelRing) SilentSoundLevels(&l, channels);
  SilentSoundLevels(&levelRing[0], channels);
  levelRingIndex = 0;
  margin = kLoopBufferMargin;
  skipUpdate = false;
  // Zero means no boundary is set; WaitForFinishedBlock sets the first one once frames have been
  // queued.
  nextBoundary = 0;
  error = 0;
  if (session) gain = session->GetMasterVolume();
  return true;
}

void LLoopBufferOutput::Start() { pausedAtDevice = false; }

int64_t LLoopBufferOutput::QueuedBytes() {
  if (!pcm) return 0;
  // A negative delay is a device error. It is recorded in error and reported as an empty queue, so
  // a result of 0 alone does not prove that everything was played.
  int64_t delay = pcm->Delay();
  if (delay < 0) {
    error = kSoundErrorWrite;
    return 0;
  }
  return delay * BytesPerFrame();
}

bool LLoopBufferOutput::HasRoom() {
  if (!pcm) return false;
  int64_t queued = QueuedBytes();
  int64_t frames = sizes.blockBytes / BytesPerFrame();
  int64_t room = pcm->Available();
  if (room < 0) {
    error = kSoundErrorWrite;
    return false;
  }
  // Two blocks of the ring stay free, and the device must take a whole block, since WriteBlock
  // queues nothing smaller.
  return queued < sizes.bufferBytes - 2 * sizes.blockBytes && room >= frames;
}

void LLoopBufferOutput::WriteBlock(int64_t) {
  if (!pcm || !mirror) {
    error = kSoundErrorOther;
    return;
  }
  // A block is the same bytes whatever the sample size: 16-bit samples
  // give it twice the frames.
  int64_t frames = sizes.blockBytes / BytesPerFrame();
  LAudioSourceRef s = CurrentStream();
  for (int64_t done = 0; done < frames;) {
    int64_t n = std::min<int64_t>(frames - done, 8192);
    ReadSamplesOrSilence(s, mirror + done * channels, n);
    done += n;
  }
  MeasureSoundLevels(&levelRing[levelRingIndex], mirror, frames, channels);
  // Advanced before UpdateHeard runs, which counts back from the next free slot.
  levelRingIndex = (levelRingIndex + 1) % kLoopBufferBlocks;
  if (session) gain = session->GetMasterVolume();
  if (!WritePcm(mirror, frames)) return;
  UpdateHeard();
}

void LLoopBufferOutput::UpdateHeard() {
  // Restart has just set the heard position itself; the one update that follows must not replace
  // it.
  if (skipUpdate) {
    skipUpdate = false;
    return;
  }
  LAudioSourceRef s = CurrentStream();
  int64_t queuedBytes = QueuedBytes();
  int64_t queuedFrames = queuedBytes / BytesPerFrame();
  int64_t position = s->GetPosition();
  // Only when a stream that is not live has ended and the queue is empty is the exact length
  // reported. Otherwise the queued frames, mapped by the stream, are taken off its read position.
  if (IsSourceAtEnd(s) && !s->IsLive() && queuedFrames == 0)
    heardPosition = s->GetLength();
  else
    heardPosition = std::max<int64_t>(0, position + s->MapPosition(-queuedFrames, position));
  heardTick = PlatformTickCount64();
  // The block being heard, and the record before it.
  int64_t heard = levelRingIndex - queuedBytes / std::max<int64_t>(1, sizes.blockBytes);
  // With the next slot at 5 and three blocks queued, slots 2 to 4 are waiting and slot 1 is shown.
  // The second remainder handles wrapping: next slot 1 with three queued gives -3, which becomes
  // 61 of 64.
  int64_t index = ((heard - 1) % kLoopBufferBlocks + kLoopBufferBlocks) % kLoopBufferBlocks;
  SetLevels(levelRing[index]);
}

// Returns true when playback has crossed a block boundary, false once the thread is cancelled.
// Several boundaries crossed between two looks give a single return, because the next one is
// computed from the frames played: with 1323-frame blocks and 3000 played, it moves to 3969.
bool LLoopBufferOutput::WaitForFinishedBlock(LThread* thread) {
  int64_t blockFrames = std::max<int64_t>(1, sizes.blockBytes / BytesPerFrame());
  int32_t rate = std::max(1, SampleRate());
  while (!thread->IsCancelled()) {
    uint32_t waitMs = 10;
    if (pcm && !pausedAtDevice) {
      int64_t delay = pcm->Delay();
      int64_t played = framesWritten - std::max<int64_t>(0, delay);
      int64_t boundary = nextBoundary.load();
      if (delay > 0 || played > 0) {
        if (played >= boundary && boundary > 0) {
          nextBoundary = (played / blockFrames + 1) * blockFrames;
          return true;
        }
        if (boundary == 0) nextBoundary = (played / blockFrames + 1) * blockFrames;
        int64_t ms = (nextBoundary.load() - played) * 1000 / rate;
        // The lower bound of 1 ms keeps the loop from spinning when the boundary is nearly
        // reached.
        waitMs = static_cast<uint32_t>(std::clamp<int64_t>(ms, 1, 1000));
      }
    }
    (void)thread->WaitMs(waitMs);
  }
  return false;
}

bool LLoopBufferOutput::IsStillPlaying() {
  // A paused queue does not drain, so it counts as still playing.
  if (pausedAtDevice) return true;
  // No more blocks need be written while the queue runs out, so position and levels are refreshed
  // here.
  UpdateHeard();
  return QueuedBytes() > 0;
}

int64_t LLoopBufferOutput::GetQueuedFrames() { return QueuedBytes() / BytesPerFrame(); }

int64_t LLoopBufferOutput::GetEstimatedPosition() {
  uint32_t elapsed = static_cast<uint32_t>(PlatformTickCount64() - heardTick.load());
  // At 44100, 20 ms after the last update adds 882 frames.
  return heardPosition.load() + static_cast<int64_t>(SampleRate() * static_cast<double>(elapsed) * 0.001);
}

void LLoopBufferOutput::Close() {
  pausedAtDevice = false;
  ClosePcm();
  ReleaseStream();
  nextBoundary = 0;
}

// Takes back queued frames beyond the safety margin so that they can be written again, and returns
// how many the device gave up.
int64_t LLoopBufferOutput::FramesToRewind() {
  if (!pcm) return 0;
  int64_t queued = GetQueuedFrames();
  int64_t keep = margin / BytesPerFrame();
  if (queued <= keep) {
    // The device has already passed where writing would resume: keep a
    // wider margin from now on, up to half the buffer.
    if (margin + kLoopBufferMarginStep <= sizes.bufferBytes / 2) margin += kLoopBufferMarginStep;
    return 0;
  }
  int64_t taken = pcm->Rewind(queued - keep);
  // The device's answer is used, not the amount asked for. Lowering framesWritten by it keeps the
  // played count, framesWritten less the delay, unchanged.
  framesWritten -= taken;
  return taken;
}

// The stream must already stand at the new frame, since its position is taken as the one heard.
void LLoopBufferOutput::Restart(bool refill) {
  skipUpdate = true;
  heardPosition = CurrentStream()->GetPosition();
  heardTick = PlatformTickCount64();
  if (refill) WriteBlock(0);
}

bool LLoopBufferOutput::PauseOutput() {
  if (pausedAtDevice) return true;
  if (!pcm || !pcm->SetPaused(true)) return false;
  // Set only after the device has agreed; false tells the caller that the device did not pause.
  pausedAtDevice = true;
  return true;
}

void LLoopBufferOutput::RestartOutput() {
  if (pcm) pcm->SetPaused(false);
  pausedAtDevice = false;
}

void LLoopBufferOutput::SetPlayPosition(int64_t frame) {
  heardPosition = frame;
  heardTick = PlatformTickCount64();
  LAudioSourceRef s = CurrentStream();
  s->Seek(frame);
  if (pcm) {
    // Dropping the queue makes the old counts meaningless, so framesWritten and the boundary start
    // again from 0 before the refill. The seek has to come earlier because Restart reads the
    // stream's position.
    pcm->Drop();
    framesWritten = 0;
    nextBoundary = 0;
    Restart(true);
  }
}

bool LLoopBufferOutput::ReplaceStream(const LAudioSourceRef& source) {
  if (!IsSourceUsable(source)) return false;
  LAudioSourceRef s = LimitChannels(source);
  // The open device keeps its channel count.
  if (pcm && GetSourceChannelCount(s) != config.channels) return false;
  HoldStream(s);
  for (LSoundLevels& l : levelRing) SilentSoundLevels(&l, channels);
  return true;
}

void LLoopBufferOutput::SetVolume(int8_t level) {
  // Level 0 is full volume, -64 about half and -127 silence. The local gain is held within 0 to 1,
  // so positive levels do not raise it; with a session, the next WriteBlock replaces it with the
  // session's own volume.
  float v = (127.0f + level) / 127.0f;
  if (session)
    session->SetMasterVolume(v);
  gain = std::clamp(v, 0.0f, 1.0f);
}
