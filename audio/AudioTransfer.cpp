/*
 * Moves audio from a source into a sink in blocks of at most 8192 frames, reporting progress and
 * answering cancel requests on the way. Both pumps first bring the source to the sink's rate and
 * channel count, since frames are written just as they were read. TransferAudio counts down a
 * known number of frames from the source's current position, while TransferAudioStream rewinds to
 * frame 0 and asks again on each pass how much can be read. Local handles hold the streams during
 * a run; the job keeps its own until ReleaseAudioTransferJob.
 */
#include "audio/AudioTransfer.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "audio/CrossfadeSource.h"
#include "audio/LimiterSource.h"
#include "audio/SourceFormatConversion.h"
#include "base/containers/CheckedAlloc.h"
#include "base/text/Format.h"
#include "base/containers/MemoryCheck.h"
#include "base/threads/ProgressSink.h"
#include "base/text/Strings.h"
#include "platform/Clock.h"

namespace {

std::atomic<void (*)(LAudioSource*, int32_t)> gWait{nullptr};

constexpr int64_t kStreamTextIntervalMs = 201;
constexpr int32_t kLiveWaitMs = 150;
constexpr int kCompactPathLength = 45;

// Cancel tests every sixteenth check, the first included.
struct LCancelCheck {
  LProgressSink* progress;
  uint32_t calls = 0;
  // A full pass of TransferAudio makes 21 checks (one, then ten after reads and ten after writes),
  // so the progress sink is asked at least once in it.
  bool Cancelled() { return (calls++ % 16) == 0 && progress->IsCancelled(); }
};

// The float buffer of a pass: ten blocks from the checked allocator, or one
// block when that cannot be had.
struct LTransferBuffer {
  float* data = nullptr;
  int blocks = 0;
  bool large = false;
  // For stereo a block is 8192 * 2 = 16384 floats, so ten take 655360 bytes. Callers must size
  // their passes by blocks, not by wanted, because the fallback leaves room for one block only.
  bool Allocate(int channels, int wanted) {
    uint64_t block = static_cast<uint64_t>(kTransferBlockFrames) * channels;
    if (wanted > 1) data = AllocFloatArray(block * wanted);
    if (data) {
      blocks = wanted;
      large = true;
      return true;
    }
    data = static_cast<float*>(CheckedMalloc(block * sizeof(float)));
    blocks = 1;
    return data != nullptr;
  }
  ~LTransferBuffer() {
    if (data) CheckedFree(data);
  }
};

// Replaces the caller's handle when a limiter is needed, so lengths and positions must be asked of
// the stream it holds afterwards.
void LimitIfNeeded(LAudioSourceRef* source) {
  if ((*source)->peakBound <= kLimit16Bit) return;
  LLimiterEffect limiter(kLimit16Bit);
  LAudioSourceRef limited;
  limiter.CreateProcessor(&limited, *source);
  *source = limited;
}

// The path in at most 45 characters: its start, "..." and its end, the file
// name kept whole where it fits.
void CompactPath(const char16_t* path, LStringW* out) {
  out->Clear();
  if (!path) return;
  uint64_t n = 0;
  while (path[n]) ++n;
  if (n <= kCompactPathLength) {
    out->Append(path, n);
    return;
  }
  uint64_t name = n;
  while (name > 0 && path[name - 1] != u'/' && path[name - 1] != u'\\') --name;
  // The tail takes the separator along. With 60 characters and a 10-character file name, name is
  // 50, tail is 60 - 49 = 11 and head is 42 - 11 = 31, which with the dots makes 45. A file name
  // longer than that allows loses its start, and head becomes 0.
  uint64_t tail = std::min<uint64_t>(n - (name > 0 ? name - 1 : 0), kCompactPathLength - 3);
  uint64_t head = kCompactPathLength - 3 - tail;
  out->Append(path, head);
  out->Append(u"...");
  out->Append(path + n - tail, tail);
}

}  // namespace

void SetTransferWaitForTesting(void (*wait)(LAudioSource*, int32_t)) { gWait.store(wait); }

