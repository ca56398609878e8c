// LLoopPreviewSource: repeats a short window of a stream around a position,
// crossfading the window's end into its start (the stock sound library's
// preview of one spot of a sound).
#pragma once

#include <cstdint>

#include "base/media/AudioSource.h"

class LLoopPreviewSource : public LAudioSource {
 public:
  // The window is max(rate / 10, 5000) frames centred on centreFrame (never
  // before frame 0), the crossfade rate / 20 frames. The source's format; the
  // source is sought to the window start. State 9 when the work buffers
  // cannot be allocated (it then reads silence).
  LLoopPreviewSource(const LAudioSourceRef& source, int64_t centreFrame);
  ~LLoopPreviewSource() override;

  void Read(float* buffer, int64_t frames) override;
  int64_t GetPosition() override { return source->GetPosition(); }
  int64_t GetLength() override { return source->GetLength(); }
  // Wraps the frame into the loop window and seeks the source there.
  void Seek(int64_t frame) override;

  LAudioSourceRef source;  // never empty
  int64_t loopLength = 0;
  int64_t loopStart = 0;
  int64_t fadeLength = 0;
  int64_t loopEnd = 0;  // loopStart + loopLength - fadeLength
  float fadeStep = 0.0f;
  float* following = nullptr;  // channels × 8192: the audio after the loop end
  float* opening = nullptr;    // channels × 8192: the audio at the loop start
  bool firstPass = false;      // still playing the window's start for the first time
};
