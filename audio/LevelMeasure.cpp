/*
 * Measures one level by pulling a source, for some types through a filter or an upsampler first,
 * into a sink chosen by type. Each Write adds to the sink's running statistics, and GetLevel turns
 * them into an amplitude once the transfer is over. Sinks that cannot work mark themselves failed
 * when made, and MeasureAudioLevel tests that mark before any audio is moved.
 */
#include "audio/LevelMeasure.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "audio/AudioTransfer.h"
#include "audio/ResampleSource.h"
#include "audio/WeightingSources.h"
#include "base/containers/CheckedAlloc.h"
#include "base/text/NumberText.h"

namespace {

// All four are set against amplitudes, not powers, so their decibels are 20 times the exponent:
// -48, -70, -10 and -23 dB.
const double kPowerFloor = std::pow(10.0, -2.4);
const double kLoudnessGate = std::pow(10.0, -3.5);
const double kRelativeGate = std::pow(10.0, -0.5);
const double kLoudnessReference = std::pow(10.0, -1.15);

// Whole decibels of a mean square: -127 for nothing, at most 127.
double PowerDecibels(double sum, int64_t count) {
  // Written as a negated comparison so that a NaN sum also gives -127 instead of reaching the
  // logarithm.
  if (count <= 0 || !(sum / static_cast<double>(count) > 0.0)) return -127;
  double d = RoundDouble(10.0 * std::log10(sum / static_cast<double>(count)));
  return std::clamp(d, -127.0, 127.0);
}

// The running maximum must stay the first argument: std::max then keeps it when the sample is NaN,
// so such a sample counts for nothing.
double LoudestOfFrame(const float* frame, int channels) {
  double e = 0.0;
  for (int c = 0; c < channels; ++c) e = std::max(e, static_cast<double>(std::fabs(frame[c])));
  return e;
}

}  // namespace

LLevelSink::LLevelSink(int32_t rate, uint8_t channelCount) {
  sampleRate = rate;
  // A count of 0 is stored as 1 but still marks the sink failed.
  channels = channelCount == 0 ? 1 : channelCount;
  if (channelCount == 0 || rate <= 0) flags |= kAudioSinkFailed;
}

void LPeakLevelSink::Write(const float* buffer, int64_t frames) {
  float largest = 0.0f, smallest = 0.0f;
  for (int64_t i = 0; i < frames * channels; ++i) {
    largest = std::max(largest, buffer[i]);
    smallest = std::min(smallest, buffer[i]);
  }
  // The two extremes are tracked apart and folded into one magnitude here, which spares an
  // absolute value per sample.
  const float blockPeak = largest >= -smallest ? largest : -smallest;
  if (blockPeak >= peak) peak = blockPeak;
  framesWritten += frames;
}

void LMeanPowerSink::Write(const float* buffer, int64_t frames) {
  for (int64_t f = 0; f < frames; ++f) {
    const double e = LoudestOfFrame(buffer + f * channels, channels);
    // Quiet frames enter neither the sum nor the count, so pauses do not pull the mean down.
    if (e > kPowerFloor) {
      sum += e * e;
      ++counted;
    }
  }
  framesWritten += frames;
}

float LMeanPowerSink::GetLevel() {
  if (counted == 0) return 0.0f;
  // The factor 0.05 turns power decibels into an amplitude: a mean square of 0.25 is -6.02 dB,
  // rounded to -6, which gives about 0.501.
  return static_cast<float>(std::pow(10.0, PowerDecibels(sum, counted) * 0.05));
}

LPercentileSink::LPercentileSink(int32_t rate, uint8_t channelCount, float fraction, int64_t windowMs)
    : LLevelSink(rate, channelCount), fraction(fraction) {
  // Whole seconds and leftover milliseconds are scaled apart to keep the products small: 1500 ms
  // at 48000 gives 48000 + 24000 = 72000 frames.
  if (rate > 0) windowFrames = static_cast<int64_t>(rate) * (windowMs / 1000) + static_cast<int64_t>(rate) * (windowMs % 1000) / 1000;
  // A window of no frames would never fill.
  if (windowFrames <= 0) flags |= kAudioSinkFailed;
}