void ReleaseAudioTransferJob(LAudioTransferJob* job) {
  job->source = LAudioSourceRef();
  job->sink = LAudioSinkRef();
  job->secondSource = LAudioSourceRef();
}

int32_t TransferAudio(LProgressSink* progress, LAudioTransferJob* job) {
  progress->SetText(job->title ? job->title : u"", 0);
  progress->SetText(u"Please wait...", 1);
  progress->SetProgress(0.0);
  LAudioSourceRef source = job->source ? job->source : LAudioSourceRef(nullptr);
  LAudioSinkRef sink = job->sink;
  LCancelCheck check{progress};
  if (check.Cancelled()) return 1;
  if (!sink || (sink->flags & kAudioSinkFailed) || source->state != kAudioStateUsable) return 2;
  if (source->GetLength() - source->GetPosition() <= 0) return 0;

  ConvertAudioSourceFormat(sink->sampleRate, sink->channels, &source);
  if (!source || source->state != kAudioStateUsable) return 2;
  if (job->limit) LimitIfNeeded(&source);
  // Counted after the format change: a resampled stream has its own frame count.
  int64_t remaining = source->GetLength() - source->GetPosition();
  if (job->crossfade) {
    LAudioSourceRef from = job->secondSource ? job->secondSource : LAudioSourceRef(nullptr);
    // The second stream needs the format that source has by now, after its own conversion.
    ConvertAudioSourceFormat(source->sampleRate, source->channels, &from);
    int64_t c = source->sampleRate / 10;
    // The fade lasts 100 ms but at most a tenth of what is left: at 48000 Hz, 24000 remaining
    // frames give min(4800, 2400) = 2400. The lower bound of 1 keeps very short streams from
    // getting a fade of no frames.
    int64_t fade = c <= 1 ? 1 : std::min(c, std::max<int64_t>(1, remaining / 10));
    auto* faded = new (std::nothrow) LCrossfadeSource(source, from, fade);
    if (!faded) {
      ReportAllocationFailure();
      return 2;
    }
    source = LAudioSourceRef(faded);
  }
  int channels = source->channels;
  LTransferBuffer buffer;
  if (!buffer.Allocate(channels, kTransferBlocksPerPass)) return 2;

  double done = 0.0;
  // The share of the whole that one full pass moves: ten blocks are 81920 frames, so 819200
  // remaining frames give 0.1. A short last pass adds a full step too, hence the cap at 1.0 where
  // it is reported.
  double step = static_cast<double>(buffer.blocks) * kTransferBlockFrames / static_cast<double>(remaining);
  int64_t storedLength = source->GetLength();
  // kCheck compares the stream's own count with remaining after each pass: eleven agreements in a
  // row lead to kStep, one mismatch leads to kFollow for good. In kStep only a changed length
  // makes a pass follow the stream.
  enum { kCheck, kStep, kFollow } mode = kCheck;
  int agreeing = 0;
  while (remaining > 0) {
    if (check.Cancelled()) return 1;
    int64_t planned = remaining;
    int blocks = 0;
    int64_t frames = 0;
    for (; blocks < buffer.blocks && planned > 0; ++blocks) {
      int64_t n = std::min(planned, kTransferBlockFrames);
      // Asked again before each read because decoding can fail midway, after which the stream
      // would deliver nothing but silence.
      if (source->state != kAudioStateUsable) return 2;
      source->Read(buffer.data + frames * channels, n);
      frames += n;
      planned -= n;
      if (check.Cancelled()) return 1;
    }
    for (int64_t at = 0; at < frames;) {
      // Written block by block even from the large buffer, so a failed sink is noticed after at
      // most 8192 frames.
      int64_t n = std::min(frames - at, kTransferBlockFrames);
      sink->Write(buffer.data + at * channels, n);
      if (sink->flags & kAudioSinkFailed) return 2;
      remaining -= n;
      at += n;
      if (check.Cancelled()) return 1;
    }
    // Progress: a fixed step while the length holds, else follow the position.
    int64_t length = source->GetLength();
    int64_t position = source->GetPosition();
    bool follow = mode == kFollow;
    if (mode == kCheck) {
      if (length - position == remaining) {
        if (++agreeing > 10) mode = kStep;
      } else {
        mode = kFollow;
        follow = true;
      }
    }
    if (!follow && length != storedLength) follow = true;
    if (follow) {
      storedLength = length;
      // The stream's own count replaces the countdown, so a source that grows is read to its new
      // end and one that shrinks ends the loop sooner. Progress then creeps by 0.005 a pass, and
      // only while it lags behind position / length.
      remaining = length - position;
      if (length > 0 && done < static_cast<double>(position) / static_cast<double>(length))
        done = std::min(done + 0.005, 0.99);
    } else {
      done += step;
    }
    progress->SetProgress(std::min(done, 1.0));
  }
  return 0;
}

