// LCrossfadeSource: a stream that starts in another stream and fades into
// its own over a number of frames; a transfer that continues a rendering
// begins with it so the join is not heard.
#pragma once

#include <cstdint>

#include "base/media/AudioFilterSource.h"

class LCrossfadeSource : public LAudioFilterSource {
 public:
  // from is brought to source's format by the caller; frames at least 1.
  LCrossfadeSource(const LAudioSourceRef& source, const LAudioSourceRef& from, int64_t frames);
  ~LCrossfadeSource() override;

  // Within the first `frames` frames (counted from the first read) the
  // weight moves linearly from `from` to the stream.
  void Read(float* buffer, int64_t frames) override;

 private:
  LAudioSourceRef from;
  int64_t fadeFrames;
  int64_t done = 0;
  float* scratch = nullptr;
};
