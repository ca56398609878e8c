// LSpeedLengthSource: a stream that reports a speed-changed length and maps
// seeks onto its source, while reading the source's samples unchanged: the
// fast speed stage of clip previews.
#pragma once

#include <cstdint>

#include "base/media/AudioSource.h"

class LSpeedLengthSource : public LAudioSource {
 public:
  LSpeedLengthSource(const LAudioSourceRef& source, int64_t length);

  void Read(float* buffer, int64_t frames) override;
  int64_t GetPosition() override { return position; }
  int64_t GetLength() override { return length; }
  // Seeks the source to the same fraction of its length (its start when
  // this stream has no length).
  void Seek(int64_t frame) override;
  bool Control(int32_t request, void* data, int64_t extra) override { return source->Control(request, data, extra); }

  LAudioSourceRef source;
  int64_t position = 0;
  int64_t length;
};
