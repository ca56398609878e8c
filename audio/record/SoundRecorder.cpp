/*
 * Runs a recording on a thread of its own. Start hands over the sink, launches the thread and
 * waits on an event until Run reports, then reads the outcome from the state. Capture reads,
 * measures and writes the blocks; it leaves its news in atomic flags and posts a message, from
 * which OnQueuedNotify makes the listener calls. The sink and the settings are plain members
 * shared with the thread, so Start waits for an earlier thread to end before it changes them.
 */
#include "audio/record/SoundRecorder.h"

#include <algorithm>
#include <utility>

#include "audio/SinkFormatAdapters.h"
#include "audio/record/CaptureDevice.h"
#include "base/containers/CheckedAlloc.h"
#include "base/containers/MemoryCheck.h"
#include "base/system/SettingsAccess.h"
#include "platform/Event.h"
#include "platform/MessageQueue.h"
#include "platform/Thread.h"

namespace {

constexpr int64_t kMaxBlockFrames = 8192;
constexpr uint32_t kStartWaitMs = 5000;
constexpr int kSkippedBlocks = 5;

// One count shared by every recorder of the process: level updates of ring
// inputs are posted when it passes about a twentieth of a second's blocks.
std::atomic<int32_t> levelPostCounter{0};

// Only the first two channels count; a measurement without channels is taken as silence.
int8_t Loudest(const LSoundLevels& levels) {
  if (levels.count == 0) return -127;
  if (levels.count == 1) return levels.levels[0];
  return std::max(levels.levels[0], levels.levels[1]);
}

}  // namespace

int8_t RecordLowThreshold(int8_t threshold) {
  // The limit keeps the subtraction inside int8_t: -40 gives -44 and -122 gives -126, but -126
  // would give -130.
  return threshold < -122 ? int8_t{-127} : static_cast<int8_t>(threshold - 4);
}

int64_t SinkLengthMs(const LAudioSink& sink) {
  if (sink.sampleRate <= 0) return 0;
  const int64_t rate = sink.sampleRate;
  // 100000 frames at 44100 Hz are 2 whole seconds and 11800 frames, so 2000 + 267 = 2267 ms.
  return sink.framesWritten / rate * 1000 + sink.framesWritten % rate * 1000 / rate;
}

LSoundRecorder::LSoundRecorder() : listener(&defaultListener) {
  SetName("LSoundRecorder<T>");
  sink = CreateNullAudioSink();
  started = PlatformCreateEvent(true, false);
  recordEvent = PlatformCreateEvent(true, false);
}

LSoundRecorder::~LSoundRecorder() {
  Stop();
  // Run turns the state idle before it closes the input, so Stop may return at once. This wait
  // keeps the events and the input until the thread is gone.
  StopAndWait();
  PlatformCloseHandle(started);
  PlatformCloseHandle(recordEvent);
  input.Close();
}

void LSoundRecorder::SetDevice(const LSoundInputDevice& device) {
  // Another kind changes which part of the input is in use, so the thread has to end first.
  if (state != kRecorderIdle && device.kind != input.kind) Stop();
  // The thread reads the input's device while it opens it: a device of
  // the same kind chosen meanwhile waits for the next start.
  if (IsRunning()) {
    nextDevice = device;
    deviceWaiting = true;
    return;
  }
  input.SetDevice(device);
}

void LSoundRecorder::Reset() {
  sink.ResetToNull();
  endPosition = 0;
  state = kRecorderIdle;
}

bool LSoundRecorder::Start(const LAudioSinkRef& newSink, const int64_t* maximum, const int8_t* level,
                           const int64_t* silence, uint16_t startFlags) {
  if (state != kRecorderIdle) Stop();
  // A thread that ended after an input error is gone before the sink is
  // touched again.
  StopAndWait();
  if (deviceWaiting) {
    input.SetDevice(nextDevice);
    deviceWaiting = false;
  }
  input.ClearError();
  if (!newSink || (newSink->flags & kAudioSinkFailed)) return false;
  sink = newSink;
  channelCount = sink->channels;
  maximumMs = *maximum;
  threshold = *level;
  lowThreshold = RecordLowThreshold(threshold);
  silenceMs = *silence;
  endPosition = SinkLengthMs(*sink);
  // What the sink held before counts as sound: a final trim never cuts
  // into an earlier recording.
  lastSound = endPosition;
  flags = startFlags;
  maximumReached = false;
  levelsPending = false;
  stateChanged = false;
  // Set before the thread starts: Capture branches on it, and Run turns it idle when the open
  // fails.
  state = (flags & kRecordAtOnce) ? kRecorderRecording : kRecorderWaiting;
  // A signal left from the last run would end the wait below before the new thread has reported.
  PlatformResetEvent(started);
  if (flags & kRecordHold)
    PlatformResetEvent(recordEvent);
  else
    PlatformSetEvent(recordEvent);
  bool reported = LThread::Start(kThreadPriorityNormal) && PlatformWaitForHandle(started, kStartWaitMs) == 0;
  if (!reported) {
    StopAndWait();
    Reset();
    maximumReached = false;
    levelsPending = false;
    stateChanged = false;
    return false;
  }
  // A failed open sets the state to idle before it signals, so any other state means that the
  // input is open.
  if (state != kRecorderIdle) {
    if (flags & kRecordAtOnce)
      listener->OnRecording(context);
    else
      listener->OnWaitingForSound(context);
    return true;
  }
  StopAndWait();
  Reset();
  return false;
}

