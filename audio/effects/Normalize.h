// Audio normalisation: NormalizeAudioStream measures a whole stream (peak,
// average of the loud frames, loudness or a percentile of window levels)
// and puts a gain stage over it that brings the measurement to a target;
// the loudness method adds a limiter. The level measurement itself belongs
// to the level analysis; until that registers its own, a measurement of the
// same types over the stream stands in.
#pragma once

#include <cstdint>

#include "base/media/AudioSource.h"

class LProgressSink;

struct LNormalizeSettings {
  float targetPeak = 1.0f;
  int32_t method = 0;  // 0 peak, 1 loud-frame RMS, 3 A-weighted, 4 loudness, 5 peak at 4×, else percentile
  int32_t preset = 1;
  float percentile = 95.0f;
  LAudioSourceRef* stream = nullptr;  // replaced in place
  float measuredLevel = 0.0f;
  float gain = 1.0f;
};

// "NormalizeTargetPeak", "NormalizeMethod", "NormalizePreset" and
// "NormalizePercentile" of section "Settings".
void ReadNormalizeSettings(LNormalizeSettings* settings);

// 0 done, 1 cancelled, else the measurement's code.
int32_t NormalizeAudioStream(LProgressSink* progress, LNormalizeSettings* settings);

// Adds, for each frame whose largest |sample| exceeds 10^-2.4, one to
// *counter and that value squared to the returned sum.
double AccumulateLoudFrames(const float* samples, int64_t frames, int32_t channels, int64_t* counter);

// The level measurement: reads the stream from the start, leaves it at 0,
// writes the level (linear amplitude); 0 done, 1 cancelled, 2 failed.
using LAudioLevelMeter = int32_t (*)(LProgressSink* progress, LAudioSource* stream, int32_t type, const char16_t* text,
                                     float fraction, int32_t windowMs, float* level);
// Null puts the stand-in back.
void SetAudioLevelMeterHook(LAudioLevelMeter meter);
int32_t MeasureAudioLevel(LProgressSink* progress, LAudioSource* stream, int32_t type, const char16_t* text,
                          float fraction, int32_t windowMs, float* level);

// The analysis gain that brings a measured level to -14 dB, kept within
// -9..+9 dB; 1 when the level is 0 or already at the target.
double AnalysisNormalizationGain(float level);
// The frames of silence to append when a decode fell short of the expected
// duration (0 when nothing is missing).
int64_t MissingTailFrames(int64_t expectedMs, int32_t rate, int64_t framesDecoded);
