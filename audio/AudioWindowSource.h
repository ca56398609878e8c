// LAudioWindowSource: a view of the first frames of a stream that a caller
// holds, so an analysis looks at no more than that much of it.
#pragma once

#include <cstdint>

#include "base/media/AudioSource.h"

class LAudioWindowSource : public LAudioSource {
 public:
  // Keeps a pointer to *inner (no reference of its own) and seeks it to 0.
  // Format from the inner stream (44100 Hz, mono, peak bound 16.0 without one).
  LAudioWindowSource(LAudioSourceRef* inner, int64_t length);

  // Zeros before frame 0 and past the length (the inner stream is sought
  // past them), the inner stream's frames between.
  void Read(float* buffer, int64_t frames) override;
  int64_t GetPosition() override;
  int64_t GetLength() override { return length; }
  void Seek(int64_t frame) override;

 private:
  LAudioSourceRef* inner;
  int64_t length;
  int64_t offset = 0;
};
