/*
 * Plays a list of cache segments as one stream, and builds and splices such lists.
 * LCachedAudioSource keeps one segment open at a time: when it runs out, OpenNext adds its length
 * to before_ and opens the next, so the stream position is before_ plus the position inside the
 * open segment. LCacheSegmentSource turns that inner position into a file position by adding
 * startFrame, or gives silence. The stream only opens segments forwards, so seeking back past the
 * open one starts again from the first.
 */
#include "audio/cache/CachedAudioSource.h"

#include <new>

#include "audio/cache/AudFileSource.h"
#include "audio/cache/AudioCacheStore.h"
#include "audio/cache/AudioInfoFile.h"
#include "base/text/Strings.h"
#include "base/containers/CheckedAlloc.h"

namespace {

// One segment over its file: positions count from the segment's start.
class LCacheSegmentSource final : public LAudioSource {
 public:
  LCacheSegmentSource(const LAudioSegment& segment, int32_t rate, int32_t channelCount) : segment_(segment) {
    sampleRate = rate;
    // A count above 255 would wrap in the uint8_t field (257 would become 1), so it is stored as 0
    // and left to DefaultInvalidFormat.
    channels = static_cast<uint8_t>(channelCount > 255 ? 0 : channelCount);
    DefaultInvalidFormat();
    if (segment.id < kAudioCacheNoId) {
      auto* file = new (std::nothrow) LAudFileSource(segment.id, rate, channelCount, segment.gain, true);
      if (!file) ReportAllocationFailure();
      inner_ = LAudioSourceRef(file);
      // A Read without an earlier Seek must begin at the segment's first sample, not at the
      // entry's.
      inner_->Seek(segment.startFrame);
    }
  }
  void Read(float* buffer, int64_t frames) override {
    if (inner_.get() && inner_->state == kAudioStateUsable && segment_.id < kAudioCacheNoId) {
      inner_->Read(buffer, frames);
    } else {
      for (int64_t i = 0; i < frames * channels; ++i) buffer[i] = 0.0f;
    }
    // Silence moves the position too. frameCount is not checked here: the caller has to stop at
    // the segment's end, or it gets the entry's samples behind it.
    position_ += frames;
  }
  int64_t GetPosition() override { return position_; }
  int64_t GetLength() override { return segment_.frameCount; }
  void Seek(int64_t frame) override {
    position_ = frame;
    if (inner_.get()) inner_->Seek(frame + segment_.startFrame);
  }

 private:
  LAudioSegment segment_;
  LAudioSourceRef inner_;
  int64_t position_ = 0;
};

}  // namespace

LAudioSourceRef CreateCacheSegmentSource(const LAudioSegment& segment, int32_t rate, int32_t channelCount) {
  auto* source = new (std::nothrow) LCacheSegmentSource(segment, rate, channelCount);
  if (!source) ReportAllocationFailure();
  return LAudioSourceRef(source);
}

LCachedAudioSource::LCachedAudioSource(const LAudioSegment* segments, int32_t count, int32_t rate,
                                       int32_t channelCount)
    : current_(static_cast<LAudioSource*>(nullptr)) {
  sampleRate = rate;
  channels = static_cast<uint8_t>(channelCount > 255 ? 0 : channelCount);
  DefaultInvalidFormat();
  for (int32_t i = 0; i < count; ++i) {
    // Empty segments are dropped before their id gets a reference, so the destructor's walk over
    // segments_ releases exactly what was taken here.
    if (segments[i].frameCount <= 0) continue;
    segments_.push_back(segments[i]);
    AddAudioCacheIdRef(segments[i].id);
    length_ += segments[i].frameCount;
  }
  if (segments_.empty()) {
    state = kAudioStateSilentSubstitute;
    return;
  }
  OpenNext();
}

LCachedAudioSource::~LCachedAudioSource() {
  // The open segment goes first, so its source is dropped before the id it reads from is released.
  current_.Reset();
  for (const LAudioSegment& segment : segments_) ReleaseAudioCacheId(segment.id);
}

