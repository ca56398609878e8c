// LCachedAudioSource: plays a list of cache segments one after another as
// one stream; each segment is a stretch of one entry's decoded samples with
// a gain, or silence. Segments are opened as the position reaches them.
#pragma once

#include <cstdint>
#include <vector>

#include "audio/cache/AudioCacheIds.h"
#include "base/media/AudioSource.h"

// A stretch of a cache entry (or, with kAudioCacheSilentId, silence).
struct LAudioSegment {
  uint16_t id = kAudioCacheSilentId;
  int64_t frameCount = 0;
  float gain = 1.0f;
  int64_t startFrame = 0;  // inside the entry's samples
};

class LCachedAudioSource final : public LAudioSource {
 public:
  // Holds every real id of the list while the stream lives. State 1 for an
  // empty list.
  LCachedAudioSource(const LAudioSegment* segments, int32_t count, int32_t rate, int32_t channelCount);
  ~LCachedAudioSource() override;

  void Read(float* buffer, int64_t frames) override;
  int64_t GetPosition() override;
  int64_t GetLength() override { return length_; }
  void Seek(int64_t frame) override;

 private:
  void OpenNext();
  std::vector<LAudioSegment> segments_;
  size_t next_ = 0;
  LAudioSourceRef current_;
  int64_t currentLength_ = 0;
  int64_t before_ = 0;  // frames of the segments before the current one
  int64_t length_ = 0;
};

// The stream of one segment: its entry's samples from its start, times its
// gain, for its frame count (silence for the silent id).
LAudioSourceRef CreateCacheSegmentSource(const LAudioSegment& segment, int32_t rate, int32_t channelCount);

// The whole entry as one segment, its gain the stored gain level: false
// unless the entry is complete and holds exactly expectedFrames frames.
bool LoadCacheEntrySegment(uint16_t id, int64_t expectedFrames, LAudioSegment* segment, int32_t* rate,
                           int32_t* channels);
// Inserts the other segments at a frame position: splitting the segment it
// falls in, before the segment starting there, or after silence up to a
// position past the end (a negative position puts silence after them).
void InsertSegmentsAt(std::vector<LAudioSegment>* segments, int64_t position, const std::vector<LAudioSegment>& other);
