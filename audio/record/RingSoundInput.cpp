/*
 * Captures float audio on its own thread and passes it through a ring buffer to the recorder's
 * thread. Run reads the device and Push fills the ring; ReadBlock empties it, with dataEvent
 * waking the reader and spaceEvent a waiting Push. The order is SetDevice, Open, StartCapture,
 * ReadBlock, StopCapture, Drain, Close. The ring's lock guards its content, and error carries a
 * device failure across the threads.
 */
#include "audio/record/RingSoundInput.h"

#include <algorithm>

#include "audio/SinkFormatAdapters.h"
#include "audio/record/CaptureDevice.h"
#include "base/containers/CheckedAlloc.h"
#include "base/containers/MemoryCheck.h"
#include "platform/Event.h"
#include "platform/Thread.h"

namespace {

constexpr int64_t kMaxBlockFrames = 8192;
constexpr uint32_t kCaptureSliceMs = 100;

}  // namespace

LRingSoundInput::LRingSoundInput() { SetName("LSoundRecLLWCA capture"); }

LRingSoundInput::~LRingSoundInput() { Close(); }

void LRingSoundInput::SetDevice(const LSoundInputDevice& chosen) {
  device = chosen;
  pcmName = FindSoundInputPcm(device, &loopback);
  error = pcmName.empty() ? kRecordErrorNoDevice : 0;
}

bool LRingSoundInput::Open(LAudioSinkRef* sink) {
  Close();
  if (pcmName.empty()) {
    error = kRecordErrorNoDevice;
    return false;
  }
  const int32_t wantedChannels = (*sink)->channels;
  if (wantedChannels == 0) {
    error = kRecordErrorNoChannels;
    return false;
  }
  pcm = OpenCapturePcm(pcmName.c_str());
  if (!pcm) {
    error = kRecordErrorNoDevice;
    return false;
  }
  int32_t nativeRate = 0, nativeChannels = 0;
  pcm->GetNativeFormat(&nativeRate, &nativeChannels);
  // The sink's format first; what the device cannot give, the adapted sink
  // converts.
  LPcmConfig config;
  bool configured = false;
  const int32_t sinkRate = (*sink)->sampleRate;
  // The sink's rate is tried with both channel counts before the native rate. Counts above 255 are
  // skipped because the sink adapter takes them as one byte.
  for (int32_t r : {sinkRate, nativeRate}) {
    for (int32_t c : {wantedChannels, nativeChannels}) {
      if (configured || r <= 0 || c <= 0 || c > 255) continue;
      config = LPcmConfig{};
      config.rate = r;
      config.channels = c;
      config.format = kPcmFormatFloat;
      config.bufferFrames = r / 5;  // 200 ms
      config.periodFrames = r / 100;
      configured = pcm->Configure(&config) == 0;
    }
  }
  if (!configured) {
    error = kRecordErrorFormat;
    Close();
    return false;
  }
  // The values are read back from the configuration, so whatever Configure left there sizes the
  // buffers and adapts the sink.
  rate = config.rate;
  channels = config.channels;
  periodFrames = std::clamp<int64_t>(config.periodFrames, 32, kMaxBlockFrames);
  scratch = AllocFloatArray(static_cast<uint64_t>(periodFrames * channels));
  // The ring holds 4 seconds: 48000 Hz stereo needs 384000 floats.
  if (!scratch || !ring.Allocate(static_cast<int64_t>(rate) * 4000 / 1000 * channels)) {
    error = kRecordErrorCapture;
    Close();
    return false;
  }
  // The caller's sink is replaced only after the adapted copy has proved usable.
  LAudioSinkRef adapted = *sink;
  ConvertAudioSinkFormat(rate, static_cast<uint8_t>(channels), &adapted);
  if (adapted->flags & kAudioSinkFailed) {
    error = kRecordErrorFormat;
    Close();
    return false;
  }
  *sink = adapted;
  error = 0;
  return true;
}

int32_t LRingSoundInput::GetCaptureRate(int32_t defaultRate) {
  if (error == 0 && rate > 0) return rate;
  if (!pcmName.empty()) {
    // A device that is already open is asked directly; otherwise one is opened just for the
    // question and deleted again.
    LPcmInput* probe = pcm ? nullptr : OpenCapturePcm(pcmName.c_str());
    LPcmInput* asked = pcm ? pcm : probe;
    int32_t r = 0, c = 0;
    if (asked) asked->GetNativeFormat(&r, &c);
    delete probe;
    if (r > 0) return r;
  }
  return defaultRate;
}