void LSoundRecorder::Stop() {
  if (state == kRecorderIdle) return;
  // The thread drains the input and trims the sink before it ends, so OnStopped finds the
  // recording complete.
  StopAndWait();
  sink.ResetToNull();
  listener->OnStopped(context);
  endPosition = 0;
  state = kRecorderIdle;
}

void LSoundRecorder::Release() { PlatformSetEvent(recordEvent); }

void LSoundRecorder::Run() {
  // The thread's own reference: opening and converting may put an adapter in its place, while the
  // member keeps the sink given to Start.
  LAudioSinkRef target = sink;
  bool opened = input.Open(&target);
  if (!opened && input.Error() == kRecordErrorFormat) {
    // Once more with the sink resampled to what the device captures at.
    int32_t rate = input.kind == 2 ? input.ring.GetCaptureRate(target->sampleRate) : target->sampleRate;
    if (rate != target->sampleRate) ConvertAudioSinkFormat(rate, target->channels, &target);
    opened = !(target->flags & kAudioSinkFailed) && input.Open(&target);
  }
  if (!opened) {
    target.ResetToNull();
    sink.ResetToNull();
    state = kRecorderIdle;
    PlatformSetEvent(started);
    return;
  }
  // Asked only now, because the block size depends on what Open settled.
  const uint64_t samples = static_cast<uint64_t>(std::max<int64_t>(input.BlockSamples(), 1));
  float* current = AllocFloatArray(samples);
  float* previous = AllocFloatArray(samples);
  if (!current || !previous) {
    CheckedFree(current);
    CheckedFree(previous);
    input.Stop();
    input.Close();
    target.ResetToNull();
    sink.ResetToNull();
    state = kRecorderIdle;
    PlatformSetEvent(started);
    return;
  }
  bool capturing = false;
  // A held start reports before it waits, as the hold may last longer than Start's 5000 ms.
  if (flags & kRecordHold) PlatformSetEvent(started);
  if (!(flags & kRecordHold) || WaitForHandle(recordEvent, kWaitInfinite) == LWaitResult::kSignalled) {
    if (input.kind == 0) PlatformSetCurrentThreadPriority(kThreadPriorityHighest);
    capturing = input.Start();
    PlatformSetEvent(started);
    if (capturing && !Capture(target, current, previous)) {
      // The handler on the owner's thread reports the error and stops us.
      PlatformPostMessage(Window(), kMessageUser, 0, 0);
      (void)WaitMs(kWaitInfinite);
    }
  }
  input.Stop();
  if (capturing) {
    // While waiting for sound, the rest of the input is dropped like any other quiet block.
    if (state == kRecorderRecording)
      for (int64_t n; (n = input.Drain(current)) > 0;) target->Write(current, n);
    // With the last sound ending at 10000 ms, the sink is cut at 10450 ms.
    if (ReadSettingBool(u"Recorder", u"Autotrim", false)) target->TruncateMs(lastSound + kRecordTrimTailMs);
  }
  CheckedFree(current);
  CheckedFree(previous);
  maximumReached = false;
  levelsPending = false;
  target.ResetToNull();
  sink.ResetToNull();
  state = kRecorderIdle;
  stateChanged = true;
  input.Close();
}

