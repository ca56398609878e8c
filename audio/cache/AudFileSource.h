// LAudFileSource: plays the decoded samples of one cache entry's ".aud"
// file (raw interleaved floats), with an optional gain; positions before
// the start and after the end read as silence.
#pragma once

#include <cstdint>

#include "base/media/AudioSource.h"
#include "platform/File.h"

enum : uint8_t {
  kAudioStateAudFileMissing = 4,  // the ".aud" file is missing or cannot be opened
  kAudioStateAudInfoMissing = 19, // the format file beside an ".aud" cannot be read
};

class LAudFileSource final : public LAudioSource {
 public:
  // By cache id, holding the id while the stream lives. followGrowth: the
  // length follows the file while a writer still completes it.
  LAudFileSource(uint16_t id, int32_t rate, int32_t channelCount, float gain, bool followGrowth);
  // By path (no id held).
  LAudFileSource(const char16_t* path, int32_t rate, int32_t channelCount);
  ~LAudFileSource() override;

  void Read(float* buffer, int64_t frames) override;
  int64_t GetPosition() override { return position_; }
  int64_t GetLength() override;
  void Seek(int64_t frame) override;

 private:
  void Open(const char16_t* path);
  uint16_t id_;
  float gain_;
  bool followGrowth_;
  LFileHandle file_ = kInvalidFileHandle;
  int64_t length_ = 0;    // frames at opening
  int64_t position_ = 0;  // may be negative (before the start) or past the length
};

// Opens a ".aud" file by path with the format of the ".audinfo" beside it
// ("song.aud" uses "song.audinfo"); silence with state 19 when that cannot be read.
LAudioSourceRef OpenAudCacheFile(const char16_t* path);