void LCachedAudioSource::OpenNext() {
  // Needs next_ < segments_.size(). At next_ 0, the first opening or a rewind, there is no earlier
  // segment to add.
  if (next_ > 0) before_ += currentLength_;
  const LAudioSegment& segment = segments_[next_++];
  current_ = CreateCacheSegmentSource(segment, sampleRate, channels);
  current_->Seek(0);
  currentLength_ = segment.frameCount;
}

int64_t LCachedAudioSource::GetPosition() { return before_ + current_->GetPosition(); }

void LCachedAudioSource::Read(float* buffer, int64_t frames) {
  if (segments_.empty()) {
    for (int64_t i = 0; i < frames * channels; ++i) buffer[i] = 0.0f;
    return;
  }
  while (frames > 0) {
    int64_t available = currentLength_ - current_->GetPosition();
    if (available <= 0) {
      if (next_ < segments_.size()) {
        OpenNext();
        continue;
      }
      // Past the end the last segment reads silence and its position keeps counting.
      current_->Read(buffer, frames);
      for (int64_t i = 0; i < frames * channels; ++i) buffer[i] = 0.0f;
      return;
    }
    // Each pass stays inside one segment: with segments of 100 and 50 frames, a read of 120 from 0
    // takes 100, opens the second and takes 20.
    int64_t n = available < frames ? available : frames;
    current_->Read(buffer, n);
    buffer += n * channels;
    frames -= n;
  }
}

void LCachedAudioSource::Seek(int64_t frame) {
  if (segments_.empty() || frame == GetPosition()) return;
  // With segments of 100, 50 and 200 frames and the third open (before_ 150), Seek(120) rewinds,
  // opens the first two again and seeks to 20 in the second.
  if (frame < before_) {
    next_ = 0;
    before_ = 0;
    currentLength_ = 0;
    OpenNext();
  }
  // A position exactly at a segment's end stays in that segment.
  while (before_ + currentLength_ < frame && next_ < segments_.size()) OpenNext();
  current_->Seek(frame - before_);
}

bool LoadCacheEntrySegment(uint16_t id, int64_t expectedFrames, LAudioSegment* segment, int32_t* rate,
                           int32_t* channels) {
  char16_t path[kMaxPath];
  if (!AudioCacheFilesExist(id) || GetAudioCacheFrameCount(id) != expectedFrames) return false;
  if (!BuildAudioCachePath(path, id, kAudInfoExtension) || !ReadAudioInfoFormat(path, rate, channels)) return false;
  double gainPercent = 100.0;
  float level = 1.0f;
  ReadAudioInfoGainLevel(id, &gainPercent, &level);
  *segment = LAudioSegment{id, expectedFrames, static_cast<float>(gainPercent * 0.01), 0};
  return true;
}

void InsertSegmentsAt(std::vector<LAudioSegment>* segments, int64_t position, const std::vector<LAudioSegment>& other) {
  std::vector<LAudioSegment>& list = *segments;
  size_t at = 0;
  // Leaves position relative to segment at: for segments of 100 and 50 frames, 120 becomes 20 in
  // the second, and 170 becomes 20 past the end.
  while (at < list.size() && position >= list[at].frameCount && position > 0) {
    position -= list[at].frameCount;
    ++at;
  }
  if (at == list.size() && position > 0) {
    list.push_back(LAudioSegment{kAudioCacheSilentId, position, 1.0f, 0});
    list.insert(list.end(), other.begin(), other.end());
    return;
  }
  if (position > 0) {
    LAudioSegment after = list[at];
    after.startFrame += position;
    after.frameCount -= position;
    list[at].frameCount = position;
    // Both inserts use the same index, so the second part goes in first and is then pushed behind
    // the other segments.
    list.insert(list.begin() + static_cast<ptrdiff_t>(at) + 1, after);
    list.insert(list.begin() + static_cast<ptrdiff_t>(at) + 1, other.begin(), other.end());
    return;
  }
  size_t count = other.size();
  list.insert(list.begin() + static_cast<ptrdiff_t>(at), other.begin(), other.end());
  if (position < 0) {
    list.insert(list.begin() + static_cast<ptrdiff_t>(at + count), LAudioSegment{kAudioCacheSilentId, -position, 1.0f, 0});
  }
}
