/*
 * Copies the samples of an audio source, block by block, into the files of one cache id and gives
 * callers an id or a segment list for the result. ProcessAudioIntoCache does the copying; the
 * other functions allocate an id for it or, for a format change, go through RenderSegmentsToCache.
 * The use count that comes with the new id is held during the decode and released at the end. That
 * release deletes the files unless a source identity was written or a segment took a count of its
 * own.
 */
#include "audio/cache/AudioCacheDecode.h"

#include <new>

#include "audio/cache/AudioCacheStore.h"
#include "audio/SourceFormatConversion.h"
#include "audio/cache/AudioCacheWriter.h"
#include "audio/cache/CachedAudioSource.h"
#include "audio/cache/AudioInfoFile.h"
#include "base/containers/CheckedAlloc.h"
#include "base/threads/ProgressSink.h"

namespace {

constexpr int64_t kBlockFrames = 8192;
constexpr uint64_t kSpareBytes = 104857600;  // kept free beyond the entry
constexpr float kLimit = 32767.0f / 32768.0f;

}  // namespace

int32_t ProcessAudioIntoCache(LProgressSink* progress, const LAudioSourceRef& source, uint16_t id,
                              int64_t* frameCount) {
  if (frameCount) *frameCount = 0;
  LAudioSource* stream = source.get();
  int32_t rate = stream ? stream->sampleRate : 44100;
  int32_t channels = stream ? stream->channels : 1;
  int64_t length = stream ? stream->GetLength() : 0;
  if (length < 0) length = 0;
  uint64_t freeBytes = 0;
  // Four bytes per sample: ten minutes of 48000 Hz stereo are 28800000 frames, so 230400000 bytes
  // plus the spare 104857600.
  uint64_t needed = static_cast<uint64_t>(length) * static_cast<uint64_t>(channels) * 4 + kSpareBytes;
  // Free space that cannot be determined does not stop the decode.
  if (GetAudioCacheFreeSpace(&freeBytes) && freeBytes < needed) return 2;
  if (!stream || stream->state != kAudioStateUsable) return 2;

  auto* writer = new (std::nothrow) LAudioCacheWriter(rate, channels, id, frameCount);
  if (!writer) {
    ReportAllocationFailure();
    return 2;
  }
  LAudioSinkRef sink(writer);
  if (writer->failed()) return 2;
  float* block = static_cast<float*>(CheckedMalloc(sizeof(float) * static_cast<uint64_t>(kBlockFrames * channels)));
  if (!block) return 2;
  if (progress) progress->SetText(u"Process Audio", 0);
  bool limit = stream->peakBound > kLimit;
  stream->Seek(0);
  int32_t status = 0;
  double shown = -1.0;
  // A decoder's length may only be exact once its end is reached (a header
  // that counts the encoder's padding, or no count at all): the length is
  // asked again after every block, and the block cut to it.
  for (int64_t done = 0; done < length; length = stream->GetLength()) {
    if (progress && progress->IsCancelled()) {
      status = 1;
      break;
    }
    int64_t n = length - done < kBlockFrames ? length - done : kBlockFrames;
    stream->Read(block, n);
    int64_t now = stream->GetLength();
    // The read may have revealed an earlier end: with 8192 done and n 1808, a length corrected
    // from 10000 to 9000 cuts n to 808. Nothing left is a normal end, not a failure.
    if (now < done + n) n = now > done ? now - done : 0;
    if (n == 0) break;
    if (limit) {
      for (int64_t i = 0; i < n * channels; ++i) {
        float v = block[i];
        block[i] = v > kLimit ? kLimit : v < -kLimit ? -kLimit : v;
      }
    }
    writer->Write(block, n);
    if (writer->failed()) {
      status = 2;
      break;
    }
    done += n;
    double fraction = static_cast<double>(done) / static_cast<double>(length > done ? length : done);
    if (progress && fraction - shown >= 0.01) {
      progress->SetProgress(fraction);
      shown = fraction;
    }
  }
  CheckedFree(block);
  // Drops the partial audio while the sink still holds the writer; the next line gives it up.
  if (status != 0) writer->Truncate(0);
  sink.Clear();  // completes the entry
  return status;
}

