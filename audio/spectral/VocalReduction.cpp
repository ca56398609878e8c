/*
 * Filters a stereo stream through half-overlapping windowed transforms and turns down the bins
 * whose left-right balance lies near a chosen position. The constructor derives the sizes and gain
 * settings and reads half a frame ahead. Read crossfades from the second half of the older frame
 * into the first half of the newer one, and calls FrameStep whenever half a frame has been used
 * up. The input buffer, the two kept frames and the position between them carry over from one Read
 * to the next, so requests of different sizes join up.
 */
#include "audio/spectral/VocalReduction.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/containers/CheckedAlloc.h"

// At 44100 Hz r is 8820 and need is 6615, which gives 8192. The size stops growing at 2^20.
uint64_t VocalReductionFftSize(int32_t rate) {
  int64_t r = rate / 5;
  int64_t need = std::max<int64_t>(8, r - r / 4);
  uint64_t n = 8;
  while (int64_t(n) < need && n < (uint64_t(1) << 20)) n *= 2;
  return n;
}

// 120 Hz with 8192 points at 44100 Hz is 22.3, so masking starts at bin 23.
int64_t VocalReductionStartBin(uint16_t bassLimit, uint64_t n, int32_t rate) {
  return static_cast<int64_t>(std::ceil(double(bassLimit) * double(n) / double(rate)));
}

LVocalReductionSource::LVocalReductionSource(const LAudioSourceRef& given, const LVocalReductionParams& p)
    : LAudioFilterSource(given) {
  if (source->channels != 2) {
    state = 10;
    return;
  }
  n = VocalReductionFftSize(sampleRate);
  h = n / 2;
  uint32_t log2 = 0;
  while ((uint64_t(1) << log2) < n) ++log2;
  fft.Init(log2);
  window = MakeHammingWindow(n);
  centre = p.panPosition * 0.01;
  width = p.panWidth * 0.001;
  int vocal = std::max<int>(p.vocalLevel, -126);
  // The share taken away at a distance of one width from the centre: -35 dB gives 1 - 0.0178 =
  // 0.982.
  level = 1.0 - std::pow(10.0, vocal * 0.05);
  startBin = VocalReductionStartBin(p.bassLimit, n, sampleRate);
  for (auto& channel : frames)
    for (auto& f : channel) f.Resize(n);
  if (!input.Allocate(n * 2) || !window.data || !frames[1][1].imaginary || !frames[1][1].real) {
    state = 9;
    return;
  }
  // Fills only the second half of the input. FrameStep moves it to the front before the first
  // transform, and op = h below makes the first Read call FrameStep at once.
  for (uint64_t done = 0; done < h;) {
    uint64_t k = std::min<uint64_t>(8192, h - done);
    source->Read(input.data() + (h + done) * 2, int64_t(k));
    done += k;
  }
  op = h;
}

void LVocalReductionSource::FrameStep() {
  std::memmove(input.data(), input.data() + h * 2, sizeof(float) * (n - h) * 2);
  for (uint64_t done = 0; done < h;) {
    uint64_t k = std::min<uint64_t>(8192, h - done);
    source->Read(input.data() + (n - h + done) * 2, int64_t(k));
    done += k;
  }
  newest ^= 1;
  LAlignedFloatPair& L = frames[0][newest];
  LAlignedFloatPair& R = frames[1][newest];
  L.LoadWindowedChannel(input.data(), n, window.data, 2, 0);
  R.LoadWindowedChannel(input.data(), n, window.data, 2, 1);
  fft.Forward(L.real, L.imaginary);
  fft.Forward(R.real, R.imaginary);
  const double lnLevel = level > 0.0 ? std::log(level) : -1e30;
  const double w2 = width * width;
  for (uint64_t k = uint64_t(std::max<int64_t>(startBin, 0)); k <= n / 2 && k < n; ++k) {
    double l = std::hypot(double(L.real[k]), double(L.imaginary[k]));
    double r = std::hypot(double(R.real[k]), double(R.imaginary[k]));
    double sum = l * l + r * r;
    // 0 for equal magnitudes, 1 for right only, -1 for left only after the sign change: l = 1, r =
    // 0.5 gives -0.2. Phase plays no part.
    double psi = sum > 0.0 ? 1.0 - 2.0 * l * r / sum : 0.0;
    if (l > r) psi = -psi;
    float d = static_cast<float>(psi) - static_cast<float>(centre);
    double e = w2 > 0.0 ? lnLevel / w2 * double(d) * double(d) : (d == 0.0f ? 0.0 : -1e30);
    // Equals 1 - level^((d / width)^2): nothing is left at the centre, 0.0178 at one width with
    // the -35 dB default, and about 0.07 at two widths.
    float g = static_cast<float>(1.0 - std::exp(e));
    L.real[k] *= g;
    L.imaginary[k] *= g;
    R.real[k] *= g;
    R.imaginary[k] *= g;
  }
  for (int c = 0; c < 2; ++c) {
    // The mask changed bins only up to n / 2; the upper half has to match them again for the
    // inverse to give a real signal.
    frames[c][newest].MirrorConjugate(n);
    fft.Inverse(frames[c][newest].real, frames[c][newest].imaginary);
  }
}

void LVocalReductionSource::Read(float* buffer, int64_t count) {
  if (state != 0) {
    if (state == 10) {
      source->Read(buffer, count);
      return;
    }
    std::fill(buffer, buffer + count * channels, 0.0f);
    return;
  }
  const float* w = window.data;
  while (count > 0) {
    while (int64_t(h) - int64_t(op) <= 0) {
      FrameStep();
      op -= h;
    }
    uint64_t run = std::min<uint64_t>(uint64_t(count), h - op);
    const int prev = newest ^ 1;
    for (uint64_t k = 0; k < run; ++k) {
      // Both terms below are the same source sample, since the newer frame starts h later than the
      // older. The factor falls from 1 towards 0 across the half frame.
      float f = float(h - op - k) / float(h);
      // The crossfade of two Hamming-weighted frames dips to 0.54 half-way;
      // dividing by the weights' own crossfade gives the sound back level.
      float weight = (firstFrame ? 0.0f : f * w[op + h + k]) + (1.0f - f) * w[op + k];
      for (int c = 0; c < 2; ++c) {
        float v = f * frames[c][prev].real[op + h + k] + (1.0f - f) * frames[c][newest].real[op + k];
        buffer[k * 2 + c] = weight > 0.0f ? v / weight : 0.0f;
      }
    }
    buffer += run * 2;
    count -= int64_t(run);
    op += run;
    if (op >= h) firstFrame = false;
  }
}

void LVocalReductionEffect::CreateProcessor(LAudioSourceRef* out, const LAudioSourceRef& source) {
  auto* stream = CheckedNew<LVocalReductionSource>(source, params);
  if (stream && stream->state == 10) {
    delete stream;
    *out = source.get() ? source : LAudioSourceRef(nullptr);
    return;
  }
  *out = LAudioSourceRef(stream);
}
