/*
 * Holds a keyframed pan, the weighting filters used for level measurement, a stereo difference and
 * the set-up of a bass low pass. For the pan, ComputeGains turns a point's volume and amount into
 * decibel gains per channel, and LPanStream::Read moves between the gains of neighbouring points;
 * the stream doesn't call ComputeGains itself, so the points must arrive with their gains filled
 * in. The weighting effects wrap a source in a stream with one filter per channel, whose memory
 * runs on from read to read.
 */
#include "audio/effects/PanWeighting.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "audio/ChannelConvertSource.h"
#include "base/media/AudioSourceOps.h"
#include "base/containers/CheckedAlloc.h"

// Every channel starts at the volume; the side panned away from is then lowered, with channels 2
// and 3 lowered for either direction. The drop is linear in amplitude towards -48 dB: volume 0 and
// amount 0.5 give about 0.502, or -6 dB. A full pan skips that floor and uses -127, which Read
// treats as silence.
void LPanPoint::ComputeGains() {
  int32_t c = std::clamp<int32_t>(channelCount, 0, 8);
  for (float& g : gains) g = volume;
  if (amount == 0.0) return;
  double b = std::pow(10.0, volume / 20.0);
  double d = std::pow(10.0, -2.4);
  double e = (d - b) * std::fabs(amount) + b;
  float lowered = std::fabs(amount) == 1.0 ? -127.0f : (e > 0.0 ? static_cast<float>(20.0 * std::log10(e)) : -127.0f);
  auto set = [&](int32_t ch, bool present) {
    if (present && ch < 8) gains[ch] = lowered;
  };
  if (amount > 0.0) {
    set(1, c > 1);
    set(2, c > 2);
    set(3, c > 3);
    set(5, c > 5);
    set(7, c > 7);
  } else {
    set(0, true);
    set(2, c > 2);
    set(3, c > 3);
    set(4, c > 5);
    set(6, c > 7);
  }
}

LPanStream::LPanStream(const LAudioSourceRef& input, std::vector<LPanPoint>* taken) : LAudioFilterSource(input) {
  // Gains exist for eight channels at most. This exit comes before the swap, so the caller keeps
  // its points.
  if (input && (input->channels == 0 || input->channels > 8)) {
    state = 10;
    return;
  }
  // Mono has no second side to pan to, so it is converted to stereo first, and the stream's own
  // channel count must follow.
  if (!input || input->channels == 1) {
    LChannelConvertEffect convert;
    convert.targetChannels = 2;
    LAudioSourceRef stereo;
    convert.CreateProcessor(&stereo, input ? input : LAudioSourceRef(nullptr));
    source = stereo;
    channels = 2;
  }
  // The member is empty here, so the caller's vector is left empty.
  if (taken) points.swap(*taken);
}

int64_t LPanStream::FrameOf(size_t i) const { return MillisecondsToSamples(points[i].position, sampleRate); }

// Fades each stretch between two points linearly in amplitude and leaves frames before the first
// and from the last point on as they are. Points must be sorted by position.
void LPanStream::Read(float* buffer, int64_t frames) {
  ReadEffectInput(source, buffer, frames, channels);
  if (points.empty() || frames <= 0 || state != 0) return;
  // Taken after the read, so the buffer's first frame is this position less frames.
  const int64_t end = source->GetPosition();
  int64_t s = end - frames;
  if (end <= FrameOf(0) || s >= FrameOf(points.size() - 1)) return;
  const int32_t c = std::min<int32_t>(channels, 8);
  while (s < end) {
    // Finds the first point beyond s. Where several points share a frame, the last of them starts
    // the next stretch, so the gain jumps there.
    size_t next = 0;
    while (next < points.size() && FrameOf(next) <= s) ++next;
    if (next == points.size()) return;
    int64_t f = FrameOf(next);
    if (next == 0) {
      s = f;
      continue;
    }
    int64_t m = FrameOf(next - 1);
    if (f == m) return;
    float gain[8], slope[8];
    for (int32_t j = 0; j < c; ++j) {
      float w = std::pow(10.0f, points[next - 1].gains[j] / 20.0f);
      float to = points[next].gains[j] <= -127.0f ? 0.0f : std::pow(10.0f, points[next].gains[j] / 20.0f);
      if (points[next - 1].gains[j] <= -127.0f) w = 0.0f;
      slope[j] = (to - w) / static_cast<float>(f - m);
      // Worked out from s, not carried over, so a fade split between two reads goes on at the
      // right gain. From 0 dB to -127 over 4800 frames, frame 2400 gets 0.5.
      gain[j] = w + static_cast<float>(s - m) * slope[j];
    }
    int64_t stop = std::min(f, end);
    for (; s < stop; ++s) {
      float* frame = buffer + (s - (end - frames)) * channels;
      for (int32_t j = 0; j < c; ++j) {
        frame[j] *= gain[j];
        gain[j] += slope[j];
      }
    }
  }
}

