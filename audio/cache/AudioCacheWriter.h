// LAudioCacheWriter: the sink that writes one cache entry: the samples to
// its ".aud" file and their peaks to its ".grf" file as they come, and the
// ".audinfo" file last, which completes the entry.
#pragma once

#include <cstdint>

#include "audio/cache/PeakBytes.h"
#include "base/media/AudioSink.h"
#include "platform/File.h"

class LAudioCacheWriter final : public LAudioSink {
 public:
  // Holds the id for its life. A channel count of 0 (made 1) or files that
  // cannot be created mark the writer failed. *frameCount receives the
  // frames written when the writer is destroyed (may be null).
  LAudioCacheWriter(int32_t rate, int32_t channelCount, uint16_t id, int64_t* frameCount);
  ~LAudioCacheWriter() override;

  void Write(const float* buffer, int64_t frames) override;
  // Cuts the entry back to a frame.
  void Truncate(int64_t frame) override;

  bool failed() const { return (flags & kAudioSinkFailed) != 0; }
  uint16_t id() const { return id_; }

 private:
  void Fail() { flags |= kAudioSinkFailed; }
  bool Put(LFileHandle file, const void* data, uint64_t n);
  uint16_t id_;
  int64_t* frameCount_;
  LFileHandle aud_ = kInvalidFileHandle;
  LFileHandle grf_ = kInvalidFileHandle;
  LPeakAccumulator peaks_;
  uint8_t* peakBuffer_ = nullptr;  // peak bytes of up to 32 blocks before they are written
  int32_t peakBlocks_ = 0;
};
