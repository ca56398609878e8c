/*
 * Measures the level of a whole stream and wraps the stream in a gain stage that brings the level
 * to a target. NormalizeAudioStream calls MeasureAudioLevel, which uses the registered meter or,
 * without one, StandInMeter, and then replaces the caller's stream reference with the processed
 * one. The measurement reads the stream to its end and rewinds it, so it has to run before
 * playback or rendering starts. The hook is the only state shared between calls and is atomic.
 */
#include "audio/effects/Normalize.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

#include "audio/LimiterSource.h"
#include "audio/SampleStatistics.h"
#include "audio/effects/GainFilters.h"
#include "audio/effects/PanWeighting.h"
#include "audio/effects/ProcessorBuffer.h"
#include "base/media/AudioSourceOps.h"
#include "base/containers/CheckedAlloc.h"
#include "base/text/NumberParse.h"
#include "base/threads/ProgressSink.h"
#include "base/system/SettingsAccess.h"

namespace {

std::atomic<LAudioLevelMeter> registeredMeter{nullptr};

constexpr float kLoudFrameFloor = 0.0039810717f;  // (float)10^-2.4

// The stand-in measurement over the whole stream, in 8192-frame blocks.
int32_t StandInMeter(LProgressSink* progress, LAudioSource* stream, int32_t type, const char16_t* text, float fraction,
                     int32_t windowMs, float* level) {
  *level = 0.0f;
  if (!stream) return 2;
  if (progress && text) progress->SetText(text, 0);
  // Holds a reference for the whole measurement. The weighting stages below read from this same
  // stream, so seeking it also positions them.
  LAudioSourceRef held(stream);
  LAudioSourceRef measured = held;
  if (type == 3) {
    LAWeightingEffect weighting;
    weighting.CreateProcessor(&measured, held);
  } else if (type == 4) {
    LLoudnessWeightingEffect weighting;
    weighting.CreateProcessor(&measured, held);
  }
  const int32_t c = measured->channels;
  const int64_t length = stream->GetLength();
  LEffectSampleBuffer block(static_cast<uint64_t>(kEffectBlockFrames) * c);
  if (!block) return 2;
  stream->Seek(0);
  float peak = 0.0f;
  double sum = 0.0;
  int64_t loud = 0;
  // At least one frame, since a window of 0 would never be counted as full. 50 ms at 48000 Hz give
  // 2400 frames.
  int64_t window = std::max<int64_t>(MillisecondsToSamples(std::max(windowMs, 1), measured->sampleRate), 1);
  std::vector<float> windows;
  double windowSum = 0.0;
  int64_t windowFill = 0;
  for (int64_t done = 0; done < length;) {
    // Cancelling rewinds too, but leaves the level at 0.
    if (progress && progress->IsCancelled()) {
      stream->Seek(0);
      return 1;
    }
    int64_t n = std::min(kEffectBlockFrames, length - done);
    measured->Read(block.data(), n);
    peak = std::max(peak, GetBlockPeak(block.data(), n, static_cast<uint8_t>(c)));
    sum += AccumulateLoudFrames(block.data(), n, c, &loud);
    for (int64_t f = 0; f < n; ++f) {
      for (int32_t j = 0; j < c; ++j) windowSum += static_cast<double>(block[f * c + j]) * block[f * c + j];
      // Only full windows are kept: a shorter rest at the end is dropped, and a stream shorter
      // than one window has no percentile, so its level stays 0.
      if (++windowFill == window) {
        windows.push_back(static_cast<float>(std::sqrt(windowSum / static_cast<double>(window * c))));
        windowSum = 0.0;
        windowFill = 0;
      }
    }
    done += n;
    if (progress && length > 0) progress->SetProgress(static_cast<double>(done) / static_cast<double>(length));
  }
  stream->Seek(0);
  switch (type) {
    case 0:
    case 5:
      *level = peak;
      break;
    case 1:
    case 3:
    case 4:
      *level = loud > 0 ? static_cast<float>(std::sqrt(sum / static_cast<double>(loud))) : 0.0f;
      break;
    default: {
      if (windows.empty()) break;
      std::sort(windows.begin(), windows.end());
      // The index is rounded down: with 200 windows and a fraction of 0.95 it is 189.05, which
      // picks windows[189] of the ascending list.
      double at = std::clamp(static_cast<double>(fraction), 0.0, 1.0) * static_cast<double>(windows.size() - 1);
      *level = windows[static_cast<size_t>(at)];
    }
  }
  return 0;
}

}  // namespace

void SetAudioLevelMeterHook(LAudioLevelMeter meter) { registeredMeter.store(meter); }