// The id comes back without a use count, whether found or new, so the caller must add its own
// before a clean-up sees the entry as idle. Only stream 0 is looked up and stored.
uint16_t GetOrCreateAudioCacheId(LProgressSink* progress, const char16_t* path, const LAudioSourceRef& source) {
  uint16_t found = GetAudioCacheId(path, 0);
  if (found != kAudioCacheNoId) return found;
  int64_t time = 0;
  int64_t size = 0;
  if (!GetSourceFileIdentity(path, &time, &size)) return kAudioCacheNoId;
  uint16_t id = AllocAudioCacheId();
  if (id == kAudioCacheNoId) return kAudioCacheNoId;
  int64_t frames = 0;
  uint16_t result = kAudioCacheNoId;
  // The identity is written only after a full decode, so a cancelled or failed entry has none and
  // the release below removes it.
  if (ProcessAudioIntoCache(progress, source, id, &frames) == 0 && WriteAudioInfoSource(id, path, time, size, 0)) {
    result = id;
    WakeAudioAnalysers(kAudioCacheChangeNew);
  }
  // An entry without a source chunk is deleted with its last holder.
  ReleaseAudioCacheId(id);
  return result;
}

// Success overwrites the list without releasing the ids it held, so a caller with old segments
// must release them itself.
int32_t RenderSegmentsToCache(LProgressSink* progress, std::vector<LAudioSegment>* segments, int32_t* rate,
                              int32_t* channels, const LAudioSourceRef& source) {
  uint16_t id = AllocAudioCacheId();
  // No files are ever made under "no id": the clean-up would never remove them.
  if (id == kAudioCacheNoId) return 2;
  int64_t frames = 0;
  int32_t status = ProcessAudioIntoCache(progress, source, id, &frames);
  if (status == 0) {
    segments->assign(1, LAudioSegment{id, frames, 1.0f, 0});
    *rate = source.get() ? source->sampleRate : 44100;
    *channels = source.get() ? source->channels : 1;
    AddAudioCacheIdRef(id);  // the segment's own holder, which its owner releases
  }
  ReleaseAudioCacheId(id);
  return status == 0 && segments->empty() ? 2 : status;
}

int32_t ConvertSegmentsFormat(LProgressSink* progress, std::vector<LAudioSegment>* segments, int32_t* rate,
                              int32_t* channels, int32_t newRate, int32_t newChannels) {
  if (*rate == newRate && *channels == newChannels) return 0;
  int64_t total = 0;
  for (const LAudioSegment& segment : *segments) total += segment.frameCount;
  // Without frames only the rate and channel count change; no entry is made and the list stays as
  // it is.
  if (total <= 0) {
    *rate = newRate;
    *channels = newChannels;
    return 0;
  }
  auto* cached = new (std::nothrow) LCachedAudioSource(segments->data(), static_cast<int32_t>(segments->size()), *rate,
                                                       *channels);
  if (!cached) {
    ReportAllocationFailure();
    return 2;
  }
  LAudioSourceRef source(cached);
  ConvertAudioSourceFormat(newRate, static_cast<uint8_t>(newChannels), &source);
  // A separate list keeps the caller's segments intact when the render fails or is cancelled.
  std::vector<LAudioSegment> rendered;
  int32_t status = RenderSegmentsToCache(progress, &rendered, rate, channels, source);
  if (status == 0) {
    // The old ids are given up only now, since the render read its audio from their files.
    for (const LAudioSegment& segment : *segments) ReleaseAudioCacheId(segment.id);
    segments->swap(rendered);
  }
  return status;
}
