// LAudioRangeSource: plays a millisecond range of another stream (nested
// sequence and grouped clips, previews, the lossless export): positions
// count from the range start and nothing past the range end is heard.
#pragma once

#include <cstdint>

#include "base/media/AudioSource.h"

class LAudioRangeSource : public LAudioSource {
 public:
  // The source's rate and channels (defaults and state 3 when invalid; state
  // 2 when the source is missing or unusable), peak bound 16.0. The range is
  // converted to frames at that rate and the source is sought to its start.
  LAudioRangeSource(const LAudioSourceRef& source, int64_t startMs, int64_t endMs);

  // Reads the source on; frames past the range end are zeros in every
  // channel, while the source keeps advancing.
  void Read(float* buffer, int64_t frames) override;
  int64_t GetPosition() override { return source->GetPosition() - startFrame; }
  int64_t GetLength() override { return length; }
  void Seek(int64_t frame) override { source->Seek(frame + startFrame); }
  bool Control(int32_t request, void* data, int64_t extra) override {
    return source->Control(request, data, extra);
  }

  LAudioSourceRef source;  // never empty
  int64_t startFrame = 0;
  int64_t length = 0;
};

// A new range stream, or the shared silent stream when memory runs out (the
// failure counted and reported).
LAudioSourceRef CreateAudioRangeSource(const LAudioSourceRef& source, int64_t startMs, int64_t endMs);