namespace {

// In radians per second: the first is 20.6 Hz times 2π, the last about 12194 Hz.
constexpr double kAWeightPoles[4] = {129.42731529303637, 676.4015487589464, 4636.125122258764, 76618.52508695953};

// |H| of one first-order section at angle w.
double SectionMagnitude(double b0, double b1, double a1, double w) {
  double nr = b0 + b1 * std::cos(w), ni = -b1 * std::sin(w);
  double dr = 1.0 + a1 * std::cos(w), di = -a1 * std::sin(w);
  return std::sqrt((nr * nr + ni * ni) / (dr * dr + di * di));
}

// One filter per channel over its source.
template <typename Filter>
class LWeightingStream : public LAudioFilterSource {
 public:
  explicit LWeightingStream(const LAudioSourceRef& input) : LAudioFilterSource(input) {
    filters.reserve(channels);
    for (int32_t j = 0; j < channels; ++j) filters.emplace_back(sampleRate);
  }
  void Read(float* buffer, int64_t frames) override {
    ReadEffectInput(source, buffer, frames, channels);
    for (int64_t f = 0; f < frames; ++f)
      for (int32_t j = 0; j < channels; ++j) {
        float& x = buffer[f * channels + j];
        x = static_cast<float>(filters[j].Process(x));
      }
  }
  std::vector<Filter> filters;
};

class LStereoDifferenceStream : public LAudioFilterSource {
 public:
  explicit LStereoDifferenceStream(const LAudioSourceRef& input)
      : LAudioFilterSource(input), scratch(2 * kEffectBlockFrames) {
    // The output is mono while the source stays stereo, which is why Read asks it for 2 channels
    // explicitly.
    channels = 1;
    peakBound = 16.0f;
  }
  void Read(float* buffer, int64_t frames) override {
    while (frames > 0) {
      int64_t n = std::min(frames, kEffectBlockFrames);
      if (scratch) ReadEffectInput(source, scratch.data(), n, 2);
      // Content that is equal in both channels cancels to 0. Without the scratch buffer the output
      // is silence.
      for (int64_t i = 0; i < n; ++i) buffer[i] = scratch ? scratch[2 * i] - scratch[2 * i + 1] : 0.0f;
      buffer += n;
      frames -= n;
    }
  }
  LEffectSampleBuffer scratch;
};

}  // namespace

// Builds six first-order sections by the bilinear transform, with c = 2·fs: four high passes, two
// of them at the first pole, and two low passes at the last.
LAWeightingFilter::LAWeightingFilter(int32_t rate) {
  double fs = rate > 0 ? rate : 48000;
  double c = 2.0 * fs;
  auto highPass = [&](int i, double w) {
    b0[i] = c / (c + w);
    b1[i] = -b0[i];
    a1[i] = (w - c) / (c + w);
  };
  highPass(0, kAWeightPoles[0]);
  highPass(1, kAWeightPoles[0]);
  highPass(2, kAWeightPoles[1]);
  highPass(3, kAWeightPoles[2]);
  for (int i = 4; i < 6; ++i) {
    b0[i] = b1[i] = kAWeightPoles[3] / (c + kAWeightPoles[3]);
    a1[i] = (kAWeightPoles[3] - c) / (c + kAWeightPoles[3]);
  }
  // Measures the whole chain at 1 kHz and puts the inverse into the first section, so that a 1 kHz
  // tone keeps its level.
  double w = 2.0 * std::numbers::pi * 1000.0 / fs;
  double product = 1.0;
  for (int i = 0; i < 6; ++i) product *= SectionMagnitude(b0[i], b1[i], a1[i], w);
  double scale = product > 0.0 ? 1.0 / product : 1.0;
  b0[0] *= scale;
  b1[0] *= scale;
}