int32_t MeasureAudioLevel(LProgressSink* progress, LAudioSource* stream, int32_t type, const char16_t* text,
                          float fraction, int32_t windowMs, float* level) {
  // Loaded once, so a hook cleared by another thread between the test and the call cannot lead to
  // a null call.
  LAudioLevelMeter meter = registeredMeter.load();
  return (meter ? meter : StandInMeter)(progress, stream, type, text, fraction, windowMs, level);
}

// Takes one value per frame, its loudest channel, and leaves out frames at or below -48 dB, so
// that pauses don't pull the average down. The counter is added to, not reset, which lets a caller
// carry it from block to block.
double AccumulateLoudFrames(const float* samples, int64_t frames, int32_t channels, int64_t* counter) {
  double sum = 0.0;
  for (int64_t f = 0; f < frames; ++f) {
    float m = 0.0f;
    for (int32_t j = 0; j < channels; ++j) m = std::max(m, std::fabs(samples[f * channels + j]));
    if (m > kLoudFrameFloor) {
      ++*counter;
      sum += static_cast<double>(m) * m;
    }
  }
  return sum;
}

namespace {

// A settings value read as a number; the default when it is none.
double ReadSettingNumber(const char16_t* name, double fallback) {
  char16_t text[260] = {};
  if (!ReadSettingString(u"Settings", name, u"", text)) return fallback;
  char narrow[64] = {};
  for (int i = 0; i < 63 && text[i]; ++i) narrow[i] = text[i] < 128 ? static_cast<char>(text[i]) : '?';
  double value = 0.0;
  return narrow[0] && ParseDoubleA(narrow, &value) && std::isfinite(value) ? value : fallback;
}

}  // namespace

void ReadNormalizeSettings(LNormalizeSettings* s) {
  double target = ReadSettingNumber(u"NormalizeTargetPeak", 1.0);
  // A target of 0 or less would silence or invert the signal, so full scale replaces it.
  s->targetPeak = target > 0.0 ? static_cast<float>(target) : 1.0f;
  s->method = ReadSettingInt(u"Settings", u"NormalizeMethod", 0);
  s->preset = ReadSettingInt(u"Settings", u"NormalizePreset", 1);
  s->percentile = static_cast<float>(ReadSettingNumber(u"NormalizePercentile", 95.0));
}

int32_t NormalizeAudioStream(LProgressSink* progress, LNormalizeSettings* s) {
  if (!s->stream || !*s->stream) return 2;
  const char16_t* text = s->method == 0 ? u"Finding Peak for Normalization"
                                        : u"Finding Average Volume (RMS) for Normalization";
  float level = 0.0f;
  // The percentile becomes a fraction here, 95 giving 0.95. Only the percentile methods use it and
  // the 50 ms windows.
  int32_t code = MeasureAudioLevel(progress, s->stream->get(), s->method, text, s->percentile * 0.01f, 50, &level);
  if (code != 0) return code;
  s->measuredLevel = level;
  // A silent stream is left alone, which also avoids a division by zero. A level of 0.25 with a
  // target of 1 gives a gain of 4.
  if (level != 0.0f && level != s->targetPeak) {
    s->gain = s->targetPeak / level;
    // This copy keeps the input while its own slot is overwritten with the stage built on it.
    LAudioSourceRef input = *s->stream;
    *s->stream = LAudioSourceRef(CheckedNew<LGainProcessor>(input, s->gain));
  }
  // A gain chosen by loudness can push peaks past full scale, so a limiter at about 0.891, or -1
  // dB, follows. It is added even when the gain stage wasn't needed.
  if (s->method == 4 && level != 0.0f) {
    LLimiterEffect limiter(static_cast<float>(std::pow(10.0, -0.05)));
    LAudioSourceRef input = *s->stream;
    limiter.CreateProcessor(s->stream, input);
  }
  return 0;
}

double AnalysisNormalizationGain(float level) {
  const float target = static_cast<float>(std::pow(10.0, -0.7));
  // The negated comparison is also true for NaN, which therefore gives 1 like a level already on
  // target.
  if (level == 0.0f || !(std::fabs(level - target) > 1.1920929e-7f) || !std::isfinite(level)) return 1.0;
  // A level of 0.05 would need a gain of about 3.99 and gets 2.818, the +9 dB limit.
  return std::clamp(static_cast<double>(target) / level, 0.35481338923357547, 2.8183829312644537);
}

// 1000 ms at 48000 Hz with 47000 frames decoded leave 1000 to append. A negative duration counts
// as unknown and gives 0.
int64_t MissingTailFrames(int64_t expectedMs, int32_t rate, int64_t framesDecoded) {
  if (expectedMs < 0) return 0;
  int64_t missing = MillisecondsToSamples(expectedMs, rate) - framesDecoded;
  return missing >= 1 ? missing : 0;
}
