/*
 * Plays a stream through a ring of float samples: PushBlock reads the current stream into the
 * ring, and FillDevice, run by the render thread, pops what the device can take and writes it to
 * the PCM. Samples enter and leave the ring under ring.lock, while events announce new data, new
 * space and a finished fill. Open has to succeed before Prefill and Start have anything to work
 * with. The played position is worked out backwards, from the stream's position less what still
 * waits in the ring and the device.
 */
#include "audio/RenderRingOutput.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/ChannelConvertSource.h"
#include "audio/ResampleSource.h"
#include "base/media/AudioSourceOps.h"
#include "base/containers/CheckedAlloc.h"
#include "base/containers/MemoryCheck.h"
#include "platform/Event.h"
#include "platform/Thread.h"

LRenderRingOutput::LRenderRingOutput() {
  // This code resets both events by hand: Start before it launches the thread,
  // WaitForFinishedBlock after each wake.
  doneEvent = PlatformCreateEvent(true, false);
  startedEvent = PlatformCreateEvent(true, false);
}

LRenderRingOutput::~LRenderRingOutput() {
  // Close comes first because it stops the render thread, which uses the buffers and events
  // released below.
  Close();
  FreeBuffers();
  PlatformCloseHandle(doneEvent);
  PlatformCloseHandle(startedEvent);
}

void LRenderRingOutput::FreeBuffers() {
  {
    std::lock_guard<std::mutex> hold(ring.lock);
    ring.Free();
  }
  CheckedFree(blockScratch);
  CheckedFree(deviceScratch);
  // The nulls let FillDevice see that it has no scratch, and keep a second call from freeing the
  // same blocks again.
  blockScratch = deviceScratch = nullptr;
}

// Adapts the channel count only. A differing rate is left to ConfigurePcm in Open and to the
// resampler in ReplaceStream.
LAudioSourceRef LRenderRingOutput::FitToDevice(const LAudioSourceRef& source) {
  LAudioSourceRef s = source;
  if (nativeChannels > 0 && GetSourceChannelCount(s) != nativeChannels) {
    LChannelConvertEffect convert;
    convert.targetChannels = static_cast<uint8_t>(nativeChannels);
    LAudioSourceRef out;
    convert.CreateProcessor(&out, s);
    s = out;
  }
  return s;
}

bool LRenderRingOutput::Open(const LAudioSourceRef& source) {
  Close();
  FreeBuffers();
  std::string name = FindCoreAudioOutputPcm(device);
  if (name.empty()) {
    error = kSoundErrorNoDevice;
    return false;
  }
  if (!IsSourceUsable(source)) return false;
  if (GetSourceChannelCount(source) == 0) {
    error = kSoundErrorNoChannels;
    return false;
  }
  // The device must be open before it can report its native format, and FitToDevice needs that
  // format.
  if (!OpenPcmDevice(name.c_str())) return false;
  pcm->GetNativeFormat(&nativeRate, &nativeChannels);
  deviceMixRate = nativeRate;
  LAudioSourceRef s = FitToDevice(source);
  if (!IsSourceUsable(s)) {
    ClosePcm();
    return false;
  }
  int32_t rate = GetSourceSampleRate(s);
  int32_t ch = GetSourceChannelCount(s);
  // At 44100 this is 44100 × 50 / 1000 = 2205 frames, with a period of 1102. The floor of 64 takes
  // effect below 1280 Hz.
  int32_t bufferFrames = std::max(64, rate * 50 / 1000);
  if (!ConfigurePcm(rate, ch, kPcmFormatFloat, bufferFrames, bufferFrames / 2)) {
    // Error 1 leaves the device's rate for the player's resampling retry.
    if (error == kSoundErrorFormat && nativeRate > 0) deviceMixRate = nativeRate;
    return false;
  }
  deviceMixRate = rate;
  HoldStream(s);
  LSoundLevels silent;
  SilentSoundLevels(&silent, channels);
  SetLevels(silent);
  bool ok;
  {
    std::lock_guard<std::mutex> hold(ring.lock);
    // The size is in samples, not frames: 48000 Hz stereo gives 48000 × 2 × 5 = 480000.
    ok = ring.Allocate(int64_t{rate} * channels * kRingSeconds);
  }
  blockScratch = AllocFloatArray(static_cast<uint64_t>(channels) * 8192);
  deviceScratch = AllocFloatArray(static_cast<uint64_t>(channels) * config.bufferFrames);
  if (!ok || !blockScratch || !deviceScratch) {
    FreeBuffers();
    ClosePcm();
    ReleaseStream();
    error = kSoundErrorNoRing;
    return false;
  }
  std::memset(blockScratch, 0, sizeof(float) * channels * 8192);
  // One device buffer in samples, such as 2205 × 2 = 4410 for stereo. FramesToRewind and Restart
  // leave this much rendered audio in place.
  reserve = int64_t{channels} * config.bufferFrames;
  ring.reserve = reserve;
  playedPosition = s->GetPosition();
  error = 0;
  return true;
}

