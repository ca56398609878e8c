/*
 * Drives an export by alternating two steps until the video ends. RunLoop writes up to half a
 * second of audio, then VideoStep reads and writes frames until the video time has caught up with
 * the audio time; with no audio flowing, sound does not pace the frames. The steps share one
 * LLoopState and pass codes: -1 asks for another round, 3 means the video is over, 1 and 2 are
 * final results. RunVideoConversion answers 3 with the audio tail, then repeats the last frame if
 * asked, reads the final duration and releases the target, in that order.
 */
#include "export/front/ExportFrameLoop.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "base/media/AudioSourceOps.h"
#include "base/containers/CheckedAlloc.h"
#include "base/text/Format.h"
#include "platform/Clock.h"

namespace {

std::atomic<LExportClock> g_clock{nullptr};

uint64_t NowMs() {
  LExportClock clock = g_clock.load();
  return clock ? clock() : PlatformTickCount64();
}

int64_t AudioTimeMs(int64_t frames, int32_t rate) {
  if (rate <= 0) return 0;
  // Whole seconds and the remainder are converted apart, so a large frame count is not multiplied
  // by 1000. 66150 frames at 44100 Hz give 1000 + 22050 * 1000 / 44100 = 1500 ms.
  return frames / rate * 1000 + (frames % rate) * 1000 / rate;
}

// A frame read's stage of the progress: the source's texts go one line lower
// and any fraction it reports stays at the loop's position.
class LFrameReadSink final : public LForwardingProgressSink {
 public:
  LFrameReadSink(LProgressSink* inner, double position) : LForwardingProgressSink(inner), position_(position) {}
  void SetText(const char16_t* text, int32_t line) override { inner->SetText(text, line + 1); }
  void SetProgress(double) override { inner->SetProgress(position_); }
  // Swallowed so that a source cannot change the bar mode RunVideoConversion has chosen.
  void SetIndeterminate() override {}
  void SetDeterminate() override {}

