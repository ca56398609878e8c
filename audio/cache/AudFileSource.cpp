/*
 * Streams raw float samples from a cache file, turning frame positions into byte offsets. Open
 * fixes the length from the file size, and Read splits each request into silence before the start,
 * file data and silence after the end. The position advances by the full request even when the
 * file delivers less, so timing holds.
 */
#include "audio/cache/AudFileSource.h"

#include "audio/cache/AudioCacheStore.h"
#include "audio/cache/AudioInfoFile.h"
#include <new>

#include "base/containers/CheckedAlloc.h"
#include "base/files/FileRetry.h"
#include "base/text/Strings.h"

namespace {

void Zero(float* buffer, int64_t values) {
  for (int64_t i = 0; i < values; ++i) buffer[i] = 0.0f;
}
}  // namespace

LAudFileSource::LAudFileSource(uint16_t id, int32_t rate, int32_t channelCount, float gain, bool followGrowth)
    : id_(id), gain_(gain), followGrowth_(followGrowth) {
  sampleRate = rate;
  // A count above 255 becomes 0 instead of wrapping; 258 would otherwise turn into 2 channels.
  channels = static_cast<uint8_t>(channelCount > 255 ? 0 : channelCount);
  DefaultInvalidFormat();
  // Taken before the early return below, because the destructor releases the id in either case.
  AddAudioCacheIdRef(id);
  char16_t path[kMaxPath];
  if (!BuildAudioCachePath(path, id, kAudExtension)) {
    state = kAudioStateAudFileMissing;
    return;
  }
  Open(path);
}

LAudFileSource::LAudFileSource(const char16_t* path, int32_t rate, int32_t channelCount)
    : id_(kAudioCacheNoId), gain_(1.0f), followGrowth_(false) {
  sampleRate = rate;
  channels = static_cast<uint8_t>(channelCount > 255 ? 0 : channelCount);
  DefaultInvalidFormat();
  Open(path);
}

void LAudFileSource::Open(const char16_t* path) {
  file_ = OpenCacheFileShared(path);
  uint64_t size = 0;
  if (file_ == kInvalidFileHandle || !PlatformGetFileSizeOf(file_, &size)) {
    state = kAudioStateAudFileMissing;
    return;
  }
  // Whole frames only: a stereo file of 8004 bytes has 1000 frames, and the last 4 bytes are
  // ignored.
  length_ = static_cast<int64_t>(size / (static_cast<uint64_t>(channels) * 4));
}

LAudFileSource::~LAudFileSource() {
  if (file_ != kInvalidFileHandle) PlatformCloseFile(file_);
  ReleaseAudioCacheId(id_);
}

int64_t LAudFileSource::GetLength() {
  if (followGrowth_ && file_ != kInvalidFileHandle) {
    uint64_t size = 0;
    // If the size query fails, the last known length stays in use.
    if (PlatformGetFileSizeOf(file_, &size)) length_ = static_cast<int64_t>(size / (static_cast<uint64_t>(channels) * 4));
  }
  return length_;
}

// With a length of 15, reading 30 frames from position -10 gives 10 silent frames, 15 from the
// file and 5 silent, and ends at position 20.
void LAudFileSource::Read(float* buffer, int64_t frames) {
  const int64_t width = channels;
  // Asked once per call, so growth during a read shows only in the next one.
  int64_t length = GetLength();
  while (frames > 0) {
    if (position_ < 0) {
      int64_t n = -position_ < frames ? -position_ : frames;
      Zero(buffer, n * width);
      buffer += n * width;
      frames -= n;
      position_ += n;
      continue;
    }
    int64_t available = length - position_;
    if (file_ == kInvalidFileHandle || available <= 0) {
      // Past the end: silence after the data, never over it.
      Zero(buffer, frames * width);
      position_ += frames;
      return;
    }
    int64_t n = available < frames ? available : frames;
    uint64_t bytes = static_cast<uint64_t>(n * width) * 4;
    uint64_t done = 0;
    PlatformReadFileAt(file_, buffer, bytes, static_cast<uint64_t>(position_ * width) * 4, &done);
    // Counts whole floats, not frames: 404 bytes are 101 values, and the rest of the block is
    // zeroed.
    int64_t got = static_cast<int64_t>(done / 4);
    Zero(buffer + got, n * width - got);  // a short read leaves silence, not old samples
    if (gain_ != 1.0f) {
      for (int64_t i = 0; i < got; ++i) buffer[i] *= gain_;
    }
    buffer += n * width;
    frames -= n;
    position_ += n;
  }
}

// No clamping is needed, since Read accepts positions on either side of the data.
void LAudFileSource::Seek(int64_t frame) { position_ = frame; }

LAudioSourceRef OpenAudCacheFile(const char16_t* path) {
  char16_t info[kMaxPath];
  int32_t rate = 0;
  int32_t channels = 0;
  // The suffix takes five units with its terminator, so longer paths are refused before the copy.
  if (StrLenW(path) + 5 >= kMaxPath) return LAudioSourceRef::CreateSilence(kAudioStateAudInfoMissing);
  CopyMaxPathW(info, path);
  uint64_t n = StrLenW(info);
  const char16_t suffix[] = u"info";
  // Starts on the copied terminator and writes a new one as its fifth unit.
  for (int i = 0; i < 5; ++i) info[n + i] = suffix[i];
  if (!ReadAudioInfoFormat(info, &rate, &channels)) return LAudioSourceRef::CreateSilence(kAudioStateAudInfoMissing);
  auto* source = new (std::nothrow) LAudFileSource(path, rate, channels);
  if (!source) ReportAllocationFailure();
  return LAudioSourceRef(source);
}
