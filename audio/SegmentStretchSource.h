// LSegmentStretchSource: fast playback with the pitch kept, for speeds the
// phase vocoder does not take (above 8): it jumps through the source in short
// segments and crossfades from each one into the next. LSegmentStretchEffect
// is the internal effect that makes it.
#pragma once

#include <cstdint>

#include "audio/AudioEffect.h"
#include "base/media/AudioFilterSource.h"

class LSegmentStretchSource : public LAudioFilterSource {
 public:
  // ratio: source frames per output frame. timeline: positions and lengths
  // on the stretched timeline (else the source's). State 9 when the buffers
  // cannot be allocated (reads silence).
  LSegmentStretchSource(const LAudioSourceRef& source, double ratio, double endRatio, int64_t rampMilliseconds,
                        bool timeline);
  ~LSegmentStretchSource() override;

  void Read(float* buffer, int64_t frames) override;
  int64_t GetPosition() override;
  int64_t GetLength() override;
  void Seek(int64_t frame) override;
  bool Control(int32_t request, void* data, int64_t extra) override;
  int64_t MapPosition(int64_t offset, int64_t position) override;

  int64_t segmentSamples = 0;  // S, interleaved samples of one segment
  int64_t advance = 0;         // source samples skipped per segment

 private:
  struct Run {
    int64_t outputFrames;
    int64_t sourceFrames;
  };
  void Prime();
  void NextSegment();
  // A count of output frames as source frames (negative counts through the
  // runs played, newest first).
  int64_t ToSourceFrames(int64_t count) const;
  void AddRun(int64_t outputFrames);

  double ratio;
  bool timeline;
  int64_t endAdvance = 0;
  int64_t rampSamples = 0;
  float* buffer = nullptr;  // 8 S samples
  float* window = nullptr;  // S samples
  int64_t filled = 0;       // buffer index of the source's read position
  int64_t a = 0, b = 0, c = 0;
  int64_t segmentPosition = 0;
  Run* runs = nullptr;  // ring of the newest runs
  int64_t runCount = 0, runHead = 0;
};

class LSegmentStretchEffect : public LAudioEffect {
 public:
  void CreateProcessor(LAudioSourceRef* out, const LAudioSourceRef& source) override;

  double ratio = 1.0;
  double endRatio = 1.0;
  int64_t rampMilliseconds = 0;
  uint8_t timeline = 0;
};