 private:
  double position_;
};

// What one run keeps between its steps.
struct LLoopState {
  LProgressSink& sink;
  LExportTarget& target;
  // Holds kExportAudioPiece frames of all channels; RunVideoConversion allocates and frees it.
  float* audio = nullptr;
  int32_t rate = 44100;
  int32_t channels = 1;
  bool hasAudio = false;
  int64_t audioFrames = 0;
  int64_t audioTimeMs = 0;
  int64_t videoTimeMs = 0;
  int64_t previousTimeMs = 0;
  bool frameWritten = false;
  // Failed reads in a row; a frame read or audio still to come sets it back to 0.
  int32_t retries = 0;
  uint64_t nextTick = 0;
  int64_t lengthMs = 0;
  // The fraction last reported, which LFrameReadSink keeps showing during a read.
  double shown = 0.0;
  // The last frame the writer took, filled only when repeatLastFrame is set.
  LVideoFrame kept;
};

// Reads (or makes silent) and writes n frames in pieces; false on cancel.
bool MoveAudio(LLoopState& s, int64_t n) {
  LAudioSource* source = s.target.audioSource.get();
  while (n > 0) {
    if (s.sink.IsCancelled()) return false;
    // Half a second at 44100 Hz, 22050 frames, goes out as 8192, 8192 and 5666, with a cancel
    // check before each piece.
    int64_t piece = std::min(n, kExportAudioPiece);
    // A source that delivers less than asked must never leave an earlier
    // piece's samples in the buffer: clear before every read.
    std::memset(s.audio, 0, static_cast<size_t>(piece * s.channels) * sizeof(float));
    if (s.hasAudio && source) source->Read(s.audio, piece);
    s.target.audioSink->Write(s.audio, piece);
    n -= piece;
  }
  return true;
}

bool AudioUsable(const LLoopState& s) {
  LAudioSource* source = s.target.audioSource.get();
  return s.hasAudio && source && source->state == kAudioStateUsable;
}

// The audio still to come of a bounded stream; live streams always flow.
int64_t AudioRemaining(const LLoopState& s) {
  LAudioSource* source = s.target.audioSource.get();
  if (!AudioUsable(s)) return 0;
  return source->GetLength() - source->GetPosition();
}

void Report(LLoopState& s) {
  uint64_t now = NowMs();
  // Limits reports to one per 100 ms, however fast frames arrive.
  if (now < s.nextTick) return;
  s.shown = ShowVideoPosition(s.sink, s.videoTimeMs, s.lengthMs);
  s.nextTick = now + 100;
}

// The audio tail after the video ended: 0, or 1 on cancel.
void FlushAudioTail(LLoopState& s) {
  LAudioSource* source = s.target.audioSource.get();
  if (!AudioUsable(s)) return;
  int64_t endFrames = MillisecondsToSamples(s.videoTimeMs, s.rate);
  int64_t idleMs = 0;
  while (source->IsLive() || source->GetPosition() < source->GetLength()) {
    if (s.sink.IsCancelled()) return;
    if (s.target.stopAtSourceEnd && s.audioFrames >= endFrames) return;
    int64_t remaining = source->GetLength() - source->GetPosition();
    if (remaining > 0) {
      int64_t n = std::min(remaining, kExportAudioPiece);
      // The check above leaves at least one frame to go. With the video ending at 2000 ms and
      // 44100 Hz, endFrames is 88200; after 85000 frames the last piece is 3200.
      if (s.target.stopAtSourceEnd) n = std::min(n, endFrames - s.audioFrames);
      if (!MoveAudio(s, n)) return;
      s.audioFrames += n;
      idleMs = 0;
      continue;
    }
    // A live stream with nothing yet: wait in steps, up to the idle limit.
    if (s.sink.WaitMs(30) == LWaitResult::kCancelled) return;
    // Only waits in a row count, since delivered audio resets the sum: 100 waits of 30 ms reach
    // the limit.
    idleMs += 30;
    if (idleMs >= kExportLiveAudioIdleMs) return;
  }
}

// Writes one frame read from the source: 0 go on, 2 the writer refused it.
int32_t WriteFrame(LLoopState& s, LVideoFrame& frame) {
  LFrameSink* writer = s.target.videoWriter.get();
  // Stamps must rise strictly. Of frames at 40, 40 and 80 ms the second is dropped and noted in
  // the target, and the export goes on; the first frame passes whatever its time.
  if (s.frameWritten && frame.time <= s.previousTimeMs) {
    s.target.nonIncreasingStamps = 1;
    return 0;
  }
  s.previousTimeMs = frame.time;
  const LImageFormat& want = writer->format.image;
  if (want.format != kPixelNone && frame.buffer.format != want.format) {
    LVideoFrame converted;
    converted.buffer.SetFormat(want);
    // If the conversion fails, the frame goes to the writer as it was, and PutFrame decides.
    if (converted.buffer.ConvertFrom(frame.buffer)) {
      converted.time = frame.time;
      converted.flags = frame.flags;
      frame.Swap(converted);
    }
  }
  if (!writer->PutFrame(frame)) {
    s.target.writerFailed = 1;
    if (writer->GetNullKind() == kFrameNullOutOfMemory) s.target.writerOutOfMemory = 1;
    return 2;
  }
  s.frameWritten = true;
  if (s.target.repeatLastFrame) s.kept.MoveFrom(frame);
  return 0;
}

// The video step: frames until the video time reaches the audio written.
// Returns -1 to go round again, 3 for the tail, or a final result.
int32_t VideoStep(LLoopState& s, bool audioFlowing, uint32_t waitMs) {
  for (;;) {
    // With audio written to 500 ms and frames 40 ms apart, the step goes on past 480 and returns
    // after the frame at 520.
    if (audioFlowing && s.videoTimeMs >= s.audioTimeMs) return -1;
    LFrameSource* source = s.target.frameSource.get();
    LVideoFrame frame;
    LFrameReadSink readSink(&s.sink, s.shown);
    if (!source->ReadFrame(readSink, frame, waitMs)) {
      if (s.target.waitWithoutLimit) {
        if (s.sink.IsCancelled()) return 1;
        // A chain that broke down (a frame it could not convert, a reader
        // error) is a failure, not the end of the stream.
        if (source->IsNull()) return 2;
        return 3;
      }
      if (s.sink.IsCancelled()) return 1;
      int64_t duration = source->length;
      if (s.audioTimeMs >= duration && s.target.stopAtSourceEnd) return 3;
      // With a limited wait, a failed read may only mean that no frame was ready yet. RunLoop
      // gives up after 300 such reads in a row, about 30 seconds if each uses its full 100 ms.
      ++s.retries;
      return -1;
    }
    s.retries = 0;
    // Read before WriteFrame, which may move the frame into s.kept.
    s.videoTimeMs = frame.time;
    int32_t written = WriteFrame(s, frame);
    if (written != 0) return written;
    Report(s);
    // Checked after writing, so the frame that reaches the limit is still in the file.
    if (s.target.timeLimitMs > 0 && s.videoTimeMs >= s.target.timeLimitMs) return 3;
    // RunLoop checks for cancel first in its next round and returns 1 there.
    if (s.sink.IsCancelled()) return -1;
  }
}

void ReleaseTarget(LExportTarget& target) {
  target.audioSource.Reset();
  target.audioSink.ResetToNull();
  target.frameSource.Clear();
  target.videoWriter.ResetToNull();
}

int32_t RunLoop(LLoopState& s) {
  LExportTarget& t = s.target;
  uint32_t waitMs = t.waitWithoutLimit ? kWaitInfinite : 100;
  for (;;) {
    if (s.sink.IsCancelled()) return 1;
    if (t.frameSource->GetNullKind() == kFrameNullNoSource) return 2;
    if (s.retries >= 300) return 3;
    bool audioFlowing = false;
    if (AudioUsable(s)) {
      LAudioSource* source = t.audioSource.get();
      // A live stream is not at its end just because nothing is waiting; it is asked again in the
      // next round.
      bool atEnd = !source->IsLive() && source->GetPosition() >= source->GetLength();
      if (!atEnd) {
        int64_t remaining = AudioRemaining(s);
        int64_t n = 0;
        if (remaining > 0) {
          s.retries = 0;
          n = std::min(remaining, static_cast<int64_t>(s.rate) * 500 / 1000);
          audioFlowing = true;
        }
        s.audioFrames += n;
        if (!MoveAudio(s, n)) return 1;
        s.audioTimeMs = AudioTimeMs(s.audioFrames, s.rate);
      }
    }
    int32_t r = VideoStep(s, audioFlowing, waitMs);
    if (r >= 0) return r;
  }
}

}  // namespace