// Both buffers come by reference because the loop swaps them; Run frees whatever they point to at
// the end.
bool LSoundRecorder::Capture(LAudioSinkRef& target, float*& current, float*& previous) {
  const int32_t channels = input.kind == 2 ? input.ring.channels : input.block.channels;
  int skip = (flags & kRecordAtOnce) ? 0 : kSkippedBlocks;
  int64_t previousFrames = 0;
  int64_t n = 0;
  while (input.ReadBlock(this, current, &n)) {
    if (skip > 0) {
      --skip;
      continue;
    }
    n = std::min(n, kMaxBlockFrames);
    // An empty block adds nothing to the sink, and silence is measured by the sink's length, so it
    // does not count as silence either.
    if (n == 0) continue;
    LSoundLevels measured;
    MeasureSoundLevels(&measured, current, n, channels);
    const int8_t loudest = Loudest(measured);
    if (state == kRecorderWaiting) {
      if (loudest < threshold) {
        // The swap keeps the quiet block as a possible pre-roll without copying it.
        std::swap(current, previous);
        previousFrames = n;
      } else {
        LSoundLevels firstHalf;
        // If the first half is already loud, the sound may have begun in the block before, so up
        // to half a block of that one's end is written first: 4096 frames for a block of 8192.
        // Otherwise the quiet first half is lead-in enough.
        MeasureSoundLevels(&firstHalf, current, n / 2, channels);
        if (Loudest(firstHalf) >= threshold && previousFrames > 0) {
          const int64_t tail = std::min(n - n / 2, previousFrames);
          target->Write(previous + (previousFrames - tail) * channels, tail);
        }
        target->Write(current, n);
        previousFrames = 0;
        // The block that ended the wait is sound: a later cut keeps it.
        lastSound = SinkLengthMs(*target);
        endPosition = lastSound;
        state = kRecorderRecording;
        stateChanged = true;
      }
    } else if (state == kRecorderRecording) {
      target->Write(current, n);
      const int64_t now = SinkLengthMs(*target);
      // The lower threshold keeps sound near the limit from switching the state back and forth:
      // started at -40, recording counts blocks down to -44 as sound.
      if (loudest >= lowThreshold) {
        lastSound = now;
        endPosition = now;
      } else if (now - lastSound <= silenceMs) {
        endPosition = now;
      } else {
        // endPosition still marks the end of the last block within the silence limit, so the cut
        // is counted from there and not from this block.
        target->TruncateMs(endPosition + kRecordTrimTailMs);
        std::swap(current, previous);
        previousFrames = n;
        state = kRecorderWaiting;
        stateChanged = true;
      }
      // Only a flag: blocks are still written until the owner's thread calls Stop, so the sink can
      // run past the maximum. 0 or less sets no limit.
      if (maximumMs > 0 && maximumMs < now) maximumReached = true;
    }
    PostLevels(measured, n, target->sampleRate);
  }
  // A read that ended because the thread was told to stop is no failure, whatever error the input
  // holds.
  return input.Error() == 0 || IsCancelled();
}

void LSoundRecorder::PostLevels(const LSoundLevels& measured, int64_t frames, int32_t rate) {
  if (input.kind == 2) {
    // At 48000 Hz, blocks of 480 frames give 100 / 20 = 5: counts 0 to 5 are passed over and the
    // seventh block posts, about every 70 ms. Blocks of 8192 give 0, so every second one posts.
    // The frame count must not be 0, which Capture ensures.
    const int64_t limit = rate / frames / 20;
    int32_t seen = levelPostCounter.load();
    if (seen <= limit) {
      levelPostCounter.fetch_add(1);
      return;
    }
    // If another recorder changed the shared count meanwhile, this update is left out.
    if (!levelPostCounter.compare_exchange_strong(seen, 0)) return;
  }
  {
    std::lock_guard<std::mutex> hold(levelsLock);
    levels = measured;
  }
  // Set after the levels are stored, so whoever sees the flag finds them in place.
  levelsPending = true;
  PlatformPostMessage(Window(), kMessageUser, 0, 0);
}

void LSoundRecorder::OnQueuedNotify() {
  // The error comes first and ends the handling. The recorder is idle and the error cleared before
  // the listener hears the code.
  if (const int32_t code = input.Error(); code != 0 && IsRunning()) {
    StopAndWait();
    Reset();
    input.ClearError();
    listener->OnError(code, context);
    return;
  }
  if (maximumReached) {
    Stop();
    return;
  }
  // Taking the flag merges several queued messages into one update.
  if (levelsPending.exchange(false)) {
    const int64_t position = endPosition;
    listener->OnPosition(&position, context);
    // Copied so that the lock is not held during the listener's call, which would block the
    // capture thread.
    LSoundLevels copy;
    {
      std::lock_guard<std::mutex> hold(levelsLock);
      copy = levels;
    }
    listener->OnLevels(&copy, context);
  }
  if (stateChanged.exchange(false)) {
    // Only the present state is told: two quick changes give one call, and idle gives none.
    const int32_t now = state;
    if (now == kRecorderWaiting)
      listener->OnWaitingForSound(context);
    else if (now == kRecorderRecording)
      listener->OnRecording(context);
  }
}
