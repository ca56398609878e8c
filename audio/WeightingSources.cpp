#include "audio/WeightingSources.h"

#include <cmath>
#include <complex>
#include <new>

namespace {

constexpr double kPi = 3.14159265358979323846;

// y = b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2 (a first-order section leaves
// b2 and a2 at 0).
struct LBiquad {
  double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  double Run(double x) {
    double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
  }
  // |H| at angle w (radians per sample).
  double Magnitude(double w) const {
    const std::complex<double> z1 = std::polar(1.0, -w), z2 = z1 * z1;
    return std::abs((b0 + b1 * z1 + b2 * z2) / (1.0 + a1 * z1 + a2 * z2));
  }
};

void FirstOrderHighPass(LBiquad* s, double c, double w) {
  s->b0 = c / (c + w);
  s->b1 = -s->b0;
  s->a1 = (w - c) / (c + w);
}

void FirstOrderLowPass(LBiquad* s, double c, double w) {
  s->b0 = s->b1 = w / (c + w);
  s->a1 = (w - c) / (c + w);
}

}  // namespace

// One channel's cascade: six sections for the A curve, two for loudness.
struct LWeightingState {
  LBiquad sections[6];
  int count = 0;
  double Run(double x) {
    for (int i = 0; i < count; ++i) x = sections[i].Run(x);
    return x;
  }
};

namespace {

void BuildAWeighting(LWeightingState* f, int32_t rate) {
  const double fs = rate > 0 ? rate : 48000;
  const double c = 2.0 * fs;
  const double w1 = 129.42731529303637, w2 = 676.4015487589464, w3 = 4636.125122258764, w4 = 76618.52508695953;
  f->count = 6;
  FirstOrderHighPass(&f->sections[0], c, w1);
  FirstOrderHighPass(&f->sections[1], c, w1);
  FirstOrderHighPass(&f->sections[2], c, w2);
  FirstOrderHighPass(&f->sections[3], c, w3);
  FirstOrderLowPass(&f->sections[4], c, w4);
  FirstOrderLowPass(&f->sections[5], c, w4);
  double product = 1.0;
  for (const LBiquad& s : f->sections) product *= s.Magnitude(2.0 * kPi * 1000.0 / fs);
  const double scale = product > 0 ? 1.0 / product : 1.0;
  f->sections[0].b0 *= scale;
  f->sections[0].b1 *= scale;
}

// The loudness curve of ITU-R BS.1770: a shelf of +4 dB above about
// 1.7 kHz, then a high-pass near 38 Hz, both by the bilinear transform
// with pre-warping. (A shelf placed at 12.2 kHz, the A curve's upper pole,
// would leave speech and music nearly unweighted and measure them about a
// decibel or more away from every loudness meter.)
void BuildLoudness(LWeightingState* f, int32_t rate) {
  const double fs = rate > 0 ? rate : 48000;
  f->count = 2;
  LBiquad& shelf = f->sections[0];
  {
    const double f0 = 1681.974450955533, gainDb = 3.999843853973347, q = 0.7071752369554196;
    const double k = std::tan(kPi * f0 / fs);
    const double vh = std::pow(10.0, gainDb / 20.0);
    const double vb = std::pow(vh, 0.4996667741545416);
    const double a0 = 1.0 + k / q + k * k;
    shelf.b0 = (vh + vb * k / q + k * k) / a0;
    shelf.b1 = 2.0 * (k * k - vh) / a0;
    shelf.b2 = (vh - vb * k / q + k * k) / a0;
    shelf.a1 = 2.0 * (k * k - 1.0) / a0;
    shelf.a2 = (1.0 - k / q + k * k) / a0;
  }
  LBiquad& hp = f->sections[1];
  {
    const double f0 = 38.13547087602444, q = 0.5003270373238773;
    const double k = std::tan(kPi * f0 / fs);
    const double a0 = 1.0 + k / q + k * k;
    hp.b0 = 1.0;
    hp.b1 = -2.0;
    hp.b2 = 1.0;
    hp.a1 = 2.0 * (k * k - 1.0) / a0;
    hp.a2 = (1.0 - k / q + k * k) / a0;
  }
}

LWeightingState* MakeFilters(int channels, int32_t rate, void (*build)(LWeightingState*, int32_t)) {
  auto* filters = new (std::nothrow) LWeightingState[static_cast<size_t>(channels > 0 ? channels : 1)];
  if (filters)
    for (int c = 0; c < channels; ++c) build(&filters[c], rate);
  return filters;
}

void Filter(LWeightingState* filters, int channels, float* buffer, int64_t frames) {
  for (int64_t i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c) {
      float& v = buffer[i * channels + c];
      v = static_cast<float>(filters[c].Run(v));
    }
}

}  // namespace

LAWeightingSource::LAWeightingSource(const LAudioSourceRef& source) : LAudioFilterSource(source) {
  filters = MakeFilters(channels, sampleRate, &BuildAWeighting);
}

LAWeightingSource::~LAWeightingSource() { delete[] filters; }

void LAWeightingSource::Read(float* buffer, int64_t frames) {
  source->Read(buffer, frames);
  if (filters) Filter(filters, channels, buffer, frames);
}

LLoudnessPreFilterSource::LLoudnessPreFilterSource(const LAudioSourceRef& source) : LAudioFilterSource(source) {
  filters = MakeFilters(channels, sampleRate, &BuildLoudness);
}

LLoudnessPreFilterSource::~LLoudnessPreFilterSource() { delete[] filters; }

void LLoudnessPreFilterSource::Read(float* buffer, int64_t frames) {
  source->Read(buffer, frames);
  if (filters) Filter(filters, channels, buffer, frames);
}

void CreateAWeightingSource(LAudioSourceRef* out, const LAudioSourceRef& source) {
  auto* made = new (std::nothrow) LAWeightingSource(source);
  if (made && !made->IsReady()) {
    delete made;
    made = nullptr;
  }
  *out = LAudioSourceRef(made);
}

void CreateLoudnessPreFilterSource(LAudioSourceRef* out, const LAudioSourceRef& source) {
  auto* made = new (std::nothrow) LLoudnessPreFilterSource(source);
  if (made && !made->IsReady()) {
    delete made;
    made = nullptr;
  }
  *out = LAudioSourceRef(made);
}
