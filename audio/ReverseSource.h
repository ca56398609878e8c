// LReverseSource: plays its source backwards, the first stage of every speed
// change with a negative speed. Positions count from the source's end.
#pragma once

#include <cstdint>

#include "base/media/AudioFilterSource.h"

class LReverseSource : public LAudioFilterSource {
 public:
  // State 9 (reads silence) when the 8192-frame scratch cannot be allocated.
  explicit LReverseSource(const LAudioSourceRef& source);
  ~LReverseSource() override;

  // The frames before the source's position, last first; zeros once the
  // source's start is passed.
  void Read(float* buffer, int64_t frames) override;
  int64_t GetPosition() override;
  void Seek(int64_t frame) override;

 private:
  void ReadPiece(float* buffer, int64_t frames);
  float* scratch = nullptr;
};
