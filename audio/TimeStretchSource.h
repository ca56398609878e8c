// LTimeStretchSource: changes a stream's duration without changing its pitch,
// a phase vocoder with peak tracking, phase locking around spectral peaks and
// transient handling. Speeds up to 8 reach it through LSpeedChange.
#pragma once

#include <cstdint>

#include "audio/AlignedFloatPair.h"
#include "audio/Fft.h"
#include "audio/WindowTables.h"
#include "base/media/AudioFilterSource.h"

class LTimeStretchSource : public LAudioFilterSource {
 public:
  // speed: source frames per output frame (0.01 to 8). timeline: positions
  // and lengths on the stretched timeline (else the source's). State 9 when
  // the buffers cannot be allocated (reads silence).
  LTimeStretchSource(const LAudioSourceRef& source, double speed, bool timeline);
  ~LTimeStretchSource() override;

  void Read(float* buffer, int64_t frames) override;
  int64_t GetPosition() override;
  int64_t GetLength() override;
  void Seek(int64_t frame) override;
  bool Control(int32_t request, void* data, int64_t extra) override;
  int64_t MapPosition(int64_t offset, int64_t position) override;

  // Analyses the next input frame and synthesises the newest output frame.
  void ProcessFrame();

  int64_t size = 0;           // n, the transform size
  int64_t analysisHop = 0;    // ha, source frames per frame
  int64_t synthesisHop = 0;   // hs, output frames per frame
  double speed;

 private:
  struct Channel;
  void Prime();
  void SynthesiseChannel(int index);
  void FreeAll();

  bool timeline;
  bool primed = false;
  int64_t half = 0;
  LFft* fft = nullptr;
  LWindowTable hann;
  float* timeWindow = nullptr;  // t × Hann[t]
  float* input = nullptr;       // channels × inputFrames
  int64_t inputFrames = 0;
  int64_t inputPosition = 0;   // ip
  int64_t outputPosition = 0;  // op
  int64_t lead = 0;
  // Per-frame work over the analysed bins.
  double* magnitude = nullptr;
  double* phase = nullptr;
  double* frequency = nullptr;
  double* unwrapped = nullptr;
  double* transient = nullptr;  // energy centre per region
  int32_t* peaks = nullptr;
  int32_t* regionStart = nullptr;
  int32_t* peakOfBin = nullptr;
  float* savedPhase = nullptr;  // previous phases while a frame is locked
  float* savedSynthesis = nullptr;
  int32_t peakCount = 0;
  LAlignedFloatPair weighted;
  Channel* channelStates = nullptr;
};