// Files the finished window under its whole-decibel level and starts the next. The running state
// is cleared before the early return, so a dropped window leaves nothing behind; one with no
// counted frame comes out at -127 and is dropped.
void LPercentileSink::CloseWindow() {
  const double d = PowerDecibels(sum, counted);
  sum = 0.0;
  counted = 0;
  inWindow = 0;
  if (d < -48) return;
  ++windowsKept;
  // Bin 0 is -48 dB and bin 57 takes +9 dB and above; a window at -6 dB goes to bin 42.
  ++bins[d >= 9 ? 57 : static_cast<int>(d) + 48];
}

void LPercentileSink::Write(const float* buffer, int64_t frames) {
  framesWritten += frames;
  if (windowFrames <= 0) return;
  cached = false;
  for (int64_t f = 0; f < frames; ++f) {
    const double e = LoudestOfFrame(buffer + f * channels, channels);
    if (e > kPowerFloor) {
      sum += e * e;
      ++counted;
    }
    if (++inWindow >= windowFrames) CloseWindow();
  }
}

float LPercentileSink::GetLevel() {
  if (cached) return result;
  // A partly filled window at the end counts as a full one. Closing it changes the statistics, so
  // the result is cached until the next Write.
  if (inWindow > 0) CloseWindow();
  cached = true;
  result = 0.0f;
  if (windowsKept == 0) return result;
  // In single precision on purpose: 0.99 over 1000 windows is 9.99999, so 9.
  const float wanted = (1.0f - fraction) * static_cast<float>(windowsKept);
  // Counts windows from the loudest bin down until n are seen: a fraction of 0.75 over 8 windows
  // makes n = 2, so the second loudest window sets the level. At least one window is always asked
  // for.
  const uint64_t n = std::max<uint64_t>(1, static_cast<uint64_t>(wanted > 0.0f ? wanted : 0.0f));
  uint64_t seen = 0;
  int bin = 57;
  // Bin 0 needs no count: if the louder bins do not hold n windows, the one sought lies there.
  for (; bin > 0; --bin) {
    seen += bins[bin];
    if (seen >= n) break;
  }
  result = static_cast<float>(std::pow(10.0, (bin - 48) * 0.05));
  return result;
}

LLoudnessSink::LLoudnessSink(int32_t rate, uint8_t channelCount) : LLevelSink(rate, channelCount) {
  blockFrames = rate > 0 ? static_cast<int64_t>(rate) * 400 / 1000 : 0;
  // Blocks of fewer than four frames have no quarters to start them by.
  if (blockFrames < 4) flags |= kAudioSinkFailed;
}

// Judges the finished block, then frees its slot, which becomes the last of the four overlapping
// blocks. The gate uses the loudness known so far, and earlier blocks are not judged again. With
// one block at 0.2, a block at 0.05 is under 0.316 * 0.2 and is left out, while one at 0.4 gives
// sqrt((0.16 + 0.04) / 2), about 0.316.
void LLoudnessSink::CompleteBlock() {
  Accumulator& done = blocks[current];
  const double l = done.frames > 0 ? std::sqrt(done.sum / static_cast<double>(done.frames)) : 0.70710677;
  done = Accumulator{};
  current = (current + 1) % 4;
  if (l >= kLoudnessGate && l > kRelativeGate * loudness) {
    ++gatedBlocks;
    const double f = loudness;
    loudness = static_cast<float>(
        std::sqrt((l * l + f * f * static_cast<double>(gatedBlocks - 1)) / static_cast<double>(gatedBlocks)));
  }
}