bool LRingSoundInput::StartCapture() {
  if (!pcm || !ring.IsAllocated()) return false;
  {
    // The ring and its event are cleared before the thread starts, so leftovers of an earlier run
    // neither reach the reader nor wake it.
    std::lock_guard<std::mutex> hold(ring.lock);
    ring.Empty();
    PlatformResetEvent(ring.dataEvent);
  }
  framesRead = 0;
  droppedFrames = 0;
  emptyBlocks = 0;
  if (!pcm->Start()) {
    error = kRecordErrorCapture;
    return false;
  }
  return Start(kThreadPriorityHighest);
}

void LRingSoundInput::StopCapture() {
  // The thread ends before the device is stopped, so Run does not mistake the stop for a failure.
  // The ring keeps its content for Drain.
  StopAndWait();
  framesRead = 0;
  if (pcm) pcm->Stop();
}

void LRingSoundInput::Run() {
  while (!IsCancelled()) {
    if (!pcm || !scratch || !ring.IsAllocated() || channels <= 0) break;
    int64_t n = pcm->Read(scratch, periodFrames, kCaptureSliceMs);
    if (n < 0) break;
    // Push returns false only when cancelled, so this leaves without reporting an error.
    if (n > 0 && !Push(scratch, n)) return;
  }
  if (IsCancelled()) return;
  // The error is set before the reader is woken to see it.
  error = kRecordErrorCapture;
  PlatformSetEvent(ring.dataEvent);
}

// Stores what fits and then either drops the rest or waits, as the device asks. With 480 frames
// and room for 100, 380 are counted as dropped or pushed once the reader has made room.
bool LRingSoundInput::Push(const float* samples, int64_t frames) {
  const bool wait = pcm->WaitsForReader();
  while (frames > 0) {
    int64_t fit;
    {
      std::lock_guard<std::mutex> hold(ring.lock);
      fit = std::min(frames, ring.FreeSpace() / channels);
      ring.Push(samples, fit * channels);
      // Reset under the lock, so a reader that pops afterwards sets the event again and its
      // wake-up is not lost.
      if (fit < frames && wait) PlatformResetEvent(ring.spaceEvent);
    }
    if (fit > 0) PlatformSetEvent(ring.dataEvent);
    samples += fit * channels;
    frames -= fit;
    if (frames == 0) break;
    if (!wait) {
      droppedFrames += frames;
      break;
    }
    if (WaitForHandle(ring.spaceEvent, kWaitInfinite) == LWaitResult::kCancelled) return false;
  }
  return true;
}

// True does not promise audio: framesRead holds the count and may be 0, as when a loopback device
// is silent for the whole wait.
bool LRingSoundInput::ReadBlock(LThread* reader, float* buffer) {
  framesRead = 0;
  if (reader->IsCancelled()) return false;
  if (!ring.IsAllocated() || channels <= 0) {
    error = kRecordErrorCapture;
    return false;
  }
  int64_t available;
  {
    std::lock_guard<std::mutex> hold(ring.lock);
    available = ring.Content() / channels;
    if (available == 0) PlatformResetEvent(ring.dataEvent);
  }
  if (available == 0) {
    // Checked only once the ring is empty, so audio captured before a failure is still delivered.
    // It also follows the event's reset: a failure signalled before that reset is seen here, and a
    // later one wakes the wait.
    if (error != 0) return false;
    LWaitResult waited = reader->WaitForHandle(ring.dataEvent, dataWaitMs);
    if (waited == LWaitResult::kCancelled) return false;
    if (waited == LWaitResult::kTimedOut) {
      if (loopback) {
        ++emptyBlocks;
        return true;
      }
      error = kRecordErrorStalled;
      return false;
    }
    std::lock_guard<std::mutex> hold(ring.lock);
    available = ring.Content() / channels;
  }
  if (available == 0) {
    if (error != 0) return false;
    return true;
  }
  // The count stays valid between the two locks, because the capture thread only adds frames.
  int64_t n = std::min(available, kMaxBlockFrames);
  {
    std::lock_guard<std::mutex> hold(ring.lock);
    ring.Pop(buffer, n * channels);
  }
  PlatformSetEvent(ring.spaceEvent);
  framesRead = n;
  return true;
}

// Works only after the capture thread has ended. It returns up to 8192 frames a call, so the
// caller repeats it until it gets 0.
int64_t LRingSoundInput::Drain(float* buffer) {
  if (!ring.IsAllocated() || channels <= 0 || IsRunning()) return 0;
  std::lock_guard<std::mutex> hold(ring.lock);
  int64_t n = std::min(ring.Content() / channels, kMaxBlockFrames);
  ring.Pop(buffer, n * channels);
  return n;
}

void LRingSoundInput::Close() {
  // The thread must end first, since Run uses the device, scratch and ring freed below. The error
  // is left alone, so Open can set it before calling this.
  StopAndWait();
  delete pcm;
  pcm = nullptr;
  CheckedFree(scratch);
  scratch = nullptr;
  ring.Free();
  rate = 0;
  channels = 0;
}