int32_t TransferAudioStream(LProgressSink* progress, LAudioTransferJob* job) {
  LStringW shown;
  CompactPath(job->title, &shown);
  progress->SetText(shown.c_str() ? shown.c_str() : u"", 0);
  progress->SetText(u"Please wait...", 1);
  LAudioSourceRef source = job->source;
  LAudioSinkRef sink = job->sink;
  if (!source || source->state != kAudioStateUsable || !sink || (sink->flags & kAudioSinkFailed)) return 2;
  ConvertAudioSourceFormat(sink->sampleRate, sink->channels, &source);
  if (!source || source->state != kAudioStateUsable) return 2;
  // Applied whatever job->limit says; only TransferAudio looks at that flag.
  LimitIfNeeded(&source);
  source->Seek(0);
  bool indeterminate = job->expectedDurationMs == 0;
  if (indeterminate) progress->SetIndeterminate();
  else progress->SetDeterminate();
  int channels = source->channels;
  LTransferBuffer buffer;
  if (!buffer.Allocate(channels, 1)) return 2;
  uint64_t lastText = PlatformTickCount64();
  bool firstText = true;
  for (uint64_t pass = 0;; ++pass) {
    if ((pass & 1) && progress->IsCancelled()) return 1;
    int64_t available = source->GetLength() - source->GetPosition();
    uint64_t now = PlatformTickCount64();
    if (firstText || now - lastText >= kStreamTextIntervalMs) {
      firstText = false;
      lastText = now;
      int64_t ms = source->sampleRate < 1 ? 0 : source->GetPosition() * 1000 / source->sampleRate;
      // Position 176400000 at 48000 Hz is 3675 seconds, shown as 1:01:15.
      int64_t seconds = ms / 1000;
      char16_t timeText[64];
      LFixedStringW time(timeText, 64);
      FormatString(&time, u"%d:%.2d:%.2d",
                   FormatArgs(static_cast<int32_t>(seconds / 3600), static_cast<int32_t>(seconds / 60 % 60),
                              static_cast<int32_t>(seconds % 60))
                       .data());
      time.Terminate();
      char16_t lineText[160];
      LFixedStringW line(lineText, 160);
      FormatString(&line, u"Read %s of %s", FormatArgs(timeText, shown.c_str() ? shown.c_str() : u"").data());
      line.Terminate();
      progress->SetText(lineText, 0);
    }
    if (available >= 1) {
      int64_t n = std::min(available, kTransferBlockFrames);
      source->Read(buffer.data, n);
      sink->Write(buffer.data, n);
      if (sink->flags & kAudioSinkFailed) return 2;
      if (!indeterminate && sink->sampleRate > 0) {
        // 480000 frames written at 48000 Hz are 10000 ms, a quarter of an expected 40000. The cap
        // covers streams that run longer than expected.
        double ms = static_cast<double>(sink->framesWritten) * 1000.0 / sink->sampleRate;
        progress->SetProgress(std::min(1.0, ms / static_cast<double>(job->expectedDurationMs)));
      }
      continue;
    }
    if (source->IsLive()) {
      // Loaded once, so the pointer tested is the pointer called even if it is reset in between.
      auto wait = gWait.load();
      if (wait) wait(source.get(), kLiveWaitMs);
      else source->Wait(kLiveWaitMs);
      continue;
    }
    if (indeterminate) progress->SetDeterminate();
    return 0;
  }
}