// Makes no test for free space, so callers check or make room first. Calls must not overlap, as
// blockScratch is filled outside the lock.
void LRenderRingOutput::PushBlock(int64_t frames) {
  if (!ring.IsAllocated()) {
    error = kSoundErrorNoRing;
    return;
  }
  frames = std::clamp<int64_t>(frames, 0, kRingBlockFrames);
  // Reading before taking the lock keeps a slow stream from holding the render thread off the
  // ring.
  ReadSamplesOrSilence(CurrentStream(), blockScratch, frames);
  std::lock_guard<std::mutex> hold(ring.lock);
  ring.Push(blockScratch, frames * channels);
  PlatformSetEvent(ring.dataEvent);
}

namespace {
// The frames a stream still has, at most a ring block; a live stream's
// current end counts.
int64_t FramesLeft(const LAudioSourceRef& s) {
  // Past the end the difference is negative and becomes 0. With 5000 frames left, successive
  // pushes take 2048, 2048 and 904.
  int64_t left = s->GetLength() - s->GetPosition();
  return std::clamp<int64_t>(left, 0, kRingBlockFrames);
}
}  // namespace

void LRenderRingOutput::Prefill() {
  if (!pcm || !ring.IsAllocated() || render.IsRunning()) return;
  PlatformResetEvent(ring.spaceEvent);
  LAudioSourceRef s = CurrentStream();
  // Only what the stream holds: trailing silence would be played as audio.
  for (;;) {
    int64_t n = FramesLeft(s);
    if (n <= 0) break;
    {
      // The lock is held for this test alone, because PushBlock takes the same non-recursive
      // mutex.
      std::lock_guard<std::mutex> hold(ring.lock);
      if (ring.FreeSpace() <= n * channels) break;
    }
    PushBlock(n);
  }
  std::lock_guard<std::mutex> hold(ring.lock);
  // The first fill happens on the caller's thread, so the device already holds audio when the
  // render thread starts.
  FillDevice();
}

void LRenderRingOutput::Start() {
  if (!pcm) return;
  // Resetting after the launch could wipe out the thread's signal and cost the full two-second
  // wait.
  PlatformResetEvent(startedEvent);
  render.Start(kThreadPriorityTimeCritical);
  PlatformWaitForHandle(startedEvent, 2000);
}

void LRenderRingOutput::RenderLoop(LThread* thread) {
  PlatformSetEvent(startedEvent);
  int32_t rate = std::max(1, config.rate);
  while (!thread->IsCancelled()) {
    int64_t room = pcm ? pcm->Available() : -1;
    if (room < 0) {
      // A missing device or failed query is recorded and tried again every 10 ms until the thread
      // is cancelled.
      error = kSoundErrorWrite;
      (void)thread->WaitMs(10);
      continue;
    }
    int64_t period = std::max(1, config.periodFrames);
    bool filled = false;
    if (room >= period) {
      // One lock covers the content test and the fill, as FillDevice requires; it is released
      // before the event is set or the thread sleeps.
      std::lock_guard<std::mutex> hold(ring.lock);
      if (ring.Content() > 0) {
        FillDevice();
        filled = true;
      }
    }
    if (filled) {
      PlatformSetEvent(doneEvent);
      continue;
    }
    // With room but an empty ring, look again in 5 ms. Otherwise sleep until a period should be
    // free: period 1102 and room 220 at 44100 Hz give 882 × 1000 / 44100 = 20 ms.
    int64_t ms = room >= period ? 5 : (period - room) * 1000 / rate;
    (void)thread->WaitMs(static_cast<uint32_t>(std::clamp<int64_t>(ms, 1, 1000)));
  }
}

void LRenderRingOutput::FillDevice() {
  if (!pcm || !deviceScratch) return;
  int64_t room = pcm->Available();
  if (room < 0) {
    error = kSoundErrorWrite;
    return;
  }
  int64_t frames = std::min<int64_t>(room, config.bufferFrames);
  // The smallest of device room, scratch size and whole frames in the ring wins: room 1500, buffer
  // 2205 and 2000 stereo samples give 1000 frames.
  frames = std::min(frames, ring.Content() / channels);
  if (frames <= 0) return;
  ring.Pop(deviceScratch, frames * channels);
  PlatformSetEvent(ring.spaceEvent);
  LSoundLevels measured;
  MeasureSoundLevels(&measured, deviceScratch, frames, channels);
  SetLevels(measured);
  WritePcm(deviceScratch, frames);
}

bool LRenderRingOutput::HasRoom() {
  UpdatePlayedPosition();
  // The reset precedes the space test, so a pop that follows it leaves the event set and the
  // wake-up is not lost.
  PlatformResetEvent(ring.spaceEvent);
  std::lock_guard<std::mutex> hold(ring.lock);
  return ring.IsAllocated() && ring.FreeSpace() > int64_t{channels} * kRingBlockFrames;
}

void LRenderRingOutput::WriteBlock(int64_t remaining) { PushBlock(remaining); }