void SetExportClockForTesting(LExportClock clock) { g_clock.store(clock); }

double ShowVideoPosition(LProgressSink& sink, int64_t positionMs, int64_t durationMs) {
  char16_t text[260];
  LFixedStringW target(text, 260);
  int64_t p = positionMs < 0 ? 0 : positionMs;
  // 3723004 ms shows as 01:02:03.004.
  uint64_t n = FormatString(&target, u"Video position: %.2lld:%.2lld:%.2lld.%.3lld",
               FormatArgs(p / 3600000, p % 3600000 / 60000, p % 60000 / 1000, p % 1000).data());
  // The returned count may exceed what fits, so the terminator is held to the last element.
  text[n < 259 ? n : 259] = 0;
  sink.SetText(text, 1);
  if (durationMs == 0) return 0.0;
  double fraction = std::min(1.0, static_cast<double>(p) / static_cast<double>(durationMs));
  sink.SetProgress(fraction);
  return fraction;
}

int32_t RunVideoConversion(LProgressSink& sink, LExportTarget& target, const char16_t* statusText) {
  LLoopState s{sink, target};
  sink.SetText(statusText ? statusText : u"Converting video file...", 0);
  ShowVideoPosition(sink, 0, 100);
  int64_t duration = target.frameSource->length;
  // The time limit stands in for a missing duration and shortens a longer one: 60000 ms with a
  // limit of 10000 counts as 10000.
  if (duration < 1) s.lengthMs = target.timeLimitMs > 0 ? target.timeLimitMs : 0;
  else s.lengthMs = target.timeLimitMs > 0 && target.timeLimitMs < duration ? target.timeLimitMs : duration;
  bool determinate = s.lengthMs != 0 && duration != kFrameLengthUnknown;
  if (determinate) sink.SetDeterminate();
  else sink.SetIndeterminate();

  LAudioSource* audio = target.audioSource.get();
  s.hasAudio = audio && audio != GetSilentAudioSource();
  if (s.hasAudio) {
    s.rate = audio->sampleRate;
    s.channels = audio->channels ? audio->channels : 1;
  }
  // Stands as the failure result if the audio buffer cannot be allocated.
  int32_t result = 2;
  s.audio = static_cast<float*>(CheckedMalloc(static_cast<uint64_t>(s.channels) * kExportAudioPiece * sizeof(float)));
  if (s.audio) {
    result = RunLoop(s);
    if (result == 3) {
      FlushAudioTail(s);
      if (determinate) sink.SetProgress(1.0);
      result = 0;
    }
  }
  if (target.repeatLastFrame && s.kept.IsValid()) {
    uint32_t flags = s.kept.flags;
    // The repeat bypasses WriteFrame, so it needs a later stamp of its own to keep the times
    // rising.
    s.kept.time += 45;
    s.kept.flags |= 0x10000;
    target.videoWriter->PutFrame(s.kept);
    s.kept.flags = flags;
  }
  // Must follow the repeated frame, which can still move writtenTime, and precede ReleaseTarget,
  // which drops the writer.
  target.finalDuration = static_cast<double>(target.videoWriter->writtenTime);
  ReleaseTarget(target);
  sink.SetText(u"", 1);
  if (!determinate) sink.SetDeterminate();
  CheckedFree(s.audio);
  return result;
}
