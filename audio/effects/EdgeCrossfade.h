// LEdgeCrossfadeSource: blends a second stream into both edges of a main
// stream: over the first n frames from the second stream to the main one,
// over the last n back to the second stream's last n frames. With the silent
// stream as the second one it is a linear fade-in and fade-out.
#pragma once

#include <cstdint>
#include <vector>

#include "audio/AudioEffect.h"
#include "base/media/AudioFilterSource.h"

class LEdgeCrossfadeSource : public LAudioFilterSource {
 public:
  LEdgeCrossfadeSource(const LAudioSourceRef& main, const LAudioSourceRef& second, int64_t fadeFrames);
  void Read(float* buffer, int64_t frames) override;

  // Frames delivered so far, in 64 bits (32 ran out after 13.5 hours at
  // 44.1 kHz); seeks do not change it.
  int64_t delivered = 0;

 private:
  void ReadSecond(float* out, int64_t frames);
  LAudioSourceRef second;
  int64_t n;
  std::vector<float> rise, fall, mainScratch, secondScratch;
};

class LEdgeCrossfadeEffect : public LAudioEffect {
 public:
  void CreateProcessor(LAudioSourceRef* out, const LAudioSourceRef& source) override;
  int64_t fadeFrames = 1;
  LAudioSourceRef second{nullptr};
};

// The fade a processing run uses: 1 when rate / 10 is below 2, else the
// smaller of 100 ms and a tenth of the frames remaining.
int64_t EdgeFadeFrames(int32_t rate, int64_t remaining);
