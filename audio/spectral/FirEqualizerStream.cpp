/*
 * Filters a source by a gain curve. The constructor designs one kernel, loads it into a convolver
 * for each channel and calls Prime, which Seek uses as well; Read then feeds the convolvers in
 * pieces. The source therefore runs 2047 frames ahead of position. State 9 marks a failed set-up,
 * after which Read gives silence.
 */
#include "audio/spectral/FirEqualizerStream.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "audio/Fft.h"
#include "base/containers/CheckedAlloc.h"

std::vector<float> DesignCurveKernel(const double* curve) {
  constexpr int64_t n = 4096;
  std::vector<float> real(n, 0.0f), imaginary(n, 0.0f);
  for (int64_t k = 0; k <= n / 2; ++k) {
    float a = static_cast<float>(curve[std::min<int64_t>(k, 2048)] / 100.0);
    real[k] = a;
    // Mirroring makes the spectrum even, so the inverse is real and symmetric around lag 0. Bins 0
    // and 2048 are their own mirrors.
    if (k > 0 && k < n / 2) real[n - k] = a;
  }
  LFft fft(12);
  fft.Inverse(real.data(), imaginary.data());
  std::vector<float> taps(LBlockConvolver::kMaxTaps);
  const int64_t centre = LFirEqualizerStream::kDelay;
  for (int64_t i = 0; i < LBlockConvolver::kMaxTaps; ++i) {
    int64_t lag = i - centre;
    double w = 0.42 + 0.5 * std::cos(std::numbers::pi * lag / (centre + 1)) +
               0.08 * std::cos(2.0 * std::numbers::pi * lag / (centre + 1));
    // Negative lags sit at the end of the inverse, lag -1 at 4095. Dividing by 2048 in the window
    // keeps the outermost taps, lag ±2047, just above zero.
    taps[i] = static_cast<float>(real[(lag + n) % n] / n * w);
  }
  return taps;
}

LFirEqualizerStream::LFirEqualizerStream(const LAudioSourceRef& input, const double* curve)
    : LAudioFilterSource(input) {
  const std::vector<float> taps = DesignCurveKernel(curve);
  float gain = 0.0f;
  for (int64_t k = 0; k < 2049; ++k) gain = std::max(gain, static_cast<float>(curve[k] / 100.0));
  peakBound = source->peakBound * std::max(1.0f, gain) * 1.1f;
  for (uint8_t c = 0; c < channels; ++c) {
    auto* conv = CheckedNew<LBlockConvolver>();
    if (!conv || !conv->Init()) {
      delete conv;
      state = 9;
      return;
    }
    conv->LoadKernel(taps.data());
    convolvers.push_back(conv);
  }
  Prime(source->GetPosition());
}

LFirEqualizerStream::~LFirEqualizerStream() {
  for (LBlockConvolver* c : convolvers) delete c;
}

void LFirEqualizerStream::Prime(int64_t frame) {
  position = frame;
  if (state == 9) return;
  const int64_t history = LBlockConvolver::kMaxTaps - 1;
  // For frame 1000, first is -1047: the history is 1047 zeros, then 3047 frames from 0, which
  // leaves the source at 3047 = 1000 + 2047, where the next Read goes on.
  const int64_t first = frame - kDelay;
  const int64_t zeros = first < 0 ? -first : 0;
  std::vector<float> held(static_cast<size_t>(history * channels), 0.0f);
  source->Seek(first + zeros);
  source->Read(held.data() + zeros * channels, history - zeros);
  for (uint8_t c = 0; c < channels; ++c) convolvers[c]->Reset(held.data() + c, channels);
}

void LFirEqualizerStream::Seek(int64_t frame) { Prime(frame); }

void LFirEqualizerStream::Read(float* buffer, int64_t frames) {
  if (state == 9) {
    std::fill(buffer, buffer + frames * channels, 0.0f);
    return;
  }
  for (int64_t done = 0; done < frames;) {
    int64_t n = std::min<int64_t>(8192, frames - done);
    scratch.resize(static_cast<size_t>(n * channels));
    source->Read(scratch.data(), n);
    for (uint8_t c = 0; c < channels; ++c)
      convolvers[c]->Process(buffer + done * channels + c, scratch.data() + c, n, channels);
    done += n;
  }
  position += frames;
}

void MakeFirEqualizerStream(LAudioSourceRef* out, const LAudioSourceRef& source, const double* curve) {
  *out = LAudioSourceRef(CheckedNew<LFirEqualizerStream>(source, curve));
}
