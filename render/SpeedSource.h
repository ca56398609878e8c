// Speed and reverse play of a clip: LSpeedSource re-stamps frames for a
// constant speed, can insert half-and-half mixes in slow motion, and plays
// backwards by reading blocks forward and handing them out in reverse. The
// speed steps follow the audio time-stretch so picture and sound stay in
// step. ApplyClipEffectsAndSpeed puts a clip's chain and speed in front of
// a source.
#pragma once

#include <cstdint>
#include <vector>

#include "frame/FrameFilter.h"

class LClip;

// The audio time-stretch step for a speed: D steps per unit, N of them for
// |speed|; both 0 without a sample rate.
struct LSpeedQuantum {
  int64_t d = 0;
  int64_t n = 0;
};
LSpeedQuantum GetSpeedQuantum(double speed, int32_t sampleRate);
// A speed within 2^-52 of 0 gives fallback; without a rate the speed stays;
// otherwise N / D with the speed's sign.
double QuantizeSpeed(double speed, double fallback, int32_t sampleRate);
// The played length of a source of length ms.
int64_t GetSpeededLength(double speed, int64_t length, int32_t sampleRate);

class LSpeedSource : public LFrameFilter {
 public:
  // blendWanted takes effect for speeds up to 0.6; sampleRate 0: no steps.
  LSpeedSource(const LFrameSourcePtr& upstream, double speed, bool blendWanted, int32_t sampleRate);
  ~LSpeedSource() override;

  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override;
  bool Seek(int64_t timeMs) override;
  bool SeekWithMargin(int64_t timeMs, int64_t, int64_t) override { return Seek(timeMs); }
  bool Query(uint32_t code, void* data, uint64_t extra) override;

  virtual int64_t SourceToOutput(int64_t t) const;
  virtual int64_t OutputToSource(int64_t t) const;

  double Speed() const { return speed_; }
  bool Blends() const { return blend_; }

 private:
  bool ReadReverse(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs);
  bool ReadBlock(uint32_t waitMs);
  void ClearBlock();

  int64_t sourceLength_;
  int32_t blockDuration_ = 4000;
  int64_t cursor_;
  int64_t blockStart_;
  int64_t blockEnd_ = 0;
  LVideoFrame previous_, next_;
  bool hasPrevious_ = false, hasNext_ = false;
  std::vector<LVideoFrame*> reverse_;  // latest last, handed out from the back
  double speed_;
  bool blend_ = false;
  LSpeedQuantum quantum_;
  uint64_t memoryThreshold_ = 0;
  double frameRate_ = 30.0;
};

// Mixes two frames of one format and size half and half into out; false
// when they differ.
bool BlendFramesHalf(const LVideoFrame& a, const LVideoFrame& b, LVideoFrame& out);

// The clip's active effect chain, then its speed ("InsertTransitionFrames"
// asks for mixes in slow motion), in front of the source.
LFrameSourcePtr ApplyClipEffectsAndSpeed(const LFrameSourcePtr& source, const LClip& clip,
                                         const LVideoFormat& format);