void LLoudnessSink::Write(const float* buffer, int64_t frames) {
  framesWritten += frames;
  if (blockFrames < 4) return;
  const int64_t quarter = blockFrames / 4;
  while (frames > 0) {
    Accumulator& now = blocks[current];
    // Up to the next quarter boundary (the last quarter runs to the block's end).
    const int64_t boundary = std::min(blockFrames, (now.frames / quarter + 1) * quarter);
    // Pieces end at quarter boundaries, so whether a block has started cannot change within a
    // piece. At 48000 a quarter is 4800 frames: the first piece feeds one block, the second feeds
    // two.
    const int64_t piece = std::min(frames, std::max<int64_t>(boundary - now.frames, 1));
    double squares = 0.0;
    // Squares of all channels are summed but later divided by frames, so channel powers add: two
    // equal channels read about 3 dB above one.
    for (int64_t i = 0; i < piece * channels; ++i) squares += static_cast<double>(buffer[i]) * buffer[i];
    const int64_t started = now.frames;
    for (int k = 0; k < 4; ++k) {
      // The block k after the current one is under way once the current
      // one has run k quarters.
      if (k > 0 && started < k * quarter) continue;
      Accumulator& a = blocks[(current + k) % 4];
      a.sum += squares;
      a.frames += piece;
    }
    buffer += piece * channels;
    frames -= piece;
    if (blocks[current].frames >= blockFrames) CompleteBlock();
  }
}

// Only completed blocks count, so a stream shorter than 400 ms gives 0.
float LLoudnessSink::GetLevel() { return static_cast<float>(loudness / kLoudnessReference); }

int32_t MeasureAudioLevel(LProgressSink* progress, const LAudioSourceRef& source, float* level, int32_t type,
                          const char16_t* statusText, float fraction, int64_t windowMs) {
  *level = 0.0f;
  // An empty handle is measured as silence, at a nominal 44100 and one channel; given remembers
  // the difference, so the shared silent source is never rewound here.
  LAudioSourceRef stream = source ? source : LAudioSourceRef(GetSilentAudioSource());
  const bool given = static_cast<bool>(source);
  if (given) stream->Seek(0);
  const int32_t rate = given ? stream->sampleRate : 44100;
  const uint8_t channels = given ? stream->channels : 1;
  LLevelSink* sink = nullptr;
  switch (type) {
    case kLevelPeak:
      sink = new (std::nothrow) LPeakLevelSink(rate, channels);
      break;
    case kLevelMeanPower:
      sink = new (std::nothrow) LMeanPowerSink(rate, channels);
      break;
    case kLevelAWeightedPower:
      CreateAWeightingSource(&stream, stream);
      sink = new (std::nothrow) LMeanPowerSink(rate, channels);
      break;
    case kLevelLoudness:
      CreateLoudnessPreFilterSource(&stream, stream);
      sink = new (std::nothrow) LLoudnessSink(rate, channels);
      break;
    case kLevelTruePeak: {
      const bool rateOk = rate >= 1 && rate <= 0x1FFFFFFF;
      sink = new (std::nothrow) LPeakLevelSink(rateOk ? rate * 4 : 0, channels);
      LResampleEffect upsample;
      upsample.targetRate = (rate > 0 ? rate : 44100) * 4;
      LAudioSourceRef resampled;
      upsample.CreateProcessor(&resampled, stream);
      // Without the upsampler the figure would be only the plain sample peak, so the measurement
      // fails instead.
      if (!resampled || resampled.get() == GetSilentAudioSource() || resampled->state != kAudioStateUsable) {
        if (sink) sink->flags |= kAudioSinkFailed;
      } else {
        stream = resampled;
      }
      break;
    }
    default:
      sink = new (std::nothrow) LPercentileSink(rate, channels, fraction, windowMs);
      break;
  }
  if (!sink) {
    OnAllocationFailure();
    return 2;
  }
  // The sink is asked for its level after the job is released, so this handle must outlive the
  // job.
  LAudioSinkRef held(sink);
  if (sink->flags & kAudioSinkFailed) return 2;
  LAudioTransferJob job;
  job.title = statusText;
  job.source = stream;
  job.sink = held;
  job.secondSource = LAudioSourceRef(GetSilentAudioSource());
  int32_t status = TransferAudio(progress, &job);
  ReleaseAudioTransferJob(&job);
  if (status != 0) return status;
  if (given) source->Seek(0);
  *level = sink->GetLevel();
  return 0;
}
