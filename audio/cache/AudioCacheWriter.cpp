/*
 * Streams decoded audio into one cache entry. Write appends raw floats to the sample file and
 * passes the same frames to the peak accumulator, whose finished blocks gather in a small buffer
 * before they go to the peak file. A failure sets a flag, after which Write and Truncate do
 * nothing. The destructor does the finishing, so the entry is complete only once the writer has
 * been destroyed.
 */
#include "audio/cache/AudioCacheWriter.h"

#include "audio/cache/AudioCacheStore.h"
#include "audio/cache/AudioInfoFile.h"
#include "base/containers/CheckedAlloc.h"
#include "base/files/FileRetry.h"
#include "base/text/Strings.h"

namespace {

constexpr uint32_t kOpenTimeoutMs = 3000;
constexpr int32_t kPeakBatch = 32;

// Keeps the count in 1..255, so the buffer and accumulator get a usable size even for a bad
// request: 0 and 256 both become 1, and the constructor fails the writer separately.
uint8_t ValidChannels(int32_t channels) { return static_cast<uint8_t>(channels <= 0 || channels > 255 ? 1 : channels); }

LFileHandle CreateEntryFile(uint16_t id, const char16_t* extension) {
  char16_t path[kMaxPath];
  if (!BuildAudioCachePath(path, id, extension)) return kInvalidFileHandle;
  return CreateFileRetrying(path, kFileAccessRead | kFileAccessWrite, kFileShareRead, kFileCreateAlways,
                            kOpenTimeoutMs);
}

}  // namespace

LAudioCacheWriter::LAudioCacheWriter(int32_t rate, int32_t channelCount, uint16_t id, int64_t* frameCount)
    : id_(id), frameCount_(frameCount), peaks_(ValidChannels(channelCount)) {
  sampleRate = rate;
  channels = ValidChannels(channelCount);
  if (channelCount <= 0 || channelCount > 255 || rate <= 0) Fail();
  // No files are ever made under "no id": nothing would delete them.
  if (id >= kAudioCacheNoId) {
    Fail();
    return;
  }
  // Held even when the writer has already failed, because the destructor releases every valid id.
  AddAudioCacheIdRef(id);
  peakBuffer_ = static_cast<uint8_t*>(CheckedMalloc(static_cast<uint64_t>(channels) * 2 * kPeakBatch));
  aud_ = CreateEntryFile(id, kAudExtension);
  grf_ = CreateEntryFile(id, kGrfExtension);
  if (aud_ == kInvalidFileHandle || grf_ == kInvalidFileHandle || !peakBuffer_ || !peaks_.ok()) Fail();
}

LAudioCacheWriter::~LAudioCacheWriter() {
  if (id_ < kAudioCacheNoId) {
    if (!failed()) {
      // The unfinished last block is flushed here; it fits, since Write empties the buffer as soon
      // as it holds 32 blocks.
      if (peaks_.Flush(peakBuffer_ + peakBlocks_ * channels * 2)) ++peakBlocks_;
      Put(grf_, peakBuffer_, static_cast<uint64_t>(peakBlocks_) * channels * 2);
    }
    // Both files are closed before the id is released, because that release may delete them.
    if (aud_ != kInvalidFileHandle) PlatformCloseFile(aud_);
    if (grf_ != kInvalidFileHandle) PlatformCloseFile(grf_);
    if (frameCount_) *frameCount_ = framesWritten;
    char16_t path[kMaxPath];
    // Only a complete entry gets its ".audinfo"; without it the entry is
    // incomplete and the clean-up removes it.
    if (!failed() && BuildAudioCachePath(path, id_, kAudInfoExtension)) {
      CreateAudioInfoFile(path, sampleRate, channels);
    }
    ReleaseAudioCacheId(id_);
  } else if (frameCount_) {
    *frameCount_ = 0;
  }
  CheckedFree(peakBuffer_);
}

bool LAudioCacheWriter::Put(LFileHandle file, const void* data, uint64_t n) {
  uint64_t done = 0;
  if (n == 0) return true;
  if (PlatformWriteFile(file, data, n, &done) && done == n) return true;
  Fail();
  return false;
}

void LAudioCacheWriter::Write(const float* buffer, int64_t frames) {
  if (failed() || frames <= 0) return;
  framesWritten += frames;
  if (!Put(aud_, buffer, static_cast<uint64_t>(frames) * channels * sizeof(float))) return;
  for (int64_t f = 0; f < frames; ++f) {
    if (!peaks_.AddFrame(buffer + f * channels, peakBuffer_ + peakBlocks_ * channels * 2)) continue;
    if (++peakBlocks_ == kPeakBatch) {
      if (!Put(grf_, peakBuffer_, static_cast<uint64_t>(peakBlocks_) * channels * 2)) return;
      peakBlocks_ = 0;
    }
  }
}

void LAudioCacheWriter::Truncate(int64_t frame) {
  if (failed() || frame < 0 || frame > framesWritten) return;
  // Pending peak bytes go out first, so the file positions below are exact.
  if (!Put(grf_, peakBuffer_, static_cast<uint64_t>(peakBlocks_) * channels * 2)) return;
  peakBlocks_ = 0;
  uint64_t position = 0;
  // Four bytes per sample, and two peak bytes per channel for each whole block: stereo cut at
  // frame 1000 leaves 8000 sample bytes. The division drops the peaks of a block the cut falls
  // inside. The seeks make later writes continue at the cut.
  int64_t audBytes = frame * channels * 4;
  int64_t grfBytes = static_cast<int64_t>(channels) * (frame / kPeakBlockFrames) * 2;
  if (!PlatformSeekFile(aud_, audBytes, kSeekBegin, &position) || !PlatformSetFileSize(aud_, static_cast<uint64_t>(audBytes)) ||
      !PlatformSeekFile(grf_, grfBytes, kSeekBegin, &position) || !PlatformSetFileSize(grf_, static_cast<uint64_t>(grfBytes))) {
    Fail();
    return;
  }
  peaks_.Restart(frame);
  framesWritten = frame;
}