double LAWeightingFilter::Process(double x) {
  for (int i = 0; i < 6; ++i) {
    double y = b0[i] * x + b1[i] * xPrev[i] - a1[i] * yPrev[i];
    xPrev[i] = x;
    yPrev[i] = y;
    x = y;
  }
  return static_cast<float>(x);
}

LLoudnessWeightingFilter::LLoudnessWeightingFilter(int32_t rate) {
  double fs = rate > 0 ? rate : 48000;
  // The first section is a second-order high pass: its numerator 1, -2, 1 sums to 0, so a constant
  // offset is removed.
  double K = std::tan(119.8061151453059 / fs);
  double q = std::sqrt(2.0) * K;
  double D = 1.0 + q + K * K;
  double* h = c[0];
  h[0] = 1.0 / D;
  h[1] = -2.0 / D;
  h[2] = 1.0 / D;
  h[3] = (2.0 * K * K - 2.0) / D;
  h[4] = (1.0 - q + K * K) / D;
  // The second section is a high shelf: gain 1 at 0 Hz, rising to A² = 10^0.2, or +4 dB, at the
  // top of the band.
  double A = std::pow(10.0, 0.1);
  double w0 = 76618.52975536621 / fs;
  double alpha = std::sin(w0) * 0.7071135624381276;
  double cs = std::cos(w0), sa = 2.0 * std::sqrt(A) * alpha;
  double a0 = (A + 1.0) - (A - 1.0) * cs + sa;
  double* s2 = c[1];
  s2[0] = A * ((A + 1.0) + (A - 1.0) * cs + sa) / a0;
  s2[1] = -2.0 * A * ((A - 1.0) + (A + 1.0) * cs) / a0;
  s2[2] = A * ((A + 1.0) + (A - 1.0) * cs - sa) / a0;
  s2[3] = 2.0 * ((A - 1.0) - (A + 1.0) * cs) / a0;
  s2[4] = ((A + 1.0) - (A - 1.0) * cs - sa) / a0;
}

double LLoudnessWeightingFilter::Process(double x) {
  for (int i = 0; i < 2; ++i) {
    double* k = c[i];
    double* st = s[i];
    double y = k[0] * x + k[1] * st[0] + k[2] * st[1] - k[3] * st[2] - k[4] * st[3];
    // The older values must move first, or the newest would overwrite them. The output y becomes
    // the input of the second section.
    st[1] = st[0];
    st[0] = x;
    st[3] = st[2];
    st[2] = y;
    x = y;
  }
  return x;
}

void LAWeightingEffect::CreateProcessor(LAudioSourceRef* out, const LAudioSourceRef& source) {
  *out = LAudioSourceRef(CheckedNew<LWeightingStream<LAWeightingFilter>>(source));
}

void LLoudnessWeightingEffect::CreateProcessor(LAudioSourceRef* out, const LAudioSourceRef& source) {
  *out = LAudioSourceRef(CheckedNew<LWeightingStream<LLoudnessWeightingFilter>>(source));
}

void LStereoDifferenceEffect::CreateProcessor(LAudioSourceRef* out, const LAudioSourceRef& source) {
  if (!source) {
    *out = LAudioSourceRef(nullptr);
    return;
  }
  // The difference needs exactly two channels; other sources are handed on unchanged.
  if (source->channels != 2) {
    *out = source;
    return;
  }
  *out = LAudioSourceRef(CheckedNew<LStereoDifferenceStream>(source));
}

// Sets a second-order low pass with its corner at 80 Hz (502.65 / 2π), with n dividing out the
// leading coefficient. The coefficients give a gain of 2 at 0 Hz. The memory is cleared as well,
// so calling this on a running filter drops its history.
void MakeBassLowPass(LBassLowPass* r, int32_t rate) {
  double fs = rate > 0 ? rate : 44100;
  double w0 = 502.6548245743669 / fs;
  double alpha = std::sin(w0) * 0.7071135624381276;
  double n = 1.0 / (1.0 + alpha);
  r->b0 = r->b2 = (1.0 - std::cos(w0)) * n;
  r->b1 = 2.0 * r->b0;
  r->a1 = -2.0 * std::cos(w0) * n;
  r->a2 = (1.0 - alpha) * n;
  std::memset(r->state, 0, sizeof(r->state));
}