bool LRenderRingOutput::WaitForFinishedBlock(LThread* thread) {
  while (!thread->IsCancelled()) {
    // The timeout only gives the loop a chance to notice cancellation. Several fills between two
    // calls count as one signal.
    if (thread->WaitForHandle(doneEvent, 1000) == LWaitResult::kSignalled) {
      PlatformResetEvent(doneEvent);
      return true;
    }
  }
  return false;
}

int64_t LRenderRingOutput::RingContent() {
  std::lock_guard<std::mutex> hold(ring.lock);
  return ring.Content();
}

int64_t LRenderRingOutput::UpdatePlayedPosition() {
  if (!ring.IsAllocated()) {
    error = kSoundErrorNoRing;
    return playedPosition.load();
  }
  // The device's delay and the ring's content at one moment: the render
  // thread moves frames from one to the other under the ring lock, and two
  // readings apart would count those frames in neither (the position would
  // run ahead, then fall back).
  int64_t padding = 0;
  int64_t content = 0;
  {
    std::lock_guard<std::mutex> hold(ring.lock);
    padding = pcm ? pcm->Delay() : 0;
    content = ring.Content();
  }
  if (padding < 0) {
    error = kSoundErrorWrite;
    padding = 0;
  }
  LAudioSourceRef s = CurrentStream();
  int64_t position = s->GetPosition();
  // For stereo, 8820 samples in the ring and a delay of 2205 frames give 4410 + 2205 = 6615 frames
  // not yet heard.
  int64_t behind = content / channels + padding;
  // MapPosition's result is an offset added to the stream position; the maximum keeps the sum from
  // going below frame 0.
  playedPosition = std::max<int64_t>(0, position + s->MapPosition(-behind, position));
  return playedPosition.load();
}

bool LRenderRingOutput::IsStillPlaying() {
  UpdatePlayedPosition();
  // Until the device has played the last frames too, not only the ring.
  int64_t delay = pcm ? pcm->Delay() : 0;
  return RingContent() > 0 || delay > 0;
}

int64_t LRenderRingOutput::GetQueuedFrames() { return RingContent() / channels; }

void LRenderRingOutput::Close() {
  // The thread is stopped before the PCM it uses is closed, and without holding ring.lock, which
  // the thread may need in order to finish.
  render.StopAndWait();
  if (pcm) pcm->Drop();
  ClosePcm();
  {
    std::lock_guard<std::mutex> hold(ring.lock);
    ring.Empty();
  }
  ReleaseStream();
}

int64_t LRenderRingOutput::FramesToRewind() {
  render.StopAndWait();
  std::lock_guard<std::mutex> hold(ring.lock);
  if (!ring.IsAllocated()) {
    error = kSoundErrorNoRing;
    return 0;
  }
  PlatformResetEvent(ring.dataEvent);
  // Stereo content of 44100 samples with a reserve of 4410 gives 39690 / 2 = 19845 frames. Nothing
  // is dropped here; Restart cuts the ring.
  int64_t beyond = ring.Content() - reserve;
  return beyond > 0 ? beyond / channels : 0;
}

void LRenderRingOutput::Restart(bool refill) {
  {
    std::lock_guard<std::mutex> hold(ring.lock);
    if (!ring.IsAllocated()) {
      error = kSoundErrorNoRing;
      return;
    }
    // Keep one device buffer of what is already rendered; never more than
    // the ring holds (that would replay stale samples).
    if (ring.Content() > reserve) ring.write = (ring.read + reserve) % ring.capacity;
  }
  if (refill) {
    LAudioSourceRef s = CurrentStream();
    // Enough blocks to cover a device buffer: 2205 / 2048 + 1 = 2. At the end of the stream
    // FramesLeft gives 0 and the push adds no samples.
    int64_t blocks = config.bufferFrames / kRingBlockFrames + 1;
    for (int64_t i = 0; i < blocks; ++i) PushBlock(FramesLeft(s));
  }
  RestartOutput();
}

void LRenderRingOutput::RestartOutput() {
  if (pcm && !render.IsRunning()) Start();
}

bool LRenderRingOutput::IsActive() { return pcm != nullptr && render.IsRunning(); }

void LRenderRingOutput::SetPlayPosition(int64_t frame) { Restart(true); }

bool LRenderRingOutput::ReplaceStream(const LAudioSourceRef& source) {
  if (!IsSourceUsable(source)) return false;
  LAudioSourceRef s = FitToDevice(source);
  // The open device keeps its format, so the new stream is converted to it. With no device open,
  // rate and channels go unchecked here, and on failure the held stream stays.
  if (pcm && GetSourceSampleRate(s) != config.rate) {
    LResampleEffect resample;
    resample.targetRate = config.rate;
    LAudioSourceRef out;
    resample.CreateProcessor(&out, s);
    s = out;
  }
  if (!IsSourceUsable(s) || (pcm && GetSourceChannelCount(s) != config.channels)) return false;
  HoldStream(s);
  return true;
}

// The level is in decibels of amplitude: -20 gives 0.1, 0 gives 1, and 6 gives about 2.
void LRenderRingOutput::SetVolume(int8_t level) { gain = std::pow(10.0f, level / 20.0f); }
